#pragma once
// Import of the bureau's initialisation file <QYBH>_csh.dat into the taxpayer tables of the main
// database, and removal of a taxpayer's initialisation rows. The import fills the taxpayer
// context it is given; TTrans offers both operations under their own names.
#include "qx/common/Trans.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qx::common {

// The most lines an initialisation file may have: 27 head lines, the stamp-tax item blocks and the
// named sections, whose lists (partners, reliefs, branches, deduction items and codes) run to
// hundreds of lines in a real file, a few thousand at most. A file of line ends alone is refused
// at once instead of filling memory with empty lines.
constexpr int kMaxInitFileLines = 100000;

class TInitFileImport {
public:
    // The context the import fills; it must outlive the import.
    explicit TInitFileImport(TTrans &context) : ctx(context) {}

    // Imports the file into the taxpayer tables in one transaction on AC_Sys and leaves the
    // imported values in the context; true when committed. On false the database and the
    // context are as they were before the call.
    [[nodiscard]] bool GetCSH_DATA(const QString &path);
    // Why the last GetCSH_DATA refused the file (a block cut short, a date that is none, an
    // invalid taxpayer number, ...), in the operator's words; empty when it did not refuse the
    // file itself (a refusal it showed, the operator's No, a database error).
    const QString &refusal() const { return refusal_; }
    // Deletes a taxpayer's initialisation rows in one transaction: all of them or none.
    [[nodiscard]] static bool DelCSH_DATA(const QString &taxpayerId);

    // The item-line splitters (see TTrans for the rule).
    static bool fnbGetYHSHDSBXXRec(const QString &line, TTrans::TYHSHDSBXX &rec);
    static bool fnbGetYHSHZSBXXRec(const QString &line, TTrans::TYHSHZSBXX &rec);

    // The file as read once: its lines and its named sections.
    struct InitFile {
        struct Entry {
            QString key, value;
        };
        struct Section {
            QString name;
            std::vector<Entry> entries;
        };

        QStringList lines;              // every line without its line end
        std::vector<Section> sections;  // named sections in file order

        // False when the file cannot be read or is refused; `error` then says why (a file too
        // large, more than kMaxInitFileLines lines, a line too long or bytes that are not GBK,
        // naming the file, and the line where there is one).
        [[nodiscard]] bool load(const QString &path, QString *error = nullptr);
        const Section *section(const QString &name) const;
        // The value of `key` in `section`; empty when either is absent.
        QString value(const QString &section, const QString &key) const;
        // Every value of a list section, in file order.
        QStringList values(const QString &section) const;
    };

private:
    QString refusal_;
    // The state of the walk over the file's lines (defined in TransImport.cpp).
    struct LineWalk;

    // The body of GetCSH_DATA inside its transaction: true to commit, false to roll back;
    // raises on errors. `exists`: the taxpayer was imported before and may be replaced.
    [[nodiscard]] bool importFile(const InitFile &file, bool exists);

    // ---- the steps of importFile, in their order
    // Deletes the rows of an earlier import of this taxpayer.
    void deleteEarlierRows();
    // Walks the head lines and the two item blocks, writing the item rows; false when an
    // assessed item misses a field (warned). Raises on a bad or truncated block.
    [[nodiscard]] bool importLines(const InitFile &file, int &headLines);
    // One assessed stamp-tax item line: checked, written and listed; false when a field is empty.
    bool importAssessedItem(LineWalk &w, const QString &line);
    // One aggregated stamp-tax item line: written and listed.
    void importAggregatedItem(LineWalk &w, const QString &line);
    // One numbered head line, taken as it stands.
    void takeHeadLine(LineWalk &w, const QString &line);
    // The section readers in their order.
    void readSections(const InitFile &file);
    // The financial-statement, investor and address values of the sections into the context.
    void takeSectionValues(const InitFile &file);
    // Inserts or updates the taxpayer's row of R_TAXPAYER (with its admin user when new).
    void writeTaxpayerRow(bool exists);
    // The prepayment split defaults, each only when the taxpayer has none.
    void writeSplitDefaults();

    // ---- section readers; a database error, a period that is not a date or a row named by an
    // invalid taxpayer id raises and rolls the import back.
    bool GetCSH_DATA_Partner(const InitFile &file);
    bool GetCSH_DATA_Ensure(const InitFile &file);
    bool GetCSH_DATA_Mmbb_Bit(const InitFile &file);
    bool GetCSH_DATA_b_deductitem_comparison(const InitFile &file);
    bool GetCSH_DATA_DM_CEZS_DSXM(const InitFile &file);
    bool GetCSH_DATA_B_DEDUCTITEM(const InitFile &file);
    bool GetCSH_DATA_RD_YYS_ZEZS(const InitFile &file);
    // Reads the head-office/branch sections into the context; true for the kinds "0", "1", "2".
    bool GetOrgInfo_DATA(const InitFile &file);
    // Writes the declaration kind, the branch flag and the organisations; raises db::Error.
    bool fOrgInfo_WriteDB();

    TTrans &ctx;
};

}  // namespace qx::common
