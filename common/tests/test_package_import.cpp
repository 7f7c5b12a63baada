// The import of bureau packages made with the bureau's package maker: the first package of a
// taxpayer, the next batch, the packages that are refused, and the stock booking.
#include "test_package_fixture.h"

#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/IniFile.h"
#include "qx/ReadBounds.h"
#include "qx/Settings.h"
#include "qx/common/InvoiceDataInit.h"
#include "qx/common/LineFiles.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTreeWidget>

#include <cerrno>


using namespace pkgtest;
using namespace qx::common;

namespace {

Attrs rangeRow(const QString &op, const QString &first, const QString &last, const QString &count) {
    return {{QStringLiteral("CZLX"), op},
            {QStringLiteral("FPQSHM"), first},
            {QStringLiteral("FPJSHM"), last},
            {QStringLiteral("FPDM"), QStringLiteral("133010920001")},
            {QStringLiteral("FPBH"), QStringLiteral("P1001")},
            {QStringLiteral("LGFPRQ"), QStringLiteral("2012-06-01")},
            {QStringLiteral("SL"), count},
            {QStringLiteral("FPKFDM"), QStringLiteral("01")}};
}

qx::bureau::ReturnedInvoice returnedInvoice(int number) {
    return {{{QStringLiteral("KPRQ"), QStringLiteral("2012-04-20")},
             {QStringLiteral("FPBH"), QStringLiteral("P1001")},
             {QStringLiteral("FPDM"), QStringLiteral("133010910001")},
             {QStringLiteral("FPHM"), QString::number(number)},
             {QStringLiteral("FKFMC"), QStringLiteral("付款方")},
             {QStringLiteral("HJJE_RMB"), QStringLiteral("10")},
             {QStringLiteral("PCH"), QStringLiteral("20120401080000")}},
            {{{QStringLiteral("JSXM"), QStringLiteral("服务费")}, {QStringLiteral("JE"), QStringLiteral("10")}}},
            {}};
}

class PackageImport : public PackageFixture {
public:
    // Imports the first package and checks it went in.
    void importFirst() {
        ASSERT_EQ(import(make(firstPackage())), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    }
    QStringList stock() {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select INVOICSERIAL,INVOICE_CODE,INVOICE_STARTCODE,INVOICE_ENDCODE,INVOICE_NUM "
                                              "from CN_STOREBOOK order by INVOICE_STARTCODE"));
        for (q.open(); !q.eof(); q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(q.text(0), q.text(1), q.text(2), q.text(3), q.text(4));
        return out;
    }
    QString lockRow() {
        qx::db::Query q(inv(), QStringLiteral("select CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS, ifnull(CNLI_LASTTIEMUNLOCKDATE,'') "
                                              "from CN_LOCKINVOICE"));
        q.open();
        return q.rowCount() == 1 ? QStringLiteral("%1|%2|%3").arg(q.text(0), q.text(1), q.text(2)) : QStringLiteral("rows: %1").arg(q.rowCount());
    }
};

// ---------------------------------------------------------------- the first package and the next batch

TEST_F(PackageImport, FirstPackageMakesTheInvoiceDatabaseBooksTheRangesAndLeavesNoFiles) {
    ASSERT_FALSE(hasInvoiceDb());
    // Base64 in lines, GBK XML files: the bureau's form.
    ASSERT_EQ(import(make(firstPackage(), true)), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_TRUE(hasInvoiceDb());
    EXPECT_EQ(dm->invoiceFileName(), QStringLiteral("Tax_Invoice_A1000001.db"));
    // Status rows: every kind the package holds was imported.
    for (int row : {1, 2, 3, 4, 7}) EXPECT_EQ(rowState(row), TImpResultRows::Imported) << row;
    EXPECT_EQ(rowState(5), -1);
    EXPECT_EQ(con->result()->captionOf(2), QStringLiteral("发票核定信息"));
    // The declaration side, the approval, the lock, the operator and the stock.
    EXPECT_EQ(count(taxdb(), QStringLiteral("R_TAXPAYER where RTP_ID='A1000001'")), 1);
    EXPECT_EQ(trans.GetQYBH(), kTaxpayer);
    EXPECT_EQ(scalar(inv(), QStringLiteral("select INVOICE_DOT from CN_CONFIRMLIST")).toString(), QStringLiteral("01"));
    EXPECT_EQ(lockRow(), QStringLiteral("2012-05-01 08:00:00|2|"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select RTP_ID||U_USERTYPE||U_USERSTATUS from U_USER where U_USERID='admin'")).toString(),
              QStringLiteral("A100000100"));
    EXPECT_EQ(stock(), QStringList({QStringLiteral("P1001|133010920001|00000001|00000100|100")}));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select ZBTAX_DATE from CN_SELLLIST")).toString(), QStringLiteral("2012-05-10 10:00:00"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select ZPT_LEFT||','||ZPT_TOP from ZN_PRINTTEMPLATE where ZPT_ID='001'")).toString(),
              QStringLiteral("170,350"));
    // The progress display ran once and stayed within its total.
    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.ends, 1);
    EXPECT_FALSE(progress.state.visible());
    // The unpacked files are gone.
    EXPECT_FALSE(QFileInfo::exists(con->pipeline().extractRoot()));
}

TEST_F(PackageImport, TheLockRowIsReplacedOnlyByTheNextBatchOfALockedClient) {
    importFirst();
    const QStringList before = dumpDatabase(inv());

    // Not locked: the next batch does not fit.
    EXPECT_EQ(import(make(nextPackage())), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("3|spt导入文件批次不符！")));
    EXPECT_EQ(dumpDatabase(inv()), before);

    // Locked (as after the invoice export), but the clock is before the batch.
    TInvoiceCommonClass::updateUnlockDate(inv());
    setNow(kBatch2.addSecs(-60));
    EXPECT_EQ(import(make(nextPackage())), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("8|spt您的机器时间小于本批次时间，请调整您的机器时间！")));

    // The next batch: the lock row is replaced, which unlocks issuing; the new range joins the stock.
    setNow(kBatch2.addDays(1));
    ASSERT_EQ(import(make(nextPackage())), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(lockRow(), QStringLiteral("2012-06-01 08:00:00|2|2012-05-01 08:00:00"));
    EXPECT_EQ(rowState(3), TImpResultRows::Imported);
    EXPECT_EQ(stock(), QStringList({QStringLiteral("P1001|133010920001|00000001|00000200|200")}));

    // The same batch again, client unlocked: everything but the lock section runs.
    const QString lockBefore = lockRow();
    ASSERT_EQ(import(make(nextPackage())), Outcome::Committed);
    EXPECT_EQ(rowState(3), TImpResultRows::NoData);
    EXPECT_EQ(lockRow(), lockBefore);
    EXPECT_EQ(stock(), QStringList({QStringLiteral("P1001|133010920001|00000001|00000200|200")}));
}

