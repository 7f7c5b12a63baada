// The walks' table of failed statements after which an operation may end exactly as its clean run
// did, its success said (see WriteWalk.h). Each entry names the walk, a part of the statement (or
// the file step), and why the failure changes nothing the operation gives.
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
    static const std::vector<EndsAsClean> table{
        // The context read again after an issue (the invoice context's lists).
        {"IssueAnInvoice", "from CN_LOCKINVOICE order by rowid", kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from ZN_TRADETYPE", kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from ZN_ITEMTYPE", kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from CN_INVOICEWRITE", kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "from CN_CONFIRMLIST", kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", kContextReadAgainByThePreCheck},
        {"IssueAnInvoice", "select DS_VALUE from CN_SYSTEMSETINFO", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from CN_LOCKINVOICE order by rowid", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from ZN_TRADETYPE", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from ZN_ITEMTYPE", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from CN_INVOICEWRITE", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "from CN_CONFIRMLIST", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", kContextReadAgainByThePreCheck},
        {"ExtDataIssue", "select DS_VALUE from CN_SYSTEMSETINFO", kContextReadAgainByThePreCheck},
        {"NextSheetPastTheDeadline", "select * from CN_LOCKINVOICE order by rowid", kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from ZN_TRADETYPE", kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from ZN_ITEMTYPE", kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from CN_INVOICEWRITE", kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "from CN_CONFIRMLIST", kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", kContextReadAgainBeforeTheNextSheet},
        {"NextSheetPastTheDeadline", "select DS_VALUE from CN_SYSTEMSETINFO", kContextReadAgainBeforeTheNextSheet},
        {"NavIssuePastTheDeadline", "from CN_LOCKINVOICE order by rowid", kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from ZN_TRADETYPE", kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from ZN_ITEMTYPE", kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from CN_INVOICEWRITE", kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "from CN_CONFIRMLIST", kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", kContextReadAgainAfterTheDeadlineLock},
        {"NavIssuePastTheDeadline", "select DS_VALUE from CN_SYSTEMSETINFO", kContextReadAgainAfterTheDeadlineLock},
        {"InvoiceDataExport", "from CN_LOCKINVOICE order by rowid", kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from ZN_TRADETYPE", kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from ZN_ITEMTYPE", kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from CN_INVOICEWRITE", kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "from CN_CONFIRMLIST", kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'", kContextReadAgainAfterTheLock},
        {"InvoiceDataExport", "select DS_VALUE from CN_SYSTEMSETINFO", kContextReadAgainAfterTheLock},
        // The export's record of its staged container, cleared in a transaction of its own after
        // the container landed (its begin, the two deletes, the table's check, its commit): the
        // first transaction after the one that wrote the record's marks.
        {"CurrentDeclarationExport", "", kPendingRecordFinishedAtOpening, "insert into Z_PENDINGMARK", "BEGIN IMMEDIATE",
         "COMMIT"},
        {"BatchDeclarationExport", "", kPendingRecordFinishedAtOpening, "insert into Z_PENDINGMARK", "BEGIN IMMEDIATE",
         "COMMIT"},
        // The package import brings two parts, each in a transaction of its own with a row of its
        // own in the result window, each walked on its own database against its own row: a
        // statement of the invoice part (from the check of its database's version, after the
        // declaration part's last write, to the end) fails that part, which its own walk judges;
        // the declaration part's row and database are the clean run's.
        {"PackageImportFirstDeclarationPart", "", kTheOtherPart, "UPDATE R_TAXPAYER SET RTP_LEVYTYPE", "PRAGMA user_version"},
        // The next package's invoice part begins with the look at the database already there
        // (whether a run that made it left it unfinished).
        {"PackageImportNextDeclarationPart", "", kTheOtherPart, "UPDATE R_TAXPAYER SET RTP_LEVYTYPE", "PRAGMA main.application_id"},
    };
    return table;
}

}  // namespace walk
