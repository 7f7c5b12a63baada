// The invoice data export through the real files: invoices in a taxpayer's invoice database, the
// XML documents, the zip enciphered for the bureau's certificate, the client lock; and the keyset
// paging routine and the paged display of the export form.
#include "test_decl_export_fixture.h"

#include "qx/TempDir.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/InvoiceExport.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include "qx/ReadBounds.h"
#include "qx/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <pugixml.hpp>


using namespace qx::main;

namespace {

// Turns the GBK bytes into text and parses that as UTF-8, so pugixml never sees GBK. If parsing
// fails the test fails, but the empty document is still returned and every later lookup on it
// finds nothing.
pugi::xml_document parseGbk(const QByteArray &bytes) {
    pugi::xml_document doc;
    const QByteArray utf8 = qx::gbk::decode(bytes).toUtf8();
    EXPECT_TRUE(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default,
                                pugi::encoding_utf8));
    return doc;
}

// A missing attribute reads as "<absent>". This lets a check tell an attribute that is written but
// empty, which reads as an empty string, from one that is not written at all.
QString attr(const pugi::xml_node &n, const char *name) {
    const pugi::xml_attribute a = n.attribute(name);
    return a ? QString::fromUtf8(a.value()) : QStringLiteral("<absent>");
}

// Attribute names in document order, so a check can compare the exact order in which a row's
// attributes are written.
QStringList attributeNames(const pugi::xml_node &n) {
    QStringList names;
    for (const pugi::xml_attribute &a : n.attributes()) names << QString::fromUtf8(a.name());
    return names;
}

// Child element names in document order. Repeated children are listed once each, for example
// JSXMRow twice.
QStringList childNames(const pugi::xml_node &n) {
    QStringList names;
    for (const pugi::xml_node &c : n.children()) names << QString::fromUtf8(c.name());
    return names;
}

// Counts folders named "invoice-export…" in the process temp directory; the tests expect 0 after
// any export, whether it succeeded or failed.
int leftoverWorkFolders() {
    return static_cast<int>(QDir(qx::processTempDir()).entryList({QStringLiteral("invoice-export*")}, QDir::Dirs).size());
}

}  // namespace

// Every test starts from the base fixture plus a fresh invoice database. Each exporter made here
// has no pause between invoices.
class InvoiceExportTest : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        makeInvoiceDb();
    }
    std::unique_ptr<TInvoiceDataExporter> exporter() {
        auto e = std::make_unique<TInvoiceDataExporter>(*invoice, trans);
        // The pause otherwise comes from the settings (20 ms unless overridden, as the pause test
        // shows). Tests that write hundreds of invoices would add that per invoice.
        e->rowPauseMs = 0;
        return e;
    }
    // The zip for taxpayer 3301000001 at invoicing point KP01, written straight into the target
    // folder.
    QString exportPath() const { return target.path() + QStringLiteral("/U_3301000001_KP01_InvoiceInfo.zip"); }
    // The invoice numbers (FPHM) of each issued-invoice document the export writes with `maxPage`.
    std::vector<QStringList> numbersPerFile(int maxPage) {
        // Max_Page is set on the shared invoice object, so it stays in force for later exports in
        // the same test. The single-file export after the 600-invoice cases relies on the last
        // case leaving it at 0.
        invoice->Max_Page = maxPage;
        TTableHeadInfo head;
        auto e = exporter();
        // writeInvoiceDataToXML takes the table head, so it is read first; a failed read is
        // reported with the page size it was asked for.
        EXPECT_TRUE(e->searchTablehead(head)) << maxPage;
        const auto pages = e->writeInvoiceDataToXML(head);
        EXPECT_TRUE(pages) << maxPage;
        std::vector<QStringList> out;
        // A failed write yields no pages through value_or, so the per-file lists come back empty
        // and the size checks fail as well.
        for (const QByteArray &p : pages.value_or(QList<QByteArray>{})) {
            const pugi::xml_document doc = parseGbk(p);
            out.emplace_back();
            for (const pugi::xml_node &r : doc.child("FPQD").child("FPFS").child("SellListInfo").children("MainRow"))
                out.back() << attr(r, "FPHM");
        }
        return out;
    }
    // Invoices per file; for example, five invoices at Max_Page 2 give {2, 2, 1}.
    static std::vector<int> sizesOf(const std::vector<QStringList> &files) {
        std::vector<int> sizes;
        for (const QStringList &f : files) sizes.push_back(int(f.size()));
        return sizes;
    }
    // The export file deciphered with the bureau's key and unzipped.
    std::map<QString, QByteArray> openExport() {
        // The file on disk is an envelope for the bureau's certificate. It is opened with the
        // bureau built from the development identity, and the zip inside is split into members
        // keyed by name.
        const QByteArray envelope = read(exportPath());
        const QByteArray zip = qx::certgen::Bureau(qx::certgen::devIdentity()).openEnvelope(envelope);
        return unzip(zip);
    }
};

