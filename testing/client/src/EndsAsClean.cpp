// The walks' table of failed statements after which an operation may end exactly as its clean run
// did, its success said (see WriteWalk.h). Each entry names the walk, a part of the statement (or
// the file step), and why: the failure changes nothing the operation gives, or it is a fault that
// another change mends or that is not mended yet.
#include "qx/testing/WriteWalk.h"

namespace walk {

namespace {

// The invoice context read again after an issue: the form's next sheet begins with the issue
// pre-check, which reads a context whose last read failed again before it judges anything, and
// says that read's failure if it fails again; the issued invoice is whole.
constexpr const char *kContextReadAgainByThePreCheck =
    "the invoice context read again after the issue: the next sheet's pre-check reads a context whose read failed "
    "again before judging anything (and says it if it fails again)";
// The invoice export reads the context again after locking the client: the lock itself is read
// from the database right after, and every issue's pre-check reads a context whose last read
// failed again first.
constexpr const char *kContextReadAgainAfterTheLock =
    "the invoice context read again after the lock: the lock is read from the database right after, and every "
    "issue's pre-check reads a context whose read failed again first";
// The export's record of its staged container is cleared once the container is in place; a
// record whose clear failed is finished by the next opening of the data to the same end (the
// container in place, the batch marked).
// The issue refused past the upload deadline reads the context again once the lock is stored: a
// context whose read failed is read again first by every issue's pre-check, and the deadline
// refuses (and locks) again until then; the lock and the refusal are whole.
constexpr const char *kContextReadAgainAfterTheDeadlineLock =
    "the invoice context read again after the deadline's lock: every issue's pre-check reads a context whose read "
    "failed again first, and the deadline refuses again until then";
// The issue form's next sheet reads the invoice context, then runs the issue pre-check, which reads
// a context whose read failed again before it judges anything: the sheet's refusal and the lock
// rest on the second read.
constexpr const char *kContextReadAgainBeforeTheNextSheet =
    "the invoice context read for the next sheet: the issue pre-check right after reads a context whose read failed "
    "again before judging anything";
constexpr const char *kPendingRecordFinishedAtOpening =
    "the clear of the export's record after its container landed: a record left is finished by the next opening, "
    "to the same end";

constexpr const char *kTheOtherPart =
    "a statement of the import's invoice part: its failure is said on that part's row and judged by that part's walk";

}  // namespace

const std::vector<EndsAsClean> &endsAsCleanTable() {
    using K = EndsAsClean;
    static const std::vector<EndsAsClean> table{
        // The context read again after an issue (the invoice context's lists).
        {"IssueAnInvoice", "from CN_LOCKINVOICE order by rowid", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from ZN_TRADETYPE", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from ZN_ITEMTYPE", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from CN_INVOICEWRITE", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from CN_CONFIRMLIST", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "select DS_VALUE from CN_SYSTEMSETINFO", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from CN_LOCKINVOICE order by rowid", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from ZN_TRADETYPE", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from ZN_ITEMTYPE", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from CN_INVOICEWRITE", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from CN_CONFIRMLIST", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "select DS_VALUE from CN_SYSTEMSETINFO", K::ChangesNothing, kContextReadAgainByThePreCheck},
        {"NextSheetPastTheDeadline", "select * from CN_LOCKINVOICE order by rowid", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from ZN_TRADETYPE", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from ZN_ITEMTYPE", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from CN_INVOICEWRITE", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from CN_CONFIRMLIST", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "select DS_VALUE from CN_SYSTEMSETINFO", K::ChangesNothing, kContextReadAgainBeforeTheNextSheet},
        {"NavIssuePastTheDeadline", "from CN_LOCKINVOICE order by rowid", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from ZN_TRADETYPE", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from ZN_ITEMTYPE", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from CN_INVOICEWRITE", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from CN_CONFIRMLIST", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "select DS_VALUE from CN_SYSTEMSETINFO", K::ChangesNothing, kContextReadAgainAfterTheDeadlineLock},
        {"InvoiceDataExport", "from CN_LOCKINVOICE order by rowid", K::ChangesNothing, kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from ZN_TRADETYPE", K::ChangesNothing, kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from ZN_ITEMTYPE", K::ChangesNothing, kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from CN_INVOICEWRITE", K::ChangesNothing, kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from CN_CONFIRMLIST", K::ChangesNothing, kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", K::ChangesNothing, kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "select DS_VALUE from CN_SYSTEMSETINFO", K::ChangesNothing, kContextReadAgainAfterTheLock},
        // The export's record of its staged container, cleared in a transaction of its own after
        // the container landed (its begin, the two deletes, the table's check, its commit).
        {"CurrentDeclarationExport", "", K::ChangesNothing, kPendingRecordFinishedAtOpening, 19, 23},
        {"BatchDeclarationExport", "", K::ChangesNothing, kPendingRecordFinishedAtOpening, 18, 22},
        // The package import brings two parts, each in a transaction of its own with a row of its
        // own in the result window, each walked on its own database against its own row: a
        // statement of the invoice part (from its own transaction's begin on) fails that part,
        // which its own walk judges; the declaration part's row and database are the clean run's.
        {"PackageImportFirstDeclarationPart", "", K::ChangesNothing, kTheOtherPart, 40, 94},
        {"PackageImportNextDeclarationPart", "", K::ChangesNothing, kTheOtherPart, 47, 100},
    };
    return table;
}

}  // namespace walk