// The client's lock and approval that cannot be read are no new client and no client without an
// approval: the package is refused with the cause and nothing of it is kept.
TEST_F(PackageImport, ALockOrApprovalThatCannotBeReadRefusesThePackage) {
    importFirst();
    TInvoiceCommonClass::updateUnlockDate(inv());
    setNow(kBatch2.addDays(1));
    const QStringList before = dumpDatabase(inv());
    for (const char *statement : {"select * from CN_LOCKINVOICE order by rowid", "select * from CN_CONFIRMLIST"}) {
        SCOPED_TRACE(statement);
        Outcome outcome;
        {
            qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement));
            outcome = import(make(nextPackage()));
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(outcome, Outcome::Refused);
        EXPECT_TRUE(errors().contains(QStringLiteral("8|spt数据库异常错误！\n原因：文件被其他程序占用")))
            << errors().join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(dumpDatabase(inv()), before);
    }
}

TEST_F(PackageImport, ARangeReceivedAgainIsRefused) {
    importFirst();
    TInvoiceCommonClass::updateUnlockDate(inv());
    setNow(kBatch2.addDays(1));
    PackageDescription d = nextPackage();
    d.sellList->rows.push_back(rangeRow(QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("120"), QStringLiteral("31")));
    const QStringList before = dumpDatabase(inv());
    EXPECT_EQ(import(make(d)), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("4|spt号码段已存在！")));
    EXPECT_EQ(dumpDatabase(inv()), before);
}

TEST_F(PackageImport, ReturnedAndCancelledRangesAreBookedOutAndAStockRefusalDoesNotRollBack) {
    importFirst();
    TInvoiceCommonClass::updateUnlockDate(inv());
    setNow(kBatch2.addDays(1));
    PackageDescription d = nextPackage();
    // Back to the bureau: the first batch's range; cancelled: numbers the client never held.
    d.sellList->rows.push_back(rangeRow(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("100")));
    d.sellList->rows.push_back(rangeRow(QStringLiteral("2"), QStringLiteral("500"), QStringLiteral("600"), QStringLiteral("101")));
    ASSERT_EQ(import(make(d)), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(errors(), QStringList({QStringLiteral("4|spt发票代码为133010920001起始号码为00000500结束号码为00000600"
                                                    "库存台帐不存在，不能缴销")}));
    EXPECT_EQ(rowState(4), TImpResultRows::Failed);
    // The rest is committed: the lock row, the received range, the returned one gone from stock.
    EXPECT_EQ(lockRow(), QStringLiteral("2012-06-01 08:00:00|2|2012-05-01 08:00:00"));
    EXPECT_EQ(stock(), QStringList({QStringLiteral("P1001|133010920001|00000101|00000200|100")}));
    qx::db::Query q(inv(), QStringLiteral("select CNSL_INVOICENOSTART||'-'||CNSL_OPERATESTYLE from CN_SELLLIST"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text(0), QStringLiteral("00000101-0"));
    // The tree shows the message under its group.
    const auto tree = con->errors().tree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].caption, QStringLiteral("发票号段信息"));
}

// ---------------------------------------------------------------- reinstalled clients

TEST_F(PackageImport, ReturnedInvoicesAndExceptionalRangesOnlyIntoAReinstalledClient) {
    PackageDescription d = firstPackage();
    d.sellList->header[3].second = QStringLiteral("07");  // an exceptional range list
    d.sellList->listedAs = QStringLiteral("07");
    d.returnFiles = {{returnedInvoice(1), returnedInvoice(2)}, {returnedInvoice(3)}};
    d.returnFilesDK = {{returnedInvoice(4)}};
    ASSERT_EQ(import(make(d)), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(count(inv(), QStringLiteral("CN_UPINVOICEINFO")), 3);
    EXPECT_EQ(count(inv(), QStringLiteral("CN_UPINVOICEINFO_ITEM")), 3);
    EXPECT_EQ(count(inv(), QStringLiteral("CN_UPINVOICEINFODK")), 1);
    EXPECT_EQ(rowState(5), TImpResultRows::Imported);
    EXPECT_EQ(rowState(6), TImpResultRows::Imported);
    EXPECT_EQ(scalar(inv(), QStringLiteral("select CNSL_IFEXCEPTION||ifnull(CNSL_GAININVOICEDATE,'-') from CN_SELLLIST")).toString(),
              QStringLiteral("1-"));
    EXPECT_EQ(stock().size(), 1);

    // Into a client that holds a lock row: refused, nothing changed.
    TInvoiceCommonClass::updateUnlockDate(inv());
    setNow(kBatch2.addDays(1));
    const QStringList before = dumpDatabase(inv());
    PackageDescription next = nextPackage();
    next.returnFiles = {{returnedInvoice(9)}};
    EXPECT_EQ(import(make(next)), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("8|spt您没有重装客户端，不能异常税控写盘！")));
    next.returnFiles.clear();
    next.sellList->listedAs = QStringLiteral("07");
    next.sellList->header[3].second = QStringLiteral("07");
    EXPECT_EQ(import(make(next)), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("4|spt您没有重装客户端，不能异常税控写盘！")));
    EXPECT_EQ(dumpDatabase(inv()), before);
}

// ---------------------------------------------------------------- refused packages

struct RefusedPackage {
    const char *name;
    std::function<QString(PackageImport &)> make;
    QString error;
};