TEST_F(InvoiceExportTest, ExportsTheUnlockDatesInvoicesAsGbkXmlEncipheredForTheBureauAndLocksTheClient) {
    // Key …002 is added before …001, yet the file lists 00000001 first: rows follow key order, not
    // insertion order.
    addIssued(QStringLiteral("000000000000002"), QStringLiteral("乙公司"), unlockDate(), 0);
    // This buyer name holds all five XML special characters. The invoice has status 2 and a void
    // time of 2024-03-06 10:00:00.
    addIssued(QStringLiteral("000000000000001"), QStringLiteral("A&B \"公司\" <'x'>"), unlockDate(), 2,
              QStringLiteral("2"), QStringLiteral("2024-03-06 10:00:00"));
    // Dated 2024-02-01, outside the current unlock date, so it must not appear in the file.
    addIssued(QStringLiteral("000000000000003"), QStringLiteral("旧批次"), QStringLiteral("2024-02-01 08:00:00"));
    // A deduction invoice with an empty amount; the DK file writes it as "0".
    addDeduction(QStringLiteral("000000000000011"), unlockDate(), QVariant());
    // A memo of two lines with a tab and control characters (U+001F the last of them, before the
    // space).
    execInv(QStringLiteral("update CN_UPINVOICEINFO set CUL_MEMO = :M where CUL_FILECODE = '000000000000002'"),
            {{QStringLiteral("M"), QStringLiteral("第一行\r\n第二\t行\x01 \x1F")}});

    // One call reads, writes, enciphers and locks. Any dialog at all means something was refused
    // or warned about.
    ASSERT_TRUE(exporter()->exportInvoiceData(target.path()));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    // The lock shows both in the database and on the LockInvoice object the invoice holds.
    EXPECT_EQ(lockStatus(), QStringLiteral("1"));
    EXPECT_EQ(invoice->LockInvoice->CNLI_UNLOCKSTATUS, QStringLiteral("1"));
    // Neither the XML files nor the plain zip stay anywhere.
    EXPECT_FALSE(QDir(outFolder).exists());
    EXPECT_EQ(leftoverWorkFolders(), 0);

    // Exactly three members: the issued file, the deduction file and the file list.
    const auto members = openExport();
    ASSERT_EQ(members.size(), 3u);
    const QByteArray issued = members.at(QStringLiteral("3301000001_InvoiceInfo.xml"));
    const QByteArray deduction = members.at(QStringLiteral("3301000001_InvoiceInfoDK.xml"));
    const QByteArray list = members.at(QStringLiteral("3301000001_FileList.xml"));

    // Compact GBK text: declaration, one line of elements, a line feed, then CR LF.
    EXPECT_TRUE(issued.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<FPQD><FPFS><BTXX QYBM=\"3301000001\" QYMC=\"" +
                                  qx::gbk::encode(QStringLiteral("测试企业")) + "\" SWDJZH=\"330100000000001\""));
    // The element line ends with its own line feed, followed by a CR LF.
    EXPECT_TRUE(issued.endsWith("</SellListInfo></FPFS></FPQD>\n\r\n"));
    // Three line feeds: one after the declaration, one after the element line and one in the
    // closing CR LF. The memo's line breaks add none, because they are written as references.
    EXPECT_EQ(issued.count('\n'), 3);
    EXPECT_TRUE(issued.contains(qx::gbk::encode(QStringLiteral("FKFMC=\"A&amp;B &quot;公司&quot; &lt;&apos;x&apos;&gt;\""))));
    // CR, LF and tab become &#13;, &#10; and &#9;. The control characters \x01 and \x1F each
    // become "?", and the space between them is kept.
    EXPECT_TRUE(issued.contains(qx::gbk::encode(QStringLiteral("REMAKR=\"第一行&#13;&#10;第二&#9;行? ?\""))));
    // Ends the BTXX header: file type 04, FPHJJE and FPHJFS written as 0, and the batch timestamp
    // JSPC that the file list repeats.
    EXPECT_TRUE(issued.contains("SBRQ=\"2024-03-20\" WJLX=\"04\" FPHJJE=\"0\" FPHJFS=\"0\" FILEVERSION=\"1.0\" "
                                "JSPC=\"20240301080000\" KPD=\"KP01\" SJLY=\"1\"/>"));

    const pugi::xml_document doc = parseGbk(issued);
    const pugi::xml_node sell = doc.child("FPQD").child("FPFS").child("SellListInfo");
    QStringList keys;
    for (const pugi::xml_node &row : sell.children("MainRow")) keys << attr(row, "FPHM");
    EXPECT_EQ(keys, (QStringList{QStringLiteral("00000001"), QStringLiteral("00000002")}));  // key order, old batch left out
    // The first MainRow is key …001, the voided invoice.
    const pugi::xml_node voided = sell.child("MainRow");
    // The full attribute list in its written order; adding, dropping or moving a column fails this
    // comparison.
    EXPECT_EQ(attributeNames(voided),
              QString("KPRQ FPBH FPDM FPHM SKM FKFMC BZ HL FKFNSRSBH SKFMC SKFNSRSBH FPLB HYFLDM REMAKR KPR JSXM_RMB "
                      "DDXM_RMB JSXM_WB DDXM_WB SFSHYP FPZT SFCGLBL YFPDM YFPHM ZFR ZFRQ HANGCI DLGRQ TDH QYD XHG DDD "
                      "FKFKHYN FKFKHYHZH HJJE_RMB HJJE_WB KPRXM ZFRXM FPMBLX FKFS FWDZ SKHJ SL DLDWMC DKDWSBH CZDWXZ WSPZBH")
                  .split(' '));
    // The colons of the time of day are written as '*'.
    EXPECT_EQ(attr(voided, "KPRQ"), QStringLiteral("2024-03-05 14*07*09"));
    // The parser undoes the escaping, so the parsed value equals the name as stored.
    EXPECT_EQ(attr(voided, "FKFMC"), QStringLiteral("A&B \"公司\" <'x'>"));
    EXPECT_EQ(attr(voided, "FPZT"), QStringLiteral("2"));
    // The void date keeps only the date part of 2024-03-06 10:00:00.
    EXPECT_EQ(attr(voided, "ZFRQ"), QStringLiteral("2024-03-06"));
    // Reads as the empty string rather than "<absent>", so the attribute is written even though
    // its column is empty.
    EXPECT_EQ(attr(voided, "DLGRQ"), QString());  // empty column: the attribute stays, empty
    EXPECT_EQ(attr(voided, "SKM"), QString());
    EXPECT_EQ(attr(voided, "KPRXM"), QStringLiteral("张三"));
    EXPECT_EQ(attr(voided, "HJJE_RMB"), QStringLiteral("120.5"));
    // Both item rows (JSXMRow) come before the single DDXMRow under the invoice.
    EXPECT_EQ(childNames(voided), (QStringList{QStringLiteral("JSXMRow"), QStringLiteral("JSXMRow"), QStringLiteral("DDXMRow")}));
    const pugi::xml_node item = voided.child("JSXMRow");
    EXPECT_EQ(attributeNames(item), QString("XMFLDM JSXM DW DJ SL JE WBJE WBDJ KPSXH SFBZ SFSJ").split(' '));
    EXPECT_EQ(attr(item, "KPSXH"), QStringLiteral("1"));
    EXPECT_EQ(attr(item, "JSXM"), QStringLiteral("项目1"));
    EXPECT_EQ(attr(voided.child("DDXMRow"), "DDXM"), QStringLiteral("代收"));
    // The last row is …002, which is not voided, so its ZFRQ is empty.
    EXPECT_EQ(attr(sell.last_child(), "ZFRQ"), QString());
    // Checked on the raw GBK bytes: DDXM is the first attribute of DDXMRow.
    EXPECT_TRUE(issued.contains("<DDXMRow DDXM=\"" + qx::gbk::encode(QStringLiteral("代收")) + "\""));

    // Deduction invoices: amounts as plain numbers, an empty amount "0".
    const pugi::xml_node dk = parseGbk(deduction).child("FPQD").child("FPFS").child("SellListInfo").child("MainRow");
    // Deduction rows carry 34 attributes, from KPRQ to CUL_MANANAME.
    EXPECT_EQ(attributeNames(dk).size(), 34);
    EXPECT_EQ(attributeNames(dk).first(), QStringLiteral("KPRQ"));
    EXPECT_EQ(attributeNames(dk).last(), QStringLiteral("CUL_MANANAME"));
    // Deduction rows use the same '*' separators in KPRQ as issued rows.
    EXPECT_EQ(attr(dk, "KPRQ"), QStringLiteral("2024-03-06 00*00*00"));
    // The amount added as an empty QVariant comes out as "0".
    EXPECT_EQ(attr(dk, "JSXM_RMB"), QStringLiteral("0"));
    EXPECT_EQ(attr(dk, "HJJE_RMB"), QStringLiteral("30"));
    EXPECT_EQ(attr(dk, "HL"), QStringLiteral("1.25"));
    EXPECT_EQ(attr(dk, "CZRQ"), QStringLiteral("2024-03-07"));
    const pugi::xml_node dkItem = dk.child("JSXMRow");
    // Deduction items have nine attributes; they lack the SFBZ and SFSJ of issued items.
    EXPECT_EQ(attributeNames(dkItem), QString("XMFLDM JSXM DW DJ SL JE WBJE WBDJ KPSXH").split(' '));
    EXPECT_EQ(attr(dkItem, "SL"), QStringLiteral("0.5"));
    EXPECT_EQ(attr(dkItem, "JE"), QStringLiteral("30.1"));
    EXPECT_EQ(attr(dkItem, "DJ"), QStringLiteral("0"));
    // The DK file's own header says WJLX 04, while its row in the file list says 08.
    EXPECT_TRUE(deduction.contains("WJLX=\"04\""));

    // The file list names the data files in the order written.
    const pugi::xml_node wjqd = parseGbk(list).child("WJXX").child("WJQD");
    // The same batch timestamp as in the data files' BTXX.
    EXPECT_EQ(attr(wjqd.child("BTXX"), "JSPC"), QStringLiteral("20240301080000"));
    QStringList rows;
    // Each row reads as type:name, so both the file kind and the order are checked together.
    for (const pugi::xml_node &r : wjqd.child("FileInfo").children("Row")) rows << attr(r, "WJLX") + ':' + attr(r, "WJMC");
    EXPECT_EQ(rows, (QStringList{QStringLiteral("04:3301000001_InvoiceInfo.xml"), QStringLiteral("08:3301000001_InvoiceInfoDK.xml")}));
}

