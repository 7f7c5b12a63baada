// The bureau's package imported through the import window, and the taxpayer's initialisation data
// deleted from the login window, walked statement by statement: every statement of a clean run
// failed in turn (a write as on a full disk, a read as on a database another program holds
// locked). Each run ends with everything landed as in the clean run and success said, or with
// nothing changed and the failure said with its cause.
#include "MainFixture.h"
#include "test_package_batches.h"

#include "qx/Settings.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/main/ImpResult.h"
#include "qx/main/Retrieve.h"
#include "qx/testing/WriteWalk.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace qx::main;

namespace import_walk {

// The operations found in the sources that these walks go through.
QStringList driven() {
    return {QStringLiteral("TInitFileImport::GetCSH_DATA"), QStringLiteral("TInvoice_DataInit_Ent::InvoiceAccountIn"),
            QStringLiteral("drawKeys"), QStringLiteral("TInitFileImport::DelCSH_DATA"), QStringLiteral("TfrmMain::RzBitBtn4Click")};
}

namespace {

const QString Q = package_batches::kTaxpayer;

// What the operator reads of the result window, said through the dialogs so that the walk hears
// it: the rows (state 0 imported, 2 failed, 4 no data) of the part walked, and the errors listed
// when that part failed. The declaration part is its first row; the invoice part the others,
// said in one message with the errors on the lines below.
void sayResult(Tfm_ImpResult &r, bool declarationPart) {
    QStringList rows, errors;
    bool failed = false;
    for (const auto &w : r.rowWidgets()) {
        if ((w.key == 1) != declarationPart) continue;
        const int state = w.glyph->property("state").toInt();
        failed = failed || state == 2;
        rows << QStringLiteral("%1:%2").arg(w.caption->text()).arg(state);
    }
    for (QTreeWidgetItemIterator it(r.TVError, QTreeWidgetItemIterator::NoChildren); *it; ++it) errors << (*it)->text(0);
    if (!failed) errors.clear();
    qx::ui::dialogs().showMessage((QStringList{rows.join(QLatin1Char(' '))} + errors).join(QLatin1Char('\n')));
}

class ImportWriteWalk : public MainFixture {
protected:
    ImportWriteWalk()
        : MainFixture(qx::testing::ClientSetup().withCertificates().withVersion(QStringLiteral("3309"))) {}

    void SetUp() override {
        MainFixture::SetUp();
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
        ASSERT_TRUE(packages.isValid());
    }

    QString make(const qx::bureau::PackageDescription &d) { return qx::bureau::writePackage(d, bureau(), packages.path()); }

    // The first package imported as the operator does, cleanly.
    void importFirst() {
        TFrmRetrieve window;
        window.showResult = [](Tfm_ImpResult &) {};
        dialogs.queueFile(make(package_batches::first()));
        window.btnImportClick();
        ASSERT_TRUE(window.lastErrors().isEmpty()) << window.lastErrors().join(QStringLiteral("; ")).toStdString();
        ASSERT_TRUE(QFileInfo::exists(invoiceDb()));
    }
    QString invoiceDb() const { return qx::common::invoiceDbPath(qx::common::invoiceDbFileName(Q)); }
    void pointAtTheTaxpayer() { dm->AC_Sys_InvoiceBeforeConnect(qx::common::invoiceDbFileName(Q)); }
    void walkTheParts(const char *name, const QString &package, const std::function<void()> &reopen,
                      const std::function<QStringList()> &invoiceContent, size_t slice, size_t slices);