std::vector<RefusedPackage> refusedPackages() {
    auto described = [](std::function<void(PackageDescription &)> change) {
        return [change](PackageImport &t) {
            PackageDescription d = firstPackage();
            change(d);
            return t.make(d);
        };
    };
    const QString decrypt = QStringLiteral("8|spt警告:解密初始化文件错误！");
    const QString unzip = QStringLiteral("8|spt警告:解压初始化文件错误！");
    return {
        {"a changed byte in the signed text",
         [](PackageImport &t) {
             const QString path = t.make(firstPackage());
             QFile f(path);
             f.open(QIODevice::ReadOnly);
             QByteArray text = f.readAll();
             f.close();
             const qsizetype i = text.size() / 2;
             text[i] = text[i] == 'A' ? 'B' : 'A';
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(text);
             return path;
         },
         decrypt},
        {"signed by a key that is not the bureau's",
         [](PackageImport &t) {
             const qx::certgen::Bureau stranger(qx::certgen::generateIdentity());
             return qx::bureau::writePackage(firstPackage(), stranger, t.packages.path());
         },
         decrypt},
        {"signed content that is not a zip archive",
         [](PackageImport &t) { return t.makeSigned("not a zip archive", QStringLiteral("DS_A1000001_1.zip")); }, unzip},
        {"a member that climbs out of the folder",
         described([](PackageDescription &d) { d.extraMembers = {{QStringLiteral("../escaped.txt"), "x"}}; }), unzip},
        {"a member with an absolute name",
         described([](PackageDescription &d) { d.extraMembers = {{QStringLiteral("/tmp/qx-absolute-member.txt"), "x"}}; }),
         unzip},
        {"a file name without a taxpayer number",
         described([](PackageDescription &d) { d.fileName = QStringLiteral("DS_A10.0001_1.zip"); }),
         QStringLiteral("8|spt下发文件名中没有合法的纳税人编号，不能导入！")},
        {"an initialisation file of another taxpayer",
         described([](PackageDescription &d) { d.init->QYBH = QStringLiteral("A1000002"); }),
         QStringLiteral("1|spt申报初始化文件的纳税人编号与下发文件名不符，不能导入！")},
        {"an approval file without its row",
         described([](PackageDescription &d) { d.extraMembers = {{QStringLiteral("A1000001_RTPInfo.xml"), "<DATA><QYJBXX><BTXX/></QYJBXX></DATA>"}};
                                               d.rtpInfo.reset();
                                               d.extraListRows = {{{QStringLiteral("WJMC"), QStringLiteral("A1000001_RTPInfo.xml")},
                                                                   {QStringLiteral("WJLX"), QStringLiteral("01")}}}; }),
         QStringLiteral("2|sptA1000001_RTPInfo.xml：缺少元素QYJBXX/row")},
        {"a file list that is not XML",
         described([](PackageDescription &d) {
             d.fileList = false;
             d.extraMembers = {{QStringLiteral("A1000001_FileList.xml"), "<DATA><WJQD>"}};
         }),
         QStringLiteral("8|sptA1000001_FileList.xml：XML格式错误")},
        {"number ranges without a lock file", described([](PackageDescription &d) { d.lock.reset(); }),
         QStringLiteral("4|spt下发文件中没有解锁文件，不能导入发票号段信息！")},
        {"an unlock batch of 12 characters",
         described([](PackageDescription &d) { (*d.lock)[0].second = QStringLiteral("201205010800"); }),
         QStringLiteral("3|spt本次解锁批次数据不合法！")},
        {"no known member",
         [](PackageImport &t) {
             return t.makeSigned(qx::bureau::zipMembers({{QStringLiteral("readme.txt"), "hello"}}), QStringLiteral("DS_A1000001_1.zip"));
         },
         QStringLiteral("8|spt无初始化文件")},
    };
}

TEST_F(PackageImport, RefusedPackagesLeaveBothDatabasesExactlyAsTheyWere) {
    // Once into a client without an invoice database, once into one that has the first batch.
    for (const bool existing : {false, true}) {
        if (existing) importFirst();
        for (const RefusedPackage &c : refusedPackages()) {
            SCOPED_TRACE(std::string(c.name) + (existing ? " (invoice database present)" : " (new client)"));
            const QStringList taxBefore = dumpDatabase(taxdb());
            const QStringList invBefore = existing ? dumpDatabase(inv()) : QStringList();
            const QString path = c.make(*this);
            EXPECT_EQ(import(path), Outcome::Refused);
            const QStringList e = errors();
            EXPECT_TRUE(std::any_of(e.begin(), e.end(), [&](const QString &x) { return x.startsWith(c.error); }))
                << e.join(QStringLiteral("; ")).toStdString();
            EXPECT_EQ(dumpDatabase(taxdb()), taxBefore);
            EXPECT_EQ(hasInvoiceDb(), existing);
            if (existing) {
                EXPECT_EQ(dumpDatabase(inv()), invBefore);
            }
            // Nothing was unpacked anywhere else, and the unpacked files are gone.
            EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/qx-absolute-member.txt")));
            EXPECT_FALSE(QFileInfo::exists(con->pipeline().extractRoot() + QStringLiteral("/escaped.txt")));
            EXPECT_FALSE(QFileInfo::exists(con->pipeline().extractRoot()));
        }
    }
}

// ---------------------------------------------------------------- outside text files within their bounds