// With no invoices at all, the export still writes three members, each SellListInfo is an empty
// element, and the client is still locked.
TEST_F(InvoiceExportTest, AnEmptyPeriodStillWritesOneFileOfEachKind) {
    ASSERT_TRUE(exporter()->exportInvoiceData(target.path()));
    const auto members = openExport();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_TRUE(members.at(QStringLiteral("3301000001_InvoiceInfo.xml")).contains("<SellListInfo/></FPFS></FPQD>"));
    EXPECT_TRUE(members.at(QStringLiteral("3301000001_InvoiceInfoDK.xml")).contains("<SellListInfo/></FPFS></FPQD>"));
    EXPECT_EQ(lockStatus(), QStringLiteral("1"));
}

// The pause after each exported invoice is QxClient.ini's [Export] InvoicePauseMs (20 when absent,
// never below 0); without a pause the export still lets the progress repaint.
TEST_F(InvoiceExportTest, ThePauseIsASettingAndTheProgressRepaintsWithoutIt) {
    // Unset gives 20; 0 and 5 are taken as they are; a negative value becomes 0.
    const struct {
        const char *setting;
        int pause;
    } cases[] = {{nullptr, 20}, {"0", 0}, {"5", 5}, {"-3", 0}};
    for (const auto &c : cases) {
        // Only the cases with a value write an override; the first case depends on no override
        // having been set before it.
        if (c.setting) qx::Settings::setOverride(QStringLiteral("Export"), QStringLiteral("InvoicePauseMs"), QString::fromLatin1(c.setting));
        // The setting is read when the exporter is built, so each case constructs a new exporter.
        EXPECT_EQ(TInvoiceDataExporter(*invoice, trans).rowPauseMs, c.pause) << (c.setting ? c.setting : "default");
    }
    // Overrides are cleared and the settings reloaded so later code reads the program's
    // QxClient.ini, which also gives 20.
    qx::Settings::clearOverrides();
    qx::Settings::reload();
    EXPECT_EQ(TInvoiceDataExporter::rowPauseSetting(), 20);  // the program's QxClient.ini

    addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate(), 0);
    addIssued(QStringLiteral("000000000000002"), QStringLiteral("客户"), unlockDate(), 0);
    auto e = exporter();
    // exporter() zeroes the pause, so the write below never sleeps.
    ASSERT_EQ(e->rowPauseMs, 0);
    bool repainted = false;
    QObject screen;
    // A zero-delay timer marks that the event loop has run. It can fire during the write only if
    // the export processes events.
    QTimer::singleShot(0, &screen, [&] { repainted = true; });
    std::vector<bool> atStep;
    // Each progress step records whether the timer has fired by then. {true, true} for the two
    // invoices shows events are processed before the first step, even with no pause.
    e->stepProgress = [&](int) { atStep.push_back(repainted); };
    TTableHeadInfo head;
    ASSERT_TRUE(e->writeInvoiceDataToXML(head));
    EXPECT_EQ(atStep, (std::vector<bool>{true, true}));
}