    QTemporaryDir packages;
};

// The one step of the import brings two things, each in a transaction of its own and with a row
// of its own in the result window: the declaration initialisation into the main database, and
// the invoice data with its ranges booked into stock into the taxpayer's invoice database. Each
// is walked on its own database against its own row. `invoiceContent` reads the invoice
// database; `reopen` points the data module where the import found it.
void ImportWriteWalk::walkTheParts(const char *name, const QString &package, const std::function<void()> &reopen,
                                   const std::function<QStringList()> &invoiceContent, size_t slice, size_t slices) {
    std::unique_ptr<TFrmRetrieve> window;
    bool declarationPart = true;
    const std::function<std::function<void()>()> opened = [&]() -> std::function<void()> {
        window = std::make_unique<TFrmRetrieve>();
        window->showResult = [&declarationPart](Tfm_ImpResult &r) { sayResult(r, declarationPart); };
        return [&window, package] {
            auto *said = dynamic_cast<qx::ui::ScriptedDialogs *>(&qx::ui::dialogs());
            ASSERT_NE(said, nullptr);
            said->queueFile(package);
            window->btnImportClick();
        };
    };
    const struct {
        const char *part;
        bool declaration;
        const char *rows;  // the rows that say the part landed
        std::function<QStringList()> content;
    } parts[] = {
        {"DeclarationPart", true, "申报初始化文件:0", [this] { return walk::contentOf(dm->AC_CON()); }},
        {"InvoicePart", false, "发票核定信息:0 解锁文件信息:0 发票号段信息:0 字典表信息:0", invoiceContent},
    };
    // Both parts start from the databases as the import found them.
    walk::KeptFiles found({qx::common::taxdbPath(), invoiceDb()}, [this] { dm->closeAll(); }, reopen);
    found.keep();
    for (const auto &part : parts) {
        found.putBack();
        const std::string id = std::string(name) + part.part;
        SCOPED_TRACE(id);
        declarationPart = part.declaration;
        // The invoice database's file is the invoice part's: made for a new taxpayer, it goes
        // again when that part fails.
        const QString invoiceFile = QStringLiteral("file|") + invoiceDb();
        walk::Operation op{QString::fromUtf8(part.rows), opened, {}};
        op.slice = slice;
        op.slices = slices;
        walk::walkOver(id.c_str(), op, {qx::common::taxdbPath(), invoiceDb()}, [this] { dm->closeAll(); }, reopen, part.content,
                       &dm->AC_CON(), [&](QStringList lines) {
                           if (part.declaration) lines.removeAll(invoiceFile);
                           return lines;
                       });
    }
}

// The package walks are long: each is shared out over several tests, each failing every so-many-th
// statement of both parts.
class ImportWriteWalkSlice : public ImportWriteWalk, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kSlices = 2;
};

// The first package of a new taxpayer: his invoice database is made from the empty one.
TEST_P(ImportWriteWalkSlice, TheFirstPackage) {
    setNow(QDateTime(QDate(2012, 5, 2), QTime(9, 0)));
    const QString before = dm->invoiceFileName();
    walkTheParts("PackageImportFirst", make(package_batches::first()),
                 [this, before] {
                     if (!before.isEmpty()) dm->AC_Sys_InvoiceBeforeConnect(before);
                 },
                 [this] {
                     // Read on a connection of its own: the data module points where the import left it.
                     if (!QFileInfo::exists(invoiceDb())) return QStringList();
                     qx::db::Connection own;
                     own.open(invoiceDb(), qx::testing::TempProgramFolder::invoiceKey());
                     return walk::contentOf(own);
                 },
                 GetParam(), kSlices);
}

// The next month's package over the taxpayer's data (the operator agrees to replace his
// declaration initialisation).
TEST_P(ImportWriteWalkSlice, TheNextPackage) {
    importFirst();
    qx::common::TInvoiceCommonClass::updateUnlockDate(dm->AC_Sys_Invoice());
    setNow(QDateTime(QDate(2012, 6, 2), QTime(9, 0)));
    walkTheParts("PackageImportNext", make(package_batches::next()), [this] { pointAtTheTaxpayer(); },
                 [this] { return walk::contentOf(dm->AC_Sys_Invoice()); }, GetParam(), kSlices);
}

INSTANTIATE_TEST_SUITE_P(Slices, ImportWriteWalkSlice, ::testing::Range(size_t(0), ImportWriteWalkSlice::kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return walk::sliceName("", info.param, ImportWriteWalkSlice::kSlices).substr(1);
                         });

// ---------------------------------------------------------------- a power cut at any file call

// The import of a package with the power going at each of its file calls. Its two parts commit one
// after the other: the declaration initialisation into the main database, then the invoice data
// into the taxpayer's invoice database (made from the empty one for a new taxpayer). The folder,
// as the disk holds it and opened again, holds one of three states:
// - nothing imported;
// - the whole import;
// - the declaration initialisation in, the invoice database as the import found it (for a new
//   taxpayer: none). It is the state the import leaves when its invoice part fails, said in its
//   result window; importing the same package again brings the invoice part (the declaration
//   initialisation is replaced by the same). A database made for the taxpayer but not filled is
//   none of these: the login would take him for one with invoice data and read no operator.
// The result window ("导入成功" on every row) is shown only over the whole import.
class ImportPowerCut : public ImportWriteWalk, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kSlices = 2;

protected:
    // The main database's rows, then the invoice database's, each line marked with its database;
    // no invoice database is no line of it.
    QStringList content() {
        QStringList lines;
        for (const QString &l : walk::contentOf(dm->AC_CON())) lines << QStringLiteral("main|") + l;
        if (QFileInfo::exists(invoiceDb())) {
            qx::db::Connection own;
            own.open(invoiceDb(), qx::testing::TempProgramFolder::invoiceKey());
            for (const QString &l : walk::contentOf(own)) lines << QStringLiteral("invoice|") + l;
        }
        return lines;
    }
    static QStringList ofDatabase(const QStringList &lines, const QString &db) {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(db + QLatin1Char('|'))) out << l;
        return out;
    }
    void cutEverywhere(const QString &package, const std::function<void()> &reopen) {
        std::unique_ptr<TFrmRetrieve> window;
        walk::Operation op{QStringLiteral("申报初始化文件:0 发票核定信息:0 解锁文件信息:0 发票号段信息:0 字典表信息:0"),
                           [&]() -> std::function<void()> {
                               window = std::make_unique<TFrmRetrieve>();
                               window->showResult = [](Tfm_ImpResult &r) {
                                   QStringList rows;
                                   for (const auto &w : r.rowWidgets())
                                       rows << QStringLiteral("%1:%2").arg(w.caption->text()).arg(w.glyph->property("state").toInt());
                                   qx::ui::dialogs().showMessage(rows.join(QLatin1Char(' ')));
                               };
                               return [&window, package, this] {
                                   dialogs.queueFile(package);
                                   window->btnImportClick();
                               };
                           },
                           {}};
        op.slice = GetParam();
        op.slices = kSlices;
        walk::CutOptions options;
        options.midway = [](const QStringList &before, const QStringList &after) {
            return ofDatabase(after, QStringLiteral("main")) + ofDatabase(before, QStringLiteral("invoice"));
        };
        const size_t looked = walk::powerCutOver(op, {QFileInfo(qx::common::taxdbPath()).absolutePath()},
                                                 [this] { dm->closeAll(); }, reopen, [this] { return content(); },
                                                 [](QStringList lines) { return lines; }, options);
        // The clean run imported the whole package and said so.
        EXPECT_TRUE(dialogs.messages().contains(op.success)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_GT(looked, 0U);
        RecordProperty("cutsLookedAt", int(looked));
    }
};