// Every reader of the bureau's text files here (a declaration line file, the initialisation file,
// and the package import's early look at that file) reads in a child process of the test, so that
// what it costs is its own. A file of 16 MiB of line ends alone (16 million empty lines, LF or
// CR LF) is refused at the line past the bound, in little memory, naming the file; a file as long
// as its format allows, its lines filled with Chinese text up to the size bound, is read within
// little more memory than its lines.
TEST_F(PackageImport, OutsideTextFilesAreReadOrRefusedWithinTheirLineBound) {
    constexpr qint64 kMiB = 1024 * 1024;
    // The most lines both formats have (100,000), as full as the size bound lets them be: lines of
    // Chinese text after the head (item lines of a line file; lines of the initialisation file's
    // last section that hold no entry).
    auto mostLines = [](QByteArray head) {
        const QByteArray filler = "*" + qx::gbk::encode(QString(82, QChar(0x4E2D))) + "\r\n";
        for (qsizetype n = head.count('\n'); n < 100000; ++n) head += filler;
        return head;
    };
    const QByteArray init = mostLines(qx::bureau::InitFile{}.bytes(kTaxpayer));
    struct Reader {
        const char *name;
        std::function<QString(const QByteArray &)> place;  // puts the bytes where the reader looks; the path
        std::function<QString(const QString &)> read;       // what the reader answered, or its words
        QString refused;  // its words for a file of line ends alone
        QByteArray atBound;
        QString answer;  // what it answers for `atBound`
    };
    const QString lineFile = folder->file(QStringLiteral("HZNSFZJG20081.dat"));
    const QString initFile = folder->file(QStringLiteral("A1000001_csh.dat"));
    auto writeTo = [](const QString &path) {
        return [path](const QByteArray &bytes) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            return path;
        };
    };
    const Reader readers[] = {
        {"declaration line file", writeTo(lineFile),
         [](const QString &path) {
             THZNSFZJG data;
             data.SetFileName(path);
             return data.fnbGetDatalist() ? QString::number(data.DataList.size()) : data.ReadError;
         },
         QStringLiteral("文件“HZNSFZJG20081.dat”超过100000行，不是正确的文件，无法读取！"), mostLines("#H1\r\n"),
         QStringLiteral("100000")},
        {"initialisation file", writeTo(initFile),
         [this](const QString &path) {
             dialogs.clear();
             return trans.GetCSH_DATA(path) ? QStringLiteral("imported") : dialogs.messages().join(QLatin1Char('\n'));
         },
         QStringLiteral("文件“A1000001_csh.dat”超过100000行，不是正确的文件，不能导入！"), init,
         QStringLiteral("imported")},
        {"package holding the initialisation file",
         [this](const QByteArray &bytes) {
             return makeSigned(qx::bureau::zipMembers({{QStringLiteral("A1000001_csh.dat"), bytes}}),
                               QStringLiteral("DS_A1000001_1.zip"));
         },
         [this](const QString &path) {
             dialogs.clear();
             return import(path) == Outcome::DeclarationOnly ? QStringLiteral("imported")
                                                              : errors().join(QLatin1Char('\n'));
         },
         QStringLiteral("1|spt文件“A1000001_csh.dat”超过100000行，不是正确的文件，不能导入！"), init,
         QStringLiteral("imported")},
    };
    const QByteArray lineFeeds(16 * kMiB, '\n'), crlfs = QByteArray("\r\n").repeated(8 * kMiB);
    for (const Reader &r : readers) {
        ASSERT_LE(r.atBound.size(), 16 * kMiB) << r.name;
        const struct {
            const char *what;
            const QByteArray &bytes;
            bool refused;
        } cases[] = {{"16 MiB of LF", lineFeeds, true}, {"16 MiB of CR LF", crlfs, true}, {"the most lines", r.atBound, false}};
        for (const auto &[what, bytes, refused] : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + what);
            const QString path = r.place(bytes);
            const qx::testing::ChildRun run = qx::testing::runInChild([&] { return r.read(path); });
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.answer, refused ? r.refused : r.answer);
            // Refused: little beyond nothing; read: the lines themselves and little beyond them.
            // (How long each takes is measured by the benchmark of outside text files.)
            EXPECT_GE(run.memoryGrowthKiB, 0);
            EXPECT_LT(run.memoryGrowthKiB * 1024, 64 * kMiB + (refused ? 0 : bytes.size()));
        }
    }
}

// A disk that cannot hold the unpacked files is named as such: the package is not called damaged.
TEST_F(PackageImport, AFullDiskWhileUnpackingIsNamedAndNotTakenForADamagedPackage) {
    const QString path = make(firstPackage());
    {
        qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("_FileList.xml"));
        EXPECT_EQ(import(path), Outcome::Refused);
    }
    EXPECT_TRUE(errors().contains(QStringLiteral("8|spt警告:解压初始化文件错误！\n原因：磁盘空间不足")))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasInvoiceDb());
}

// A full disk that refuses the import's own work folder is named too, and nothing is made
// outside the process's temporary folder.
TEST_F(PackageImport, AWorkFolderTheDiskRefusesIsNamedWithItsCause) {
    const QString path = make(firstPackage());
    {
        qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("/package-import"));
        EXPECT_EQ(import(path), Outcome::Refused);
        EXPECT_GE(full.hits(), 1);
    }
    EXPECT_TRUE(errors().contains(QStringLiteral("8|spt警告:解密初始化文件错误！\n原因：磁盘空间不足")))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasInvoiceDb());
}

// A package past its bound ([Exchange] MaxPackageBytes) is refused by its name before a byte of
// it is read (the signature check holds its text and its decoding whole), and said the way a
// package that cannot be decrypted is; the same package at its bound is imported. Line breaks pad
// the signed text to the size (they are no part of it).
TEST_F(PackageImport, APackagePastItsBoundIsRefusedByItsNameBeforeItIsRead) {
    constexpr qint64 kBound = 1024 * 1024;
    const qx::testing::ScopedSetting bound(QStringLiteral("Exchange"), QStringLiteral("MaxPackageBytes"), QString::number(kBound));
    const QString path = make(firstPackage());
    QByteArray signedText;
    ASSERT_TRUE(qx::readFile(path, kBound, signedText));
    const auto padTo = [&](qint64 size) {
        ASSERT_LE(signedText.size(), size);
        ASSERT_TRUE(qx::writeFileAtomic(path, signedText + QByteArray(size - signedText.size(), '\n')));
    };
    padTo(kBound + 1);
    {
        const qx::testing::FileFault steps(qx::FileStep::Read, 0, QFileInfo(path).fileName());  // counts, fails none
        EXPECT_EQ(import(path), Outcome::Refused);
        EXPECT_EQ(steps.hits(), 0);
    }
    EXPECT_TRUE(errors().contains(QStringLiteral("8|spt警告:解密初始化文件错误！\n原因：文件“%1”超过1MB，不能导入！")
                                      .arg(QFileInfo(path).fileName())))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasInvoiceDb());
    padTo(kBound);
    EXPECT_EQ(import(path), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
}