// The export reads in one read transaction, but not while the event loop runs: something that
// writes to the invoice database from an event during the export is not refused.
TEST_F(InvoiceExportTest, AnEventDuringTheExportCanWriteToTheInvoiceDatabase) {
    addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate(), 0);
    addIssued(QStringLiteral("000000000000002"), QStringLiteral("客户"), unlockDate(), 0);
    // The export reads through this same connection.
    qx::db::Connection &conn = invoice->Connection();
    QString failure = QStringLiteral("the event did not run");
    QObject screen;
    // The event opens its own write transaction. Any exception it throws is kept as the failure,
    // so a refusal would show up in the comparison below.
    QTimer::singleShot(0, &screen, [&] {
        try {
            qx::db::Transaction tx(conn);
            qx::db::Query(conn, QStringLiteral("update CN_CONFIRMLIST set RTP_NAME = RTP_NAME")).exec();
            tx.commit();
            // Cleared only after the commit succeeds, so the starting text remains if the event
            // never ran.
            failure.clear();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    TTableHeadInfo head;
    const auto files = exporter()->writeInvoiceDataToXML(head);
    ASSERT_TRUE(files);
    EXPECT_EQ(failure, QString());
    // Both invoices go into a single file.
    EXPECT_EQ(files->size(), 1);
}

TEST_F(InvoiceExportTest, FilesHoldAtMostMaxPageInvoicesAndOnlySeveralFilesAreNumbered) {
    // Keys …001 to …005, all in the current batch.
    for (int i = 1; i <= 5; ++i) addIssued(QStringLiteral("00000000000000%1").arg(i), QStringLiteral("客户"), unlockDate(), 0);
    struct Case {
        int maxPage;
        std::vector<int> rowsPerFile;
    };
    // Max_Page 2 splits five invoices into 2, 2 and 1. Max_Page 5 and 200 each hold them all, and
    // 0 means no page size, so one file.
    for (const Case &c : {Case{2, {2, 2, 1}}, Case{5, {5}}, Case{0, {5}}, Case{200, {5}}})
        EXPECT_EQ(sizesOf(numbersPerFile(c.maxPage)), c.rowsPerFile) << c.maxPage;

    // Three pages: numbered files, all listed.
    invoice->Max_Page = 2;
    ASSERT_TRUE(exporter()->exportInvoiceData(target.path()));
    const auto members = openExport();
    QStringList names;
    for (const auto &[name, data] : members) names << name;
    // std::map orders members by name, so InvoiceInfoDK comes before InvoiceInfo_1 because 'D'
    // sorts before '_'.
    EXPECT_EQ(names, (QStringList{QStringLiteral("3301000001_FileList.xml"), QStringLiteral("3301000001_InvoiceInfoDK.xml"),
                                  QStringLiteral("3301000001_InvoiceInfo_1.xml"), QStringLiteral("3301000001_InvoiceInfo_2.xml"),
                                  QStringLiteral("3301000001_InvoiceInfo_3.xml")}));
    QStringList listed;
    const pugi::xml_document list = parseGbk(members.at(QStringLiteral("3301000001_FileList.xml")));
    for (const pugi::xml_node &r : list.child("WJXX").child("WJQD").child("FileInfo").children("Row")) listed << attr(r, "WJMC");
    // Four rows: three issued files plus the deduction file. The list does not name itself.
    EXPECT_EQ(listed.size(), 4);
    EXPECT_EQ(listed.first(), QStringLiteral("3301000001_InvoiceInfo_1.xml"));
}

// A batch longer than the rows the export reads at a time, among invoices of another batch: each
// file takes the next Max_Page invoices (all of them without a page size) in key order, none lost
// or taken twice where the reads or the files turn; a file longer than the writer's chunks is
// whole.
TEST_F(InvoiceExportTest, ABatchLongerThanItsReadsIsWrittenWholeInKeyOrder) {
    {
        // All 700 inserts run in one transaction, committed once at the end.
        qx::db::Transaction t(inv());
        // Every seventh key (100 of the 700) belongs to the older batch, so the 600 batch invoices
        // are interleaved with others.
        for (int i = 1; i <= 700; ++i)
            addIssued(QStringLiteral("%1").arg(i, 15, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                      i % 7 == 0 ? QStringLiteral("2024-02-01 08:00:00") : unlockDate(), 0);
        t.commit();
    }
    QStringList batch;   // the 600 invoices of the batch, in key order
    for (int i = 1; i <= 700; ++i)
        if (i % 7 != 0) batch << QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
    struct Case {
        int maxPage;
        std::vector<int> rowsPerFile;
    };
    // 600 invoices at 250 give 250, 250, 100; at 256 they give 256, 256, 88, because 600 − 512 =
    // 88; at 300 they give exactly two files; at 0 they give one file of 600.
    for (const Case &c : {Case{250, {250, 250, 100}}, Case{256, {256, 256, 88}}, Case{300, {300, 300}}, Case{0, {600}}}) {
        const std::vector<QStringList> files = numbersPerFile(c.maxPage);
        EXPECT_EQ(sizesOf(files), c.rowsPerFile) << c.maxPage;
        QStringList numbers;
        for (const QStringList &f : files) numbers += f;
        // All files joined in order must equal the batch list: no invoice lost, repeated or moved
        // where a read or a file ends.
        EXPECT_EQ(numbers, batch) << c.maxPage;
    }

    // One file of 600 invoices, far longer than a chunk, through the files of the export.
    ASSERT_TRUE(exporter()->exportInvoiceData(target.path()));
    const QByteArray file = openExport().at(QStringLiteral("3301000001_InvoiceInfo.xml"));
    // More than 4 × 64 KiB = 256 KiB, and the check below still finds the file ending whole.
    EXPECT_GT(file.size(), 4 * 64 * 1024);
    EXPECT_TRUE(file.endsWith("</SellListInfo></FPFS></FPQD>\n\r\n"));
    const pugi::xml_document doc = parseGbk(file);
    QStringList numbers;
    for (const pugi::xml_node &r : doc.child("FPQD").child("FPFS").child("SellListInfo").children("MainRow"))
        numbers << attr(r, "FPHM");
    EXPECT_EQ(numbers, batch);
}

TEST_F(InvoiceExportTest, AFailingEncipherLeavesTheClientLockedAndNoExportFile) {
    addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate());
    // The certificate the export enciphers for, in the fixture's folder.
    const QString cer = folder->file(QStringLiteral("client.cer"));
    // The bureau's certificate past its bound is said by its name and bound; one that is no
    // certificate, or is not there, leaves the words alone.
    const struct {
        const char *what;
        std::function<bool()> spoil;
        QString said;
    } cases[] = {
        {"client.cer past its bound", [&] { return QFile::resize(cer, qx::testing::kCertificateBound + 1); },
         QStringLiteral("加密失败！\n原因：文件“client.cer”超过1MB，无法读取！")},
        {"client.cer holding no certificate", [&] { return qx::writeFileAtomic(cer, "no certificate"); },
         QStringLiteral("加密失败！")},
        {"no client.cer", [&] { return QFile::remove(cer); }, QStringLiteral("加密失败！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An older export of the same name was there; the operator agreed to replace it.
        ASSERT_TRUE(qx::writeFileAtomic(exportPath(), "older export"));
        ASSERT_TRUE(c.spoil());
        dialogs.clear();

        // What an earlier operation's refusal left is not this export's cause.
        qx::setLastWriteCause(qx::WriteCause::TooLarge);
        EXPECT_FALSE(exporter()->exportInvoiceData(target.path()));
        EXPECT_EQ(dialogs.messages(), QStringList{c.said});
        // Enciphering comes after the lock, so the client stays locked.
        EXPECT_EQ(lockStatus(), QStringLiteral("1"));
        EXPECT_FALSE(QFile::exists(exportPath()));
        // Hidden files are included, so no temporary or partial file is left in the target folder.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        EXPECT_EQ(leftoverWorkFolders(), 0);
    }
}

TEST_F(InvoiceExportTest, UnreadableInvoicesFailBeforeTheLock) {
    addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate());
    // A deduction invoice with amount 10, readable until the second case spoils it.
    addDeduction(QStringLiteral("000000000000011"), unlockDate(), 10);
    // An issued invoice whose lines cannot be read (their table is gone: said with the database's
    // words); a deduction amount that is no number.
    const std::pair<const char *, QString> cases[] = {
        {"alter table CN_UPINVOICEINFO_ITEM rename to X_ITEM",
         QStringLiteral("\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）")},
        {"update CN_UPINVOICEINFODK set CUL_SUMRMB='abc'", QString()}};
    for (const auto &[sql, cause] : cases) {
        SCOPED_TRACE(sql);
        // The second case first restores the item table renamed by the first case, so only the bad
        // amount is left to fail.
        if (QByteArray(sql).startsWith("update")) execInv(QStringLiteral("alter table X_ITEM rename to CN_UPINVOICEINFO_ITEM"));
        execInv(QString::fromLatin1(sql));
        dialogs.clear();
        EXPECT_FALSE(exporter()->exportInvoiceData(target.path()));
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("发生异常错误,导出失败！") + cause});
        // Both reads fail before the lock is taken, so the client stays open.
        EXPECT_EQ(lockStatus(), QStringLiteral("0"));
        EXPECT_FALSE(QFile::exists(exportPath()));
    }
}

// An export the database or the disk refuses says the export's words and the cause, never the
// database's text; a failure before the lock leaves the client open, one after it locked.
TEST_F(InvoiceExportTest, ARefusedExportNamesItsCause) {
    using qx::testing::DatabaseFault;
    addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate());
    const struct {
        // The first two rows fault the database: a locked file while reading invoice items, and a
        // full disk on the lock update itself. Either way the lock is not taken. The last two rows
        // fault writes in the target folder, which happen after the lock, so the lock stays at 1.
        const char *statement;  // a database fault on this statement, else a file fault on the target folder
        DatabaseFault::Kind kind;
        int error;
        const char *message;
        const char *lock;
    } cases[] = {
        {"CN_UPINVOICEINFO_ITEM", DatabaseFault::Locked, 0, "发生异常错误,导出失败！\n原因：文件被其他程序占用", "0"},
        {"update CN_LOCKINVOICE", DatabaseFault::DiskFull, 0, "发生异常错误,导出失败！\n原因：磁盘空间不足", "0"},
        {nullptr, {}, ENOSPC, "发生异常错误,导出失败！\n原因：磁盘空间不足", "1"},
        {nullptr, {}, EROFS, "发生异常错误,导出失败！\n原因：介质只读，不能写入", "1"},
    };
    for (const auto &c : cases) {
        // The trace names the faulted statement, or the system text for the error number.
        SCOPED_TRACE(c.statement ? c.statement : std::strerror(c.error));
        dialogs.clear();
        {
            std::optional<DatabaseFault> database;
            std::optional<qx::testing::FileFault> file;
            if (c.statement) database.emplace(c.kind, QString::fromLatin1(c.statement));
            else file.emplace(qx::FileStep::Write, c.error, target.path());
            EXPECT_FALSE(exporter()->exportInvoiceData(target.path()));
            // Each fault must have been hit at least once; otherwise the failure came from
            // somewhere else.
            EXPECT_GT(database ? database->hits() : file->hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        // No database or system text may appear in what the operator is shown.
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.lastMessage()), QString());
        EXPECT_EQ(lockStatus(), QString::fromLatin1(c.lock));
        EXPECT_FALSE(QFile::exists(exportPath()));
        EXPECT_EQ(leftoverWorkFolders(), 0);
    }
}

