// The system settings' rows of the failure-cause table: the settings sheet's save (the taxpayer's
// row, and the invoice settings stored after it) and the declaration side's password change.
#include "failure_causes.h"

#include "../test_settings_fixture.h"

#include "qx/main/SysManaNav.h"

#include <QLineEdit>

namespace {

using causes::Case;

class SettingsCauses : public SettingsFormTest {
public:
    // Defined only to satisfy the gtest base; run() drives SetUp and TearDown itself when the row
    // runs.
    void TestBody() override {}
    void run() {
        SetUp();
        // An invoice database for T1 is made and selected first, so the save goes on to the
        // invoice settings after the taxpayer's row.
        makeInvoiceDb(QStringLiteral("T1"));
        EXPECT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("T1")));
        // Dialogs are cleared first, so each case compares only the messages of its own click.
        const auto save = [this] {
            dialogs.clear();
            form->btnSaveClick();
            return dialogs.messages();
        };
        // Run before each case: it reopens the sheet and types the same values, so the second case
        // starts from the same form as the first.
        const auto typed = [this] {
            open(true);
            sheet().SetCellDouble(5, 7, 0, 7000);
            sheet().SetCellString(5, 7, 1, QStringLiteral("80"));
        };
        const Case settings[] = {
            {QStringLiteral("settings save"), {QStringLiteral("保存失败!")}, false, typed, save},
            // The taxpayer's row is stored; the invoice settings after it are not.
            {QStringLiteral("invoice settings save"), {QStringLiteral("保存失败!")}, false, typed, save,
             QStringLiteral("CN_SYSTEMSETINFO")},
        };
        for (const Case &c : settings) causes::runCase(c);
        // Neither failed save may leave the typed 80 as MAX_PAGE.
        EXPECT_NE(invoiceSetting("MAX_PAGE"), QStringLiteral("80"));

        trans.SetUserID(QStringLiteral("admin"));
        // The stored password is set to Old1, so the old password typed below matches it.
        exec(dm->AC_CON(), QStringLiteral("update U_USERS set U_PASSWD='Old1' where RTP_ID='T1'"));
        qx::main::TFrm_XGMM password(nullptr, &trans);
        // The old password is right and the new one matches its confirmation, so the typed words
        // give the form no reason to refuse.
        causes::runCase({QStringLiteral("declaration password change"), {QStringLiteral("密码修改失败！")}, false, nullptr, [&] {
                             dialogs.clear();
                             password.edtOld->setText(QStringLiteral("Old1"));
                             password.edtNew->setText(QStringLiteral("New1"));
                             password.edtConfirm->setText(QStringLiteral("New1"));
                             password.btnOKClick();
                             return dialogs.messages();
                         }});
        // The refused change must leave Old1 in place.
        EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_PASSWD from U_USERS where RTP_ID='T1'")).toString(),
                  QStringLiteral("Old1"));
        TearDown();
    }
};

const causes::Register settingsRows{{"system settings", [] { SettingsCauses().run(); }}};

}  // namespace