// The bound's setting is said as it was applied: a bound below a megabyte in bytes or kilobytes,
// never rounded to nothing; a value that is no bound (not a number, none, past what the cipher
// library reads whole) refuses every package by the setting's name and value, never replaced by
// another bound in silence.
TEST_F(PackageImport, ThePackageBoundIsSaidAsAppliedAndASettingThatIsNoBoundRefusesByItsName) {
    const QString path = make(firstPackage());
    const QString name = QFileInfo(path).fileName();
    const auto noBound = [](const char *value) {
        return QStringLiteral("QxClient.ini [Exchange] MaxPackageBytes的值“%1”不是1字节至256MB之间的大小")
            .arg(QLatin1String(value));
    };
    const struct {
        const char *value;
        QString cause;
    } cases[] = {
        {"1000", QStringLiteral("文件“%1”超过1000字节，不能导入！").arg(name)},
        {"2048", QStringLiteral("文件“%1”超过2KB，不能导入！").arg(name)},
        {"32MB", noBound("32MB")},
        {"0", noBound("0")},
        {"-5", noBound("-5")},
        {"268435457", noBound("268435457")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const qx::testing::ScopedSetting bound(QStringLiteral("Exchange"), QStringLiteral("MaxPackageBytes"),
                                               QLatin1String(c.value));
        const qx::testing::FileFault steps(qx::FileStep::Read, 0, name);  // counts, fails none
        EXPECT_EQ(import(path), Outcome::Refused);
        EXPECT_EQ(steps.hits(), 0);
        EXPECT_TRUE(errors().contains(QStringLiteral("8|spt警告:解密初始化文件错误！\n原因：") + c.cause))
            << errors().join(QStringLiteral("; ")).toStdString();
    }
    // The largest bound there may be is one.
    const qx::testing::ScopedSetting most(QStringLiteral("Exchange"), QStringLiteral("MaxPackageBytes"),
                                          QString::number(qx::bounds::CipherInput));
    EXPECT_EQ(import(path), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    // A value of blanks is none: the default bound applies.
    const qx::testing::ScopedSetting blank(QStringLiteral("Exchange"), QStringLiteral("MaxPackageBytes"), QStringLiteral("   "));
    EXPECT_EQ(import(path), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
}

// The bureau's certificate is read within its bound before the signature check: one past it is
// refused on its size, said by its name and bound in the import's first step, and nothing is
// imported; at its bound the package imports.
// bound held: common/src/exchange/ExchangePackaging.cpp:certificateTooLargeText
TEST_F(PackageImport, ACertificatePastItsBoundIsRefusedByItsNameInTheFirstStep) {
    const QString path = make(firstPackage());
    const QString cer = folder->file(QStringLiteral("client.cer"));
    ASSERT_TRUE(QFile::resize(cer, qx::testing::kCertificateBound + 1));
    EXPECT_EQ(import(path), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("8|spt警告:解密初始化文件错误！\n原因：文件“client.cer”超过1MB，无法读取！")))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasInvoiceDb());
    ASSERT_TRUE(QFile::resize(cer, qx::testing::kCertificateBound));
    EXPECT_EQ(import(path), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
}

// Each signature check of a pipeline answers for its own package: a refusal on a size said by an
// earlier check (the package's, its cause left behind) neither refuses the next package nor is
// taken for the certificate's when the certificate then cannot be opened for another reason.
TEST_F(PackageImport, EachSignatureCheckAnswersForItsOwnPackageOnly) {
    const QString path = make(firstPackage());
    const QString name = QFileInfo(path).fileName();
    const QString cer = folder->file(QStringLiteral("client.cer"));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString target = work.filePath(QStringLiteral("tmp"));
    TInvoice_DataInit_Ent p(nullptr, nullptr, nullptr);
    {
        const qx::testing::ScopedSetting bound(QStringLiteral("Exchange"), QStringLiteral("MaxPackageBytes"), QStringLiteral("1024"));
        EXPECT_EQ(p.DecodePakage(path, target), 0);
        EXPECT_EQ(p.decodeRefusal(), QStringLiteral("文件“%1”超过1KB，不能导入！").arg(name));
    }
    // The certificate is not there: refused, and no size is said.
    ASSERT_TRUE(QFile::rename(cer, cer + QStringLiteral(".away")));
    EXPECT_EQ(p.DecodePakage(path, target), 0);
    EXPECT_EQ(p.decodeRefusal(), QString());
    ASSERT_TRUE(QFile::rename(cer + QStringLiteral(".away"), cer));
    EXPECT_EQ(p.DecodePakage(path, target), 1);
    EXPECT_EQ(p.decodeRefusal(), QString());
    EXPECT_TRUE(QFileInfo(target).isFile());
}

TEST_F(PackageImport, AStatementThatFailsRollsTheInvoicePartBack) {
    // The client's database lacks a table the package writes.
    ASSERT_TRUE(copyMadeInvoiceDb(emptyInvoiceDbPath(), invoiceDbPath()));
    ASSERT_TRUE(TInvoiceCommonClass::PointInvoiceDb(kTaxpayer));
    {
        qx::db::Query q(inv(), QStringLiteral("drop table ZN_ITEMTYPE"));
        q.exec();
    }
    const QVariant counters = scalar(inv(), QStringLiteral("select group_concat(CST_NAME||'='||CST_VALUE) from CN_SYSPARAM"));
    EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral(
        "8|spt数据库导入过程中发生异常！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）")))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("delete from ZN_ITEMTYPE"));  // the failing statement is shown
    for (int row : {2, 3, 4, 7}) EXPECT_EQ(rowState(row), TImpResultRows::Failed) << row;
    EXPECT_EQ(rowState(1), TImpResultRows::Imported);  // the declaration side stays imported
    for (const QString &t : {QStringLiteral("CN_LOCKINVOICE"), QStringLiteral("CN_SELLLIST"), QStringLiteral("CN_STOREBOOK"),
                            QStringLiteral("CN_CONFIRMLIST"), QStringLiteral("ZN_TRADETYPE")})
        EXPECT_EQ(count(inv(), t), 0) << t.toStdString();
    // The keys drawn while the statements were built went back with them.
    EXPECT_EQ(scalar(inv(), QStringLiteral("select group_concat(CST_NAME||'='||CST_VALUE) from CN_SYSPARAM")), counters);
    EXPECT_TRUE(hasInvoiceDb());  // it was there before the import
}