TEST_F(InvoiceExportTest, ALockThatDoesNotHoldFailsTheExport) {
    addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate());
    // Every update of CN_LOCKINVOICE aborts. The export must fail with the bare message, leave the
    // lock at 0 and write nothing.
    execInv(QStringLiteral("create trigger NoLock before update on CN_LOCKINVOICE begin select raise(abort,'busy'); end"));
    EXPECT_FALSE(exporter()->exportInvoiceData(target.path()));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("发生异常错误,导出失败！")});
    EXPECT_EQ(lockStatus(), QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(exportPath()));
    EXPECT_EQ(leftoverWorkFolders(), 0);
}

TEST_F(InvoiceExportTest, AnInvoicingPointThatCannotNameAFileIsRefused) {
    // An invoicing point shaped like a relative path. PRefresh reloads it into the invoice object
    // the exporter reads.
    execInv(QStringLiteral("update CN_CONFIRMLIST set INVOICE_DOT='../../x'"));
    invoice->PRefresh();
    ASSERT_EQ(invoice->INVOICE_DOT, QStringLiteral("../../x"));
    auto e = exporter();
    // An empty name is the refusal: nothing is written and the lock is not taken.
    EXPECT_EQ(e->exportFileName(), QString());
    EXPECT_FALSE(e->exportInvoiceData(target.path()));
    EXPECT_EQ(lockStatus(), QStringLiteral("0"));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{});
}

