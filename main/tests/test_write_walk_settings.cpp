// The save of the system settings walked statement by statement: the taxpayer's row and shares in
// the main database and, for a taxpayer who issues invoices, the invoice settings in his invoice
// database. Each run with one statement failed ends with all stored and success said, or with
// nothing stored and the failure said with its cause.
#include "test_settings_fixture.h"

#include "qx/testing/WriteWalk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace settings_walk {

// The operations found in the sources that this walk goes through.
QStringList driven() {
    return {QStringLiteral("form TFrm_Mana"), QStringLiteral("TManaSheetPage::saveTaxpayerRow"),
            QStringLiteral("TManaSheetPage::saveInvoiceSettings"), QStringLiteral("TInvoiceCommonClass::SetSystemSetInfo"),
            QStringLiteral("TManaUpgradePage::RzBitBtn11Click"),
            // The handlers the walks drive: the form's, and its pages' they hand on to.
            QStringLiteral("TFrm_Mana::btnSaveClick"), QStringLiteral("TManaSheetPage::btnSaveClick"),
            QStringLiteral("TFrm_Mana::RzBitBtn5Click"), QStringLiteral("TManaUsersPage::RzBitBtn5Click"),
            QStringLiteral("TFrm_Mana::RzBitBtn7Click"), QStringLiteral("TManaUsersPage::RzBitBtn7Click"),
            QStringLiteral("TFrm_Mana::RzBitBtn9Click"), QStringLiteral("TManaUsersPage::RzBitBtn9Click"),
            QStringLiteral("TFrm_Mana::rzbtbtn1Click"), QStringLiteral("TManaBackupPage::rzbtbtn1Click"),
            QStringLiteral("TFrm_Mana::RzBitBtn12Click"), QStringLiteral("TManaBackupPage::RzBitBtn12Click"),
            QStringLiteral("TFrm_Mana::RzBitBtn11Click")};
}

class SettingsWriteWalk : public SettingsFormTest {
protected:
    void SetUp() override {
        SettingsFormTest::SetUp();
        makeInvoiceDb(QStringLiteral("T1"));
        invoiceCon.reset();  // the walk reads and puts back the files through the data module
        EXPECT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("T1")));
    }
    QTemporaryDir outside;
    // Both data modules let go of the main database (the settings' pages read it through the second).
    void closeAll() {
        dm->closeAll();
        mdb->closeAll();
    }
    QStringList content() { return walk::contentOf(dm->AC_CON()) + walk::contentOf(dm->AC_Sys_Invoice()); }
};

TEST_F(SettingsWriteWalk, TheSettingsSaveOfATaxpayerWhoIssuesInvoices) {
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        EXPECT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("T1")));
        auto &ctx = *qx::main::GTrans_Invoice;
        ctx.SetMoneyType(1);
        ctx.SetMax_Page(50);
        ctx.SetIfLockInvoiceMakeout_WBZL(0);
        qx::main::TFrm_Mana &f = open(true);
        sheet().SetCellDouble(5, 7, 0, 6000);
        sheet().SetCellString(5, 6, 1, QStringLiteral("否"));
        sheet().SetCellString(5, 7, 1, QStringLiteral("80"));
        sheet().SetCellString(5, 8, 1, QStringLiteral("是"));
        return [&f] { f.btnSaveClick(); };
    };
    walk::walkOver("SystemSettings",
                   {QStringLiteral("保存成功!"), opened, {}},
                   {qx::common::taxdbPath(), qx::common::invoiceDbPath(qx::common::invoiceDbFileName(QStringLiteral("T1")))},
                   [this] { dm->closeAll(); }, [] {}, [this] { return content(); }, &dm->AC_CON());
}