TEST_F(PackageImport, AChecksRefusalAfterTheDatabaseWasMadeRemovesItAgain) {
    writeVersion(QStringLiteral("4101"));
    EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("4|spt您发票领购信息版本号与客户端版本号不一致，不能导入！")));
    EXPECT_FALSE(hasInvoiceDb());
    EXPECT_FALSE(dm->invoicePointed());
    // The declaration initialisation, committed on its own, stays.
    EXPECT_EQ(count(taxdb(), QStringLiteral("R_TAXPAYER where RTP_ID='A1000001'")), 1);
}

// A version file that holds no version is said with its name and why, not taken for a version
// the package's differs from; the invoice side stays as without the check's refusal.
TEST_F(PackageImport, AVersionFileHoldingNoVersionIsSaidWithItsName) {
    writeVersion(QString());  // "value=" and nothing after it
    EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("4|spt版本文件【CurrentVersion.ini】不能读取！\n原因：文件内容已损坏")))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(hasInvoiceDb());
    EXPECT_FALSE(dm->invoicePointed());
}

// The same refusal with the made database's setting aside refused: the import says the database
// it could not remove, with its path and the cause. The database was made beside the taxpayer's
// place and never took his name, so he is still without one; the next import makes its own over
// it, and with only the set-aside copy's removal refused, nothing more is said.
TEST_F(PackageImport, AMadeDatabaseTheUndoCannotRemoveIsSaid) {
    writeVersion(QStringLiteral("4101"));
    const QString made = folder->file(QStringLiteral("DB/.Tax_Invoice_A1000001.db.staged"));
    const QString notRemoved =
        QStringLiteral("8|spt导入失败，新建的发票数据库【") + made + QStringLiteral("】未能删除，请删除后再导入！\n原因：没有写入权限");
    {
        const qx::testing::FileFault fault(qx::FileStep::Rename, EACCES, QStringLiteral(".undone"), -1, 0);
        EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_TRUE(errors().contains(notRemoved)) << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_FALSE(hasInvoiceDb());
    {
        const qx::testing::FileFault fault(qx::FileStep::Rename, EACCES, QStringLiteral(".undone"), -1, 1);
        EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_FALSE(errors().join(QLatin1Char('\n')).contains(QStringLiteral("未能删除")))
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(errors().contains(QStringLiteral("4|spt您发票领购信息版本号与客户端版本号不一致，不能导入！")));
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_FALSE(hasInvoiceDb());
}

// The invoice part committed, the database it made cannot take the taxpayer's name: refused (the
// rename fails), or renamed but its folder not synced (it may not outlast a power cut). The import
// says so with the cause and takes the database away wherever it stands: the taxpayer is left
// without one, as before the import, and the connection points where it pointed.
TEST_F(PackageImport, AMadeDatabaseThatCannotTakeItsPlaceIsTakenAway) {
    const struct {
        const char *name;
        qx::FileStep step;
        int error;
        const char *cause;
    } cases[] = {
        {"rename refused", qx::FileStep::Rename, EACCES, "没有写入权限"},
        {"folder not synced", qx::FileStep::Sync, EIO, "磁盘读写错误"},
    };
    const QString made = folder->file(QStringLiteral("DB/.Tax_Invoice_A1000001.db.staged"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int hits = 0;
        bool renamed = false;
        // Only the rename that puts the database under the taxpayer's name fails, or the sync of
        // its folder right after it.
        const struct Unhook {
            ~Unhook() { qx::setFileFaultHook({}); }
        } unhook;
        qx::setFileFaultHook([&](qx::FileStep step, const QString &path) {
            const bool toTaxpayer = step == qx::FileStep::Rename && path.endsWith(QStringLiteral("/DB/Tax_Invoice_A1000001.db"));
            const bool itsFolder = step == qx::FileStep::Sync && renamed && path.endsWith(QStringLiteral("/DB/"));
            renamed = renamed || toTaxpayer;
            if ((c.step == qx::FileStep::Rename && toTaxpayer) || (c.step == qx::FileStep::Sync && itsFolder)) {
                renamed = false;
                ++hits;
                return c.error;
            }
            return 0;
        });
        EXPECT_EQ(import(make(firstPackage())), Outcome::Refused);
        EXPECT_EQ(hits, 1);
        EXPECT_TRUE(errors().contains(QStringLiteral("8|spt创建数据库失败！\n原因：") + QString::fromUtf8(c.cause)))
            << errors().join(QStringLiteral("; ")).toStdString();
        EXPECT_FALSE(hasInvoiceDb());
        EXPECT_FALSE(QFileInfo::exists(made));
        EXPECT_FALSE(dm->invoicePointed());
    }
}

// A made database a run could not take away is no taxpayer's database: opened as his, it is
// refused with what to do; the next import takes it away and makes the database afresh.
TEST_F(PackageImport, AMarkedDatabaseLeftUnderTheTaxpayersNameIsNeverTakenAsHis) {
    // A copy of the empty database under the taxpayer's name, still marked: what a run that made
    // it and could not take it away leaves.
    ASSERT_TRUE(QFile::copy(emptyInvoiceDbPath(), invoiceDbPath()));
    ASSERT_TRUE(hasInvoiceDb());
    ASSERT_TRUE(TInvoiceCommonClass::PointInvoiceDb(kTaxpayer));
    try {
        (void)dm->AC_Sys_Invoice();
        ADD_FAILURE() << "the left database opened as the taxpayer's";
    } catch (const qx::db::Error &e) {
        EXPECT_EQ(qx::db::withCause(QStringLiteral("用户信息读取失败，不能登录！"), e),
                  QStringLiteral("用户信息读取失败，不能登录！\n发票数据库%1是一次未完成的导入或同步留下的，不是该纳税人的数据。\n"
                                 "请退出程序，删除该文件后重新导入地税局下发文件或重新同步。")
                      .arg(QDir::toNativeSeparators(invoiceDbPath())));
    }
    EXPECT_TRUE(hasInvoiceDb());  // refused, not touched

    dialogs.clear();
    ASSERT_EQ(import(make(firstPackage())), Outcome::Committed) << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(QFile::exists(invoiceDbPath() + QStringLiteral(".undone")));
    ASSERT_TRUE(TInvoiceCommonClass::PointInvoiceDb(kTaxpayer));
    EXPECT_EQ(count(inv(), QStringLiteral("CN_LOCKINVOICE")), 1);
}

TEST_F(PackageImport, APackageWithOnlyTheInitialisationFileLeavesTheInvoiceSideAlone) {
    PackageDescription d;
    d.taxpayer = kTaxpayer;
    d.init = qx::bureau::InitFile{};
    d.fileList = false;
    EXPECT_EQ(import(make(d)), Outcome::DeclarationOnly);
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(rowState(1), TImpResultRows::Imported);
    EXPECT_EQ(con->result()->rows().size(), 1u);
    EXPECT_FALSE(hasInvoiceDb());
    EXPECT_EQ(count(taxdb(), QStringLiteral("R_TAXPAYER where RTP_ID='A1000001'")), 1);
}

// A table the initialisation writes into that is gone from the main database: the step's words
// with the database's own words and code for a cause, and nothing of the taxpayer written.
TEST_F(PackageImport, AnInitialisationWhoseTableIsGoneSaysTheDatabasesWords) {
    PackageDescription d;
    d.taxpayer = kTaxpayer;
    d.init = qx::bureau::InitFile{};
    d.fileList = false;
    taxdb().execScript(QStringLiteral("drop table T_ESALE"));
    EXPECT_EQ(import(make(d)), Outcome::Refused);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("8|spt客户端申报初始化失败！\n原因：数据库操作失败（错误代码 1：SQL logic "
                                                   "error or missing database）")});
    EXPECT_EQ(count(taxdb(), QStringLiteral("R_TAXPAYER where RTP_ID='A1000001'")), 0);
}

// An initialisation file the import refuses: the step's words, and which refusal it was.
TEST_F(PackageImport, ARefusedInitialisationFileNamesItsRefusal) {
    PackageDescription d;
    d.taxpayer = kTaxpayer;
    qx::bureau::InitFile init;
    init.stampBlocks = {QStringLiteral("[YHSHZSBXX]=two")};
    d.init = init;
    d.fileList = false;
    EXPECT_EQ(import(make(d)), Outcome::Refused);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("8|spt客户端申报初始化失败！\n原因：初始化文件中的条目数不是数字")});
    EXPECT_EQ(count(taxdb(), QStringLiteral("R_TAXPAYER where RTP_ID='A1000001'")), 0);
}

