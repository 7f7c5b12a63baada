/*
 * Sets up a program folder for declaration-export tests and gives them helpers that write straight
 * into its databases and files. The default constructor asks ClientFixture for certificates, code
 * lists and a fixed date-time. SetUp then swaps both declaration check hooks for ones that pass,
 * fills the shared `trans` with the taxpayer context and points `outFolder` at that taxpayer's
 * OutFile folder, which `saveWorkbook` and `writeOut` need. The invoice helpers (`execInv`,
 * `addIssued`, `addDeduction`, `lockStatus`) use `inv()`, so `makeInvoiceDb` has to run first.
 * TearDown drops the invoice object and restores the check hooks before the base teardown runs.
 */
#pragma once
// A fresh program folder for the data exports: the data module with its code lists, the bureau's
// development certificates, a taxpayer context, a taxpayer invoice database with its lock row and
// approval, an open declaration batch, and helpers that write saved workbooks, grid-return line
// files and invoices.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/Zip.h"
#include "qx/cell/Workbook.h"
#include "qx/certgen/CertGen.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/main/DeclExport.h"
#include "qx/main/DeclExportChecks.h"
#include "qx/testing/ClientFixture.h"
#include "qx/ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// Derived tests share one taxpayer and one batch id, so the SQL rows and the file paths built here
// agree with each other.
class ExportFixture : public qx::testing::ClientFixture {
protected:
    // The same number is the RTP_ID of every inserted row, the name of the OutFile subfolder and
    // the prefix of the exported container's file name.
    static QString qybh() { return QStringLiteral("3301000001"); }
    static QString batchId() { return QStringLiteral("000000000000007"); }
    static QString unlockDate() { return QStringLiteral("2024-03-01 08:00:00"); }

    ExportFixture()
        : ClientFixture(qx::testing::ClientSetup().withCertificates().withCodeLists().at(
              QDateTime(QDate(2024, 3, 20), QTime(9, 30, 0)))) {}
    // Lets a derived fixture pass its own ClientSetup in place of the default one.
    explicit ExportFixture(const qx::testing::ClientSetup &setup) : ClientFixture(setup) {}

    void SetUp() override {
        ClientFixture::SetUp();
        // The export's own logic is tested with checks that pass; one test runs the real runner.
        qx::main::declarationCheckHooks().checkExistData = [](qx::common::TTrans &, const QString &, const QString &,
                                                              const QString &) { return true; };
        qx::main::declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &,
                                                             const QString &, qx::cell::SheetOps &, QStringList &) {
            return true;
        };