// The users page of the form: a user of the main database added, changed, cancelled and deleted,
// each walked statement by statement.
TEST_F(SettingsWriteWalk, TheUsersPage) {
    exec(dm->AC_CON(), QStringLiteral("insert into U_USERS (U_USERNAME,U_PASSWD,U_USERTYPE,U_USERSTATUS,RTP_ID) "
                                      "values ('li','','1','2','T1')"));
    using Form = qx::main::TFrm_Mana;
    const auto chooseTheUser = [](Form &f) {
        f.cbxRtpId->addItems({QStringLiteral("T1")});
        f.listUsers();
        f.DBGrid2->setCurrentCell(0, 1);
        f.DBGrid2CellClick();
    };
    const struct {
        const char *id;
        std::function<void(Form &)> fill;
        void (Form::*step)();
        const char *success;  // empty: the page says nothing when it landed
    } steps[] = {
        {"UserAdd",
         [](Form &f) {
             f.cbxRtpId->addItems({QStringLiteral("T1")});
             f.RzBitBtn4Click();
             f.edtUserName->setText(QStringLiteral("zhang"));
             f.cbxRtpId->setCurrentIndex(0);
         },
         &Form::RzBitBtn5Click, "添加成功！"},
        {"UserChange",
         [&](Form &f) {
             chooseTheUser(f);
             f.RzBitBtn8Click();
             f.edtUserName->setText(QStringLiteral("wang"));
         },
         &Form::RzBitBtn5Click, "修改成功！"},
        {"UserCancelled", chooseTheUser, &Form::RzBitBtn9Click, ""},
        {"UserDelete", chooseTheUser, &Form::RzBitBtn7Click, ""},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.id);
        const std::function<std::function<void()>()> opened = [this, &s]() -> std::function<void()> {
            Form &f = open();
            s.fill(f);
            return [&f, step = s.step] { (f.*step)(); };
        };
        walk::walkOver(s.id, {QString::fromUtf8(s.success), opened, {}}, {qx::common::taxdbPath()}, [this] { closeAll(); },
                       [] {}, [this] { return walk::contentOf(dm->AC_CON()); }, &mdb->AC_Sys());
    }
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The walk's own dialogs answer every question; the file or folder the operator chooses is
// queued on them as the step begins.
void choosing(const QString &path) {
    auto *said = dynamic_cast<qx::ui::ScriptedDialogs *>(&qx::ui::dialogs());
    ASSERT_NE(said, nullptr);
    said->queueFile(path);
}

// Choosing the backup folder and the restore folder, the first storing the settings' row and the
// second changing it.
TEST_F(SettingsWriteWalk, TheBackupFoldersChosen) {
    const QString chosen = outside.path() + QStringLiteral("/bak");
    for (const bool restoreFolder : {false, true}) {
        SCOPED_TRACE(restoreFolder ? "the restore folder" : "the backup folder");
        const std::function<std::function<void()>()> opened = [this, chosen, restoreFolder]() -> std::function<void()> {
            qx::main::TFrm_Mana &f = open();
            return [&f, chosen, restoreFolder] {
                choosing(chosen);
                restoreFolder ? f.rzbtbtn1Click() : f.RzBitBtn12Click();
            };
        };
        walk::walkOver(restoreFolder ? "RestoreFolder" : "BackupFolder", {QStringLiteral("备份路径设置完成！"), opened, {}},
                       {qx::common::taxdbPath()}, [this] { closeAll(); }, [] {}, [this] { return content(); },
                       &mdb->AC_Sys());
        // The restore folder is chosen where the backup folder's row is stored.
        exec(dm->AC_CON(), QStringLiteral("delete from BkupInfo"));
        exec(dm->AC_CON(), QStringLiteral("insert into BkupInfo (BackupPath) values (:P)"), {{QStringLiteral("P"), chosen}});
    }
}

// The local upgrade from a package whose repair statement changes a system parameter: the
// package runs once to unpack and once to install the new program in place of the one set aside.
TEST_F(SettingsWriteWalk, TheLocalUpgrade) {
    const QString package = outside.path() + QStringLiteral("/update.exe");
    writeFile(package, "package");
    writeFile(folder->file(QStringLiteral("QxClient")), "old program");
    const std::function<std::function<void()>()> opened = [this, package]() -> std::function<void()> {
        qx::main::TFrm_Mana &f = open();
        f.runPackage = [this](const QString &, const QString &dir, int) {
            if (dir != folder->path())
                writeFile(dir + QStringLiteral("/update.ini"),
                          "[NewVersion]\nver=1099\n[UpdateDataName]\nDNam=update C_SYSPARA set CST_VALUE='repaired' "
                          "where CST_NAME='LEVYPAGE'\n");
            else
                writeFile(dir + QStringLiteral("/QxClient"), "new program");
            return true;
        };
        return [&f, package] {
            choosing(package);
            f.RzBitBtn11Click();
        };
    };
    walk::walkOver("LocalUpgrade", {QStringLiteral("升级完成！当前版本(1.0)"), opened, {}},
                   {qx::common::taxdbPath(), folder->file(QStringLiteral("QxClient")),
                    folder->file(QStringLiteral("QxClient.ex_"))},
                   [this] { closeAll(); }, [] {}, [this] { return walk::contentOf(dm->AC_CON()); }, &mdb->AC_Sys());
}

}  // namespace settings_walk