// ---------------------------------------------------------------- pieces

TEST(ImportPieces, ErrorListGroupsItsTexts) {
    TErrorInfo e;
    e.AddError(QStringLiteral("3|spt导入文件批次不符！"));
    e.AddError(QStringLiteral("无初始化文件"));
    e.AddError(QStringLiteral("3|spt本次解锁批次不存在！"));
    e.AddError(QStringLiteral("9|spt不属于任何组"));
    EXPECT_EQ(e.errors(), QStringList({QStringLiteral("3|spt导入文件批次不符！"), QStringLiteral("8|spt无初始化文件"),
                                       QStringLiteral("3|spt本次解锁批次不存在！"), QStringLiteral("9|spt不属于任何组")}));
    QTreeWidget view;
    e.ShowError(&view);
    ASSERT_EQ(view.topLevelItemCount(), 1);
    QTreeWidgetItem *root = view.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("错误信息"));
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);  // group 9 is left out
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("解锁文件信息"));
    EXPECT_EQ(root->child(0)->childCount(), 2);
    EXPECT_EQ(root->child(0)->child(1)->text(0), QStringLiteral("本次解锁批次不存在！"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("其他错误"));
}

TEST(ImportPieces, ProgressPercentageStaysBetweenStartAndEnd) {
    TCrossState c;
    c.step(1);
    EXPECT_EQ(c.position(), 0);  // nothing before start
    EXPECT_FALSE(c.visible());
    c.start(3);
    EXPECT_TRUE(c.visible());
    c.step(1);
    EXPECT_EQ(c.percentText(), QStringLiteral("33"));
    c.step(1);
    EXPECT_EQ(c.percentText(), QStringLiteral("67"));
    c.step(5);
    EXPECT_EQ(c.position(), 3);
    EXPECT_EQ(c.percentText(), QStringLiteral("100"));
    c.end();
    EXPECT_FALSE(c.visible());
    EXPECT_EQ(c.percentText(), QStringLiteral("0"));
    c.start(0);
    c.step(1);
    EXPECT_EQ(c.percentText(), QStringLiteral("0"));
}

TEST(ImportPieces, ResultRowsKeepRowOneWhenAllAreSet) {
    TImpResultRows r;
    r.AddState(1, TImpResultRows::Imported, QStringLiteral("申报初始化文件"));
    r.AddState(4, TImpResultRows::Failed, QStringLiteral("发票号段信息"));
    r.SetState(9, TImpResultRows::Imported);  // never added: nothing
    r.SetAllStateErr();
    EXPECT_EQ(r.stateOf(1), TImpResultRows::Imported);
    EXPECT_EQ(r.stateOf(4), TImpResultRows::Failed);
    r.SetAllStateWarning();
    EXPECT_EQ(r.stateOf(4), TImpResultRows::NoData);
    EXPECT_EQ(r.rows().size(), 2u);
}