        trans.QYBH = qybh();
        trans.UserID = QStringLiteral("admin");
        trans.CYL = QStringLiteral("*");
        trans.QYLX = QStringLiteral("2");
        trans.YHSSBFS = QStringLiteral("0");
        trans.ESaleCodes = QStringList{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("////////"),
                                       QStringLiteral("0105"), QStringLiteral("0106"), QStringLiteral("0107"),
                                       QStringLiteral("0108"), QStringLiteral("0109"), QStringLiteral("0110")};
        // Every workbook and line file the helpers write lands under this folder, so helpers that
        // write files only work after SetUp.
        outFolder = folder->file(QStringLiteral("OutFile/") + qybh());
        // The temporary export target is created with the fixture and removed when the fixture is
        // destroyed.
        ASSERT_TRUE(target.isValid());
    }
    void TearDown() override {
        // The invoice object was built from `*dm`, so it is dropped before the base teardown runs.
        invoice.reset();
        // Restores the real checks so the pass-through hooks set in SetUp do not carry over into
        // other tests.
        qx::main::resetDeclarationCheckHooks();
        ClientFixture::TearDown();
    }

    // ---- main database
    void execMain(const QString &sql, const QVariantMap &params = {}) { exec(con(), sql, params); }
    QVariant scalarMain(const QString &sql, const QVariantMap &params = {}) { return scalar(con(), sql, params); }
    // `ifexp` is the IFEXP flag the tests read back: "0" is an open batch and "1" a batch marked
    // exported. RTP_ID is always the fixture's taxpayer and SBFS is always '0'.
    void addBatch(const QString &id, const QString &month, const QString &ifexp, const QString &day) {
        execMain(QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,SBFS) "
                                "values (:R,:B,:E,:D,:M,'0')"),
                 {{QStringLiteral("R"), qybh()}, {QStringLiteral("B"), id}, {QStringLiteral("E"), ifexp},
                  {QStringLiteral("D"), day}, {QStringLiteral("M"), month}});
    }
    // The open batch of March 2024 with the annual income tax return of its two sheets, marked for
    // the export's check, in a folder with the built program's version.
    void anOpenBatchWithTheAnnualReturn() {
        // A folder holding the built program's version is installed before any rows are added.
        installBuiltVersion();
        addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));
        markForCheck(QStringLiteral("51"), QStringLiteral("13"));
        addReturn(QStringLiteral("000000000000101"), QStringLiteral("51"), QStringLiteral("13"), QStringLiteral("51HJA.dat"),
                  batchId(), {QStringLiteral("主表"), QStringLiteral(" 企业所得税备案类减免项目表 ")}, QStringLiteral("2023-12"));
    }
    // Deleting before inserting leaves exactly one row per kind and type, even when the fresh
    // database or an earlier call already put one there.
    void markForCheck(const QString &kind, const QString &type, const QString &ifCheck = QStringLiteral("1")) {
        // The fresh database configures some keys itself; the test's row takes their place.
        execMain(QStringLiteral("delete from Z_BTKTOCELL where BTK_ID=:K and DT_LEVYTYPE=:T"),
                 {{QStringLiteral("K"), kind}, {QStringLiteral("T"), type}});
        execMain(QStringLiteral("insert into Z_BTKTOCELL (BTK_ID,DT_LEVYTYPE,ZB_INITFILENAME,ZB_IFCHECK) values (:K,:T,'x.cll',:C)"),
                 {{QStringLiteral("K"), kind}, {QStringLiteral("T"), type}, {QStringLiteral("C"), ifCheck}});
    }
    // A saved return of the batch (tax kind "C": a financial statement) and its workbook file.
    void addReturn(const QString &dtId, const QString &kind, const QString &type, const QString &file,
                   const QString &batch, const QStringList &sheetLabels, const QString &dhDate = QStringLiteral("2024-03"),
                   const QString &begin = QString(), const QString &end = QString(), const QString &rtnId = QString()) {
        // One parameter map serves both tables. Empty `begin`, `end` and `rtnId` are bound as
        // empty strings, not as nulls.
        const QVariantMap p{{QStringLiteral("ID"), dtId},    {QStringLiteral("K"), kind},  {QStringLiteral("R"), qybh()},
                            {QStringLiteral("T"), type},     {QStringLiteral("F"), file},  {QStringLiteral("B"), batch},
                            {QStringLiteral("D"), dhDate},   {QStringLiteral("BG"), begin}, {QStringLiteral("EN"), end},
                            {QStringLiteral("N"), rtnId}};
        if (kind == QLatin1String("C")) {
            // The statement table's insert names neither BTK_ID nor RTN_ID, so those two entries
            // are removed from a copy of the map.
            QVariantMap q = p;
            q.remove(QStringLiteral("K"));
            q.remove(QStringLiteral("N"));
            execMain(QStringLiteral("insert into D_TAXKINDCWBB (DT_ID,RTP_ID,ZBTAX_DATE,OPT_DATE,DH_BEGINDATE,DH_ENDDATE,"
                                    "DH_TOTAL,UPLOADFILE,DT_LEVYTYPE,DH_DATE,DT_BANCHID) values "
                                    "(:ID,:R,'2024-03-15','2024-03-16',:BG,:EN,12.5,:F,:T,:D,:B)"),
                     q);
        } else {
            execMain(QStringLiteral("insert into D_TAXKIND (DT_ID,BTK_ID,RTP_ID,ZBTAX_DATE,OPT_DATE,DH_BEGINDATE,DH_ENDDATE,"
                                    "DH_TOTAL,UPLOADFILE,DT_LEVYTYPE,DH_DATE,RTN_ID,DT_BANCHID) values "
                                    "(:ID,:K,:R,'2024-03-15','2024-03-16',:BG,:EN,12.5,:F,:T,:D,:N,:B)"),
                     p);
        }
        // The workbook is written under the literal month folder, then the batch id, then the file
        // name, whatever `dhDate` is. For example, "first.dat" in batch 000000000000007 goes to
        // outFolder/2024-03/000000000000007/first.dat. An empty label list writes no file at all.
        if (!sheetLabels.isEmpty()) saveWorkbook(QStringLiteral("2024-03/") + batch + QLatin1Char('/') + file, sheetLabels);
    }
    void saveWorkbook(const QString &relative, const QStringList &sheetLabels) {
        const QString path = outFolder + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        qx::cell::Workbook wb;
        // A fresh workbook is taken to have one sheet, so inserting size−1 sheets at index 1 makes
        // the count match the labels: three labels give one plus two sheets.
        if (sheetLabels.size() > 1) {
            EXPECT_TRUE(wb.insertSheets(1, static_cast<int>(sheetLabels.size()) - 1));
        }
        for (int s = 0; s < sheetLabels.size(); ++s) wb.setSheetLabel(s, sheetLabels[s]);
        // The file is saved with the template password, so it opens the same way the program's own
        // saved returns do.
        wb.setFilePassword(qx::main::templatePassword());
        // `saveFile` reports success as 1.
        ASSERT_EQ(wb.saveFile(path), 1);
    }
    // A file of the taxpayer's OutFile folder, GBK lines ended by `eol`.
    void writeOut(const QString &name, const QStringList &lines, const QByteArray &eol = "\r\n") {
        QByteArray bytes;
        // Every line, the last one included, is followed by `eol`: {"a","b"} gives "a\r\nb\r\n" in
        // GBK bytes.
        for (const QString &l : lines) bytes += qx::gbk::encode(l) + eol;
        ASSERT_TRUE(QDir().mkpath(outFolder));
        ASSERT_TRUE(qx::writeFileAtomic(outFolder + QLatin1Char('/') + name, bytes));
    }
    static QByteArray read(const QString &path) {
        QByteArray b;
        // A failed or oversized read gives the marker text in place of an empty array, so a failed
        // comparison shows plainly that the file was not read.
        return qx::readFile(path, qx::bounds::StagedFile, b) ? b : QByteArray("<missing>");
    }

    // ---- the invoice database of the taxpayer, its lock row (open) and its approval
    void makeInvoiceDb(const QString &invoiceDot = QStringLiteral("KP01")) {
        // An empty path means the empty invoice database could not be copied.
        ASSERT_FALSE(copyEmptyInvoiceDb(qybh()).isEmpty());
        // Connects the invoice database; `inv()`, and with it every invoice helper, is meant to be
        // used only after this call.
        dm->AC_Sys_InvoiceBeforeConnect(qx::common::invoiceDbFileName(qybh()));
        execInv(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE,CNLI_UNLOCKSTATUS) values (:D,'0')"),
                {{QStringLiteral("D"), unlockDate()}});
        execInv(QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID,RTP_NAME,RTP_IDENTIFYID,INVOICE_DOT,INVOICE_LIMMIT) "
                               "values (:R,'测试企业','330100000000001',:K,'2099-12-31')"),
                {{QStringLiteral("R"), qybh()}, {QStringLiteral("K"), invoiceDot}});
        // The object is built and loaded only after the lock row and the approval exist, so
        // `LoadFromDB` can see them and the assert on `LockInvoice` can hold.
        invoice = std::make_unique<qx::common::TInvoiceTrans>(*dm);
        invoice->LoadFromDB();
        ASSERT_TRUE(invoice->LockInvoice);
    }
    void execInv(const QString &sql, const QVariantMap &params = {}) { exec(inv(), sql, params); }
    QVariant scalarInv(const QString &sql, const QVariantMap &params = {}) { return scalar(inv(), sql, params); }
    // An issued invoice stamped with `stamp`, with `items` settlement lines (indexes descending in
    // the table) and one collected-on-behalf line.
    void addIssued(const QString &key, const QString &payName, const QString &stamp, int items = 2,
                   const QString &state = QStringLiteral("0"), const QString &blankOutDate = QString()) {
        // The start number is the key's last eight characters: key "K0000000123" gives "00000123".
        // An empty `blankOutDate` is bound as a null, not as an empty string. `stamp` goes into
        // CUL_CURRENTUNLOCKDATE.
        execInv(QStringLiteral(
                    "insert into CN_UPINVOICEINFO (CUL_FILECODE,CUL_INVOICEDATE,ZBI_INVOICECODE,ZIC_INVOICECODE,"
                    "CUL_STARTNUM,CUL_PAYNAME,CUL_MONEYTYPE,CUL_EXCHANGERATE,CUL_INVOICETYPE,CUL_TID,CUL_INVOICESTATE,"
                    "CUL_TOTALRMB,CUL_SUMRMB,CUL_BLANKOUTDATE,CUL_CURRENTUNLOCKDATE,CUL_INVOICEUSERNAME) values "
                    "(:K,'2024-03-05 14:07:09','P7101','133010000001',:N,:P,'156',1,'0','01',:S,120.5,120.5,:BD,:U,'张三')"),
                {{QStringLiteral("K"), key},
                 {QStringLiteral("N"), key.right(8)},
                 {QStringLiteral("P"), payName},
                 {QStringLiteral("S"), state},
                 {QStringLiteral("BD"), blankOutDate.isEmpty() ? QVariant() : QVariant(blankOutDate)},
                 {QStringLiteral("U"), stamp}});
        // Lines are inserted from the highest index down: with `items` = 2, index 2 is inserted
        // first, then index 1. Each line's label carries its own index.
        for (int i = items; i >= 1; --i)
            execInv(QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE,IT_CODE,CULS_FOOTITEM,CULS_PRICE,"
                                   "CULS_NUM,CULS_FOOTSUMRMB,CULS_ITEMINDEX) values (:K,'0101',:F,10,2,20,:I)"),
                    {{QStringLiteral("K"), key}, {QStringLiteral("F"), QStringLiteral("项目%1").arg(i)},
                     {QStringLiteral("I"), i}});
        // Every issued invoice gets exactly one collected-on-behalf line, at index 1.
        execInv(QStringLiteral("insert into CN_UPINVOICEINFO_REPITEM (CUL_FILECODE,CULS_REPITEM,CULS_FOOTSUMRMB,"
                               "CULS_ITEMINDEX) values (:K,'代收',5,1)"),
                {{QStringLiteral("K"), key}});
    }
    // `total` is a QVariant, so a caller can store a null CUL_TOTALRMB as well as a number.
    void addDeduction(const QString &key, const QString &stamp, const QVariant &total) {
        execInv(QStringLiteral("insert into CN_UPINVOICEINFODK (CULD_FILECODE,CUL_INVOICEDATE,ZIC_INVOICECODE,"
                               "CUL_STARTNUM,CUL_RECVNAME,CUL_EXCHANGERATE,CUL_TOTALRMB,CUL_SUMRMB,CUL_OPTDATE,"
                               "CUL_TICKETTYPE,CUL_CURRENTUNLOCKDATE,CUL_INVOICETYPE) values "
                               "(:K,'2024-03-06','233010000002','00000009','对方单位',1.25,:T,30,'2024-03-07','0',:U,'3')"),
                {{QStringLiteral("K"), key}, {QStringLiteral("T"), total}, {QStringLiteral("U"), stamp}});
        execInv(QStringLiteral("insert into CN_UPINVOICEINFODK_ITEM (CULD_FILECODE,IT_CODE,CULS_FOOTITEM,CULS_NUM,"
                               "CULS_FOOTSUMRMB,CULS_ITEMINDEX) values (:K,'0101','抵扣项目',0.5,30.10,1)"),
                {{QStringLiteral("K"), key}});
    }
    QString lockStatus() { return scalarInv(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(); }

    // Members of a zip held in memory.
    static std::map<QString, QByteArray> unzip(const QByteArray &bytes) {
        std::map<QString, QByteArray> out;
        std::vector<qx::zip::Entry> entries;
        // Bytes that do not read as a zip give an empty map.
        if (!qx::zip::read(bytes, entries, qx::zip::Limits{})) return out;
        // Folder entries get a trailing slash, so a folder and a file with the same name stay
        // separate keys. Each entry's data is moved into the map.
        for (qx::zip::Entry &e : entries) out[e.isFolder ? e.name + QLatin1Char('/') : e.name] = std::move(e.data);
        return out;
    }

    // Stays null until `makeInvoiceDb` runs.
    std::unique_ptr<qx::common::TInvoiceTrans> invoice;
    qx::common::TTrans trans;
    qx::common::TUserRight rights;
    QString outFolder;
    QTemporaryDir target;
};