TEST_F(InvoiceExportTest, KeysetPagingOpensPagesInKeyOrder) {
    // Keys are inserted out of order, so any ordered result comes from the paging query itself.
    for (const char *k : {"005", "001", "004", "002", "003"})
        execInv(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE,CUL_CURRENTUNLOCKDATE) values (:K,:U)"),
                {{QStringLiteral("K"), QString::fromLatin1(k)}, {QStringLiteral("U"), unlockDate()}});
    // Fails the date condition. In text order '0025' would fall between 002 and 003, so page 2
    // showing 003 and 004 proves the condition is applied before paging.
    execInv(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE,CUL_CURRENTUNLOCKDATE) values ('0025','2020-01-01')"));
    qx::db::Connection &conn = dm->AC_Sys_Invoice();
    const QVariantMap params{{QStringLiteral("LOCKDATE"), unlockDate()}};
    // Tolerates a null query and gives an empty list, as the failing cases may leave.
    auto keys = [](const std::unique_ptr<qx::db::Query> &q) {
        QStringList k;
        for (int r = 0; q && r < q->rowCount(); ++r) {
            q->seek(r);
            k << q->text(QStringLiteral("CUL_FILECODE"));
        }
        return k;
    };
    std::unique_ptr<qx::db::Query> q;
    struct Case {
        int size, page, answer;
        QStringList keys;
    };
    // Page 3 of size 2 holds only 005, so it answers 1. Page 4 is past the end and answers 0. Page
    // 0 and size −1 answer 0 and give no rows.
    const Case cases[] = {
        {2, 1, 2, {"001", "002"}}, {2, 2, 2, {"003", "004"}}, {2, 3, 1, {"005"}},
        {2, 4, 0, {}},             {2, 0, 0, {}},             {-1, 1, 0, {}},
    };
    // The same query pointer is passed to every call, and each call replaces what it holds.
    for (const Case &c : cases) {
        EXPECT_EQ(GetPartRecord(conn, q, QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CUL_FILECODE"),
                                unlockDateCondition(), params, c.size, c.page),
                  c.answer)
            << c.size << '/' << c.page;
        EXPECT_EQ(keys(q), c.keys) << c.size << '/' << c.page;
    }
    // Page size 0: every row meeting the condition; no condition: every row.
    EXPECT_EQ(GetPartRecord(conn, q, QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CUL_FILECODE"),
                            unlockDateCondition(), params, 0, 1), 5);
    EXPECT_EQ(GetPartRecord(conn, q, QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CUL_FILECODE"), QString(), {}, 10, 1), 6);
    // A database error, and a table that does not exist.
    EXPECT_EQ(GetPartRecord(conn, q, QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CUL_FILECODE"),
                            QStringLiteral("NO_SUCH_COLUMN = 1"), {}, 2, 1), -1);
    EXPECT_EQ(GetPartRecord(conn, q, QStringLiteral("CN_X; drop table U_USER"), QStringLiteral("CUL_FILECODE"), QString(), {}, 2, 1), -1);
}

TEST_F(InvoiceExportTest, TheFormPagesTheInvoicesAndExportsBothHalves) {
    // Keys …01 to …45, padded to 15 digits.
    for (int i = 1; i <= 45; ++i)
        addIssued(QStringLiteral("0000000000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户"), unlockDate(), 0);
    addDeduction(QStringLiteral("000000000000099"), unlockDate(), 3);
    addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));

    TFrm_CurrentTransDataExp form(nullptr, invoice.get(), &rights, &trans);
    // Shows the invoice half; the last test shows that without this call the invoice tab and
    // checkbox are hidden.
    form.SetIsFPYH(true);
    form.invoiceRowPauseMs = 0;
    // 45 invoices at 20 a page give 3 pages (20, 20, 5); the single deduction invoice gives 1.
    EXPECT_EQ(form.lblPageCount->text(), QStringLiteral("3"));
    EXPECT_EQ(form.lblPageCountDK->text(), QStringLiteral("1"));
    EXPECT_EQ(form.grd_Invoice->rowCount(), 20);
    EXPECT_EQ(form.grd_Invoice->item(0, 2)->text(), QStringLiteral("00000001"));
    EXPECT_EQ(form.grd_InvoiceDK->item(0, 5)->text(), QStringLiteral("对方单位"));
    // On page 1, First is disabled and Next is enabled.
    EXPECT_FALSE(form.btnFirst->isEnabled());
    EXPECT_TRUE(form.btnNext->isEnabled());

    struct Case {
        const char *typed;
        const char *shown;
        int rows;
    };
    // Typing 99 clamps to the last page, 3, with 45 − 40 = 5 rows. Typing 0 becomes page 1, and 2
    // is kept.
    for (const Case &c : {Case{"99", "3", 5}, Case{"0", "1", 20}, Case{"2", "2", 20}}) {
        form.edtPage->setText(QString::fromLatin1(c.typed));
        form.refreshInvoicePage();
        EXPECT_EQ(form.edtPage->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form.grd_Invoice->rowCount(), c.rows);
    }
    form.btnLast->click();
    EXPECT_EQ(form.edtPage->text(), QStringLiteral("3"));
    EXPECT_FALSE(form.btnLast->isEnabled());
    EXPECT_TRUE(form.btnPrior->isEnabled());

    // Both halves: the operator confirms the lock warning.
    form.setTargetFolder(target.path());
    form.InvoiceCheckBox->setChecked(true);
    // Yes answers the lock warning; the only other message is the success report.
    dialogs.queueButton(qx::ui::Yes);
    form.btnexpClick();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("您选择了导出发票数据，客户端将禁用开票功能，直至您导入下一批次下发文件,确定导出？"),
                           QStringLiteral("导出成功！")}));
    EXPECT_TRUE(QFile::exists(exportPath()));
    // The declaration half writes its own file beside the invoice zip.
    EXPECT_TRUE(QFile::exists(target.path() + QStringLiteral("/3301000001_trans.drg")));
    EXPECT_EQ(lockStatus(), QStringLiteral("1"));
    const auto members = openExport();
    const pugi::xml_document doc = parseGbk(members.at(QStringLiteral("3301000001_InvoiceInfo.xml")));
    const auto rows = doc.child("FPQD").child("FPFS").child("SellListInfo").children("MainRow");
    // All 45 invoices land in the one issued file.
    EXPECT_EQ(std::distance(rows.begin(), rows.end()), 45);

    // A second run asks before replacing both files; No leaves them.
    dialogs.clear();
    addBatch(QStringLiteral("000000000000008"), QStringLiteral("2024-04"), QStringLiteral("0"), QStringLiteral("2024-04-15"));
    writeOut(QStringLiteral("yyssb20244.dat"), {QStringLiteral("1")});
    writeOut(QStringLiteral("yyssb.dat"), {QStringLiteral("12")});
    TFrm_CurrentTransDataExp again(nullptr, invoice.get(), &rights, &trans);
    again.SetIsFPYH(true);
    again.setTargetFolder(target.path());
    again.InvoiceCheckBox->setChecked(true);
    // Two answers are queued: Yes to the lock warning, then No to the replace question, which is
    // the second message.
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::No);
    const QByteArray before = read(exportPath());
    again.btnexpClick();
    EXPECT_EQ(dialogs.messages().value(1), QStringLiteral("客户端申报上传文件和发票上传文件已存在,是否覆盖？"));
    EXPECT_EQ(dialogs.messages().size(), 2);
    // After No, the earlier export stays byte for byte.
    EXPECT_EQ(read(exportPath()), before);
}