TEST_F(PackageFixture, PausesAreSettingsWithTheirDefaults) {
    qx::Settings::clearOverrides();
    EXPECT_EQ(ImportPauses::statementMs(), 10);
    EXPECT_EQ(ImportPauses::returnedInvoiceMs(), 20);
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("3"));
    EXPECT_EQ(ImportPauses::statementMs(), 3);
}

TEST_F(PackageFixture, UnpackingRefusesMembersOutsideTheFolderAndAlwaysDropsTheArchive) {
    TInvoice_DataInit_Ent p(nullptr, nullptr, nullptr);
    QTemporaryDir work;
    const QString zip = work.filePath(QStringLiteral("a.zip"));
    auto writeZip = [&](std::vector<qx::bureau::Member> members) {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(qx::bureau::zipMembers(members));
    };
    writeZip({{QStringLiteral("A.XML"), "1"}, {QStringLiteral("sub/b.xml"), "2"}, {QStringLiteral("c.dat"), "3"}});
    const QString out = work.filePath(QStringLiteral("out/A1000001"));
    EXPECT_EQ(p.ExtratPakage(zip, out), 1);
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_EQ(TInvoice_DataInit_Ent::GetFileCount(out, QStringLiteral("*.XML")), 2);
    EXPECT_EQ(TInvoice_DataInit_Ent::GetFileCount(out, QStringLiteral("*.*")), 3);

    writeZip({{QStringLiteral("ok.xml"), "1"}, {QStringLiteral("sub/../../x.xml"), "2"}});
    const QString out2 = work.filePath(QStringLiteral("out2/A1000001"));
    EXPECT_EQ(p.ExtratPakage(zip, out2), 0);
    EXPECT_FALSE(QFileInfo::exists(zip));
    EXPECT_FALSE(QFileInfo::exists(out2 + QStringLiteral("/ok.xml")));  // nothing is written from such an archive
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("out2/x.xml"))));

    EXPECT_EQ(p.ExtratPakage(zip, out2), -1);

    // The exchange's unpack limits bound the package too: members and bytes.
    qx::Settings::setOverride(QStringLiteral("Exchange"), QStringLiteral("MaxUnpackedEntries"), QStringLiteral("2"));
    writeZip({{QStringLiteral("A.XML"), "1"}, {QStringLiteral("B.XML"), "2"}, {QStringLiteral("C.XML"), "3"}});
    const QString out3 = work.filePath(QStringLiteral("out3/A1000001"));
    EXPECT_EQ(p.ExtratPakage(zip, out3), 0);
    EXPECT_FALSE(QFileInfo::exists(out3 + QStringLiteral("/C.XML")));
    qx::Settings::setOverride(QStringLiteral("Exchange"), QStringLiteral("MaxUnpackedEntries"), QStringLiteral("1000"));
    qx::Settings::setOverride(QStringLiteral("Exchange"), QStringLiteral("MaxUnpackedBytes"), QStringLiteral("1000"));
    writeZip({{QStringLiteral("A.XML"), QByteArray(4000, '\0')}});
    EXPECT_EQ(p.ExtratPakage(zip, out3), 0);
    EXPECT_LT(QFileInfo(out3 + QStringLiteral("/A.XML")).size(), 1001);
    qx::Settings::setOverride(QStringLiteral("Exchange"), QStringLiteral("MaxUnpackedBytes"), QString());
    EXPECT_TRUE(TInvoice_DataInit_Ent::DelDirectory(work.filePath(QStringLiteral("out"))));
    EXPECT_FALSE(QFileInfo::exists(out));
}

}  // namespace

// ---------------------------------------------------------------- the program's version

// The version the build keeps in one place is what both program folders carry and what the
// sample package is made with: a fresh installation (the built program folder's version and
// certificates) imports that package, and refuses a package the bureau made for another version.
class BuiltProgramVersion : public PackageFixture {
protected:
    BuiltProgramVersion() : PackageFixture(qx::testing::ClientSetup()) {}
    void SetUp() override {
        PackageFixture::SetUp();
        for (const char *name : {"client.cer", "server.pfx"})
            ASSERT_TRUE(QFile::copy(qx::testing::distDir() + QLatin1Char('/') + QLatin1String(name),
                                    folder->file(QLatin1String(name))));
        installBuiltVersion();
    }
    // The bureau whose key the build made beside the program folder (what signed the sample).
    static qx::certgen::Bureau builtBureau() {
        const QString dir = qx::testing::distDir() + QStringLiteral("/../bureau/");
        return qx::certgen::Bureau::fromFiles(dir + QStringLiteral("bureau.key"), dir + QStringLiteral("bureau.pem"));
    }
};

TEST_F(BuiltProgramVersion, BothProgramFoldersCarryItAndTheSamplePackageImportsWithIt) {
    const QString version = programVersion();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{4}$")).match(version).hasMatch()) << version.toStdString();
    for (const QString &dir : {qx::testing::distDir(), qx::testing::distDir() + QStringLiteral("/../dist-second")}) {
        qx::IniFile ini;
        ASSERT_TRUE(ini.loadFile(dir + QStringLiteral("/CurrentVersion.ini"), qx::bounds::VersionFile)) << dir.toStdString();
        EXPECT_EQ(ini.value(QStringLiteral("CurrentVersion"), QStringLiteral("value")), version) << dir.toStdString();
    }

    const QString other = version.startsWith(QLatin1Char('4')) ? QStringLiteral("5101") : QStringLiteral("4101");
    const PackageDescription foreign =
        qx::bureau::sampleDescription(QStringLiteral("Z0000001"), other, QDateTime::currentDateTime());
    EXPECT_EQ(import(qx::bureau::writePackage(foreign, builtBureau(), packages.path())), Outcome::Refused);
    EXPECT_TRUE(errors().contains(QStringLiteral("4|spt您发票领购信息版本号与客户端版本号不一致，不能导入！")))
        << errors().join(QStringLiteral("; ")).toStdString();

    EXPECT_EQ(import(qx::testing::distDir() + QStringLiteral("/samples/DS_Z0000001_sample.zip")), Outcome::Committed)
        << errors().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder->file(QStringLiteral("DB/Tax_Invoice_Z0000001.db"))));
}