TEST_P(ImportPowerCut, TheFirstPackage) {
    setNow(QDateTime(QDate(2012, 5, 2), QTime(9, 0)));
    const QString before = dm->invoiceFileName();
    cutEverywhere(make(package_batches::first()), [this, before] {
        if (!before.isEmpty()) dm->AC_Sys_InvoiceBeforeConnect(before);
        dm->AC_CON();
    });
}

TEST_P(ImportPowerCut, TheNextPackage) {
    importFirst();
    qx::common::TInvoiceCommonClass::updateUnlockDate(dm->AC_Sys_Invoice());
    setNow(QDateTime(QDate(2012, 6, 2), QTime(9, 0)));
    cutEverywhere(make(package_batches::next()), [this] {
        pointAtTheTaxpayer();
        dm->AC_CON();
    });
}

INSTANTIATE_TEST_SUITE_P(Slices, ImportPowerCut, ::testing::Range(size_t(0), ImportPowerCut::kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return walk::sliceName("", info.param, ImportPowerCut::kSlices).substr(1);
                         });

// Deleting the taxpayer's initialisation data from the login window, as its administrator.
TEST_F(ImportWriteWalk, TheInitialisationDataDeleted) {
    importFirst();
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        newLoginWindow();
        chooseTaxpayer(Q);
        typeCredentials(QStringLiteral("admin"), QString());
        return [this] { login->RzBitBtn4Click(); };
    };
    walk::walkOver("InitialisationDataDelete", {QStringLiteral("初始化文件删除成功！"), opened, {}}, {qx::common::taxdbPath()},
                   [this] { dm->closeAll(); }, [] {}, [this] { return walk::contentOf(dm->AC_CON()); }, &dm->AC_CON());
}

}  // namespace

}  // namespace import_walk