// What the form shows that cannot be read is said with the cause: the form does not open as if
// there were no batch or no invoices, and a page that cannot be turned to leaves the page shown.
TEST_F(InvoiceExportTest, ReadsOfTheFormThatFailAreSaidNeverShownAsNone) {
    for (int i = 1; i <= 25; ++i)
        addIssued(QStringLiteral("0000000000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户"), unlockDate(), 0);
    addDeduction(QStringLiteral("000000000000099"), unlockDate(), 3);
    addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));
    using qx::testing::DatabaseFault;
    // Each failing read must stop the form from opening. Deleting the result covers a form
    // returned despite the failed check. The dialog messages are returned for comparison.
    const auto opened = [&] {
        dialogs.clear();
        TFrm_CurrentTransDataExp *form = openCurrentTransDataExp(nullptr, invoice.get(), &rights, &trans, true);
        EXPECT_EQ(form, nullptr);
        delete form;
        return dialogs.messages();
    };
    const QString opening = QStringLiteral("读取当期数据失败！");
    // Each entry gives the read by text it contains, the fault and the expected message. Opening
    // reads have no shown page to compare, hence the null.
    const std::vector<qx::testing::FailedRead> openings = {
        {QStringLiteral("open batch"), DatabaseFault::Locked, QStringLiteral("from D_RTPBATCH where RTP_ID"), opening,
         nullptr, opened},
        {QStringLiteral("returns of the batch"), DatabaseFault::Locked, QStringLiteral("from D_TAXKIND A"), opening,
         nullptr, opened},
        {QStringLiteral("issued page count"), DatabaseFault::Locked, QStringLiteral("PCount from CN_UPINVOICEINFO where"),
         opening, nullptr, opened},
        {QStringLiteral("deduction page count"), DatabaseFault::Locked, QStringLiteral("PCount from CN_UPINVOICEINFODK"),
         opening, nullptr, opened},
        {QStringLiteral("first issued page"), DatabaseFault::Locked, QStringLiteral("select t.* from CN_UPINVOICEINFO t"),
         opening, nullptr, opened},
        {QStringLiteral("first deduction page"), DatabaseFault::Locked,
         QStringLiteral("select t.* from CN_UPINVOICEINFODK t"), opening, nullptr, opened},
    };
    for (const auto &r : openings) qx::testing::expectStopsWithCause(r);

    // Opened with no faults, for the failing page turn.
    TFrm_CurrentTransDataExp form(nullptr, invoice.get(), &rights, &trans);
    form.SetIsFPYH(true);
    ASSERT_EQ(form.grd_Invoice->rowCount(), 20);
    // Page number, row count, Next and Prior states and the shown invoice numbers; a failed turn
    // must leave all of them unchanged.
    const auto pageShown = [&] {
        QStringList shown{form.edtPage->text(), QString::number(form.grd_Invoice->rowCount()),
                          QString::number(form.btnNext->isEnabled()), QString::number(form.btnPrior->isEnabled())};
        for (int r = 0; r < form.grd_Invoice->rowCount(); ++r) shown << form.grd_Invoice->item(r, 2)->text();
        return shown;
    };
    const auto turned = [&] {
        dialogs.clear();
        form.btnNext->click();
        return dialogs.messages();
    };
    qx::testing::expectStopsWithCause({QStringLiteral("next issued page"), DatabaseFault::Locked,
                                       QStringLiteral("select t.* from CN_UPINVOICEINFO t"),
                                       QStringLiteral("读取发票数据失败！"), pageShown, turned});
    // Read, the page turns.
    EXPECT_TRUE(turned().isEmpty());
    EXPECT_EQ(form.edtPage->text(), QStringLiteral("2"));
    EXPECT_EQ(form.grd_Invoice->rowCount(), 5);
}

TEST_F(InvoiceExportTest, WithoutTheInvoiceHalfOnlyDeclarationsCanBeChosen) {
    // SetIsFPYH is never called, so the invoice half stays off.
    TFrm_CurrentTransDataExp form(nullptr, invoice.get(), &rights, &trans);
    // The declaration box is checked and cannot be changed; the invoice box is unchecked and
    // hidden, and tab 1 is not shown.
    EXPECT_FALSE(form.DeclevyCheckBox->isEnabled());
    EXPECT_TRUE(form.DeclevyCheckBox->isChecked());
    EXPECT_FALSE(form.InvoiceCheckBox->isChecked());
    EXPECT_TRUE(form.InvoiceCheckBox->isHidden());
    EXPECT_FALSE(form.PageControl->isTabVisible(1));
    // No open batch: nothing to export.
    form.btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("申报数据不存在，无法导出！")});
    EXPECT_EQ(lockStatus(), QStringLiteral("0"));
}
