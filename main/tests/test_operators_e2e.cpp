// Operators from the administrator's hands to the operator's login: add, grant, log in with only
// the granted item, change the password, delete; and the declaration-side password of a program
// folder that stored it in the clear.
#include "MainFixture.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/InvoiceNav.h"
#include "qx/invoice/Operators.h"

#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTableWidget>

using namespace qx::main;
using qx::invoice::OperatorStore;

namespace {

// Two taxpayers: T3 gets an invoice database with a confirm-list row and a declaration password
// left empty; T4 gets a declaration folder whose password is stored in the clear.
const QString kInvoiceTaxpayer = QStringLiteral("T3");
const QString kDeclTaxpayer = QStringLiteral("T4");

// Each helper drives a form through the same handlers its buttons call, working on the session
// globals GTrans_Invoice, GUserRight and GTrans that the most recent logIn left behind, so the
// order of helper calls decides whose rights they see.
class OperatorFlow : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        addTaxpayer(kInvoiceTaxpayer, QStringLiteral("三号发票企业"), QString());
        // The row is inserted into the invoice database made for T3, bound by the taxpayer id, so
        // T3 can be logged into on the invoice side.
        exec(makeInvoiceDb(kInvoiceTaxpayer),
             QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID,RTP_NAME,RTP_IDENTIFYID,INVOICE_DOT,INVOICE_LIMMIT,CCLS_SUMTOTAL) "
                            "values (:R,'三号发票企业','330100000000003','0001','2012-05-31',10000)"),
             {{QStringLiteral("R"), kInvoiceTaxpayer}});
        // A folder from before hashing: the declaration-side password is stored in the clear.
        addTaxpayer(kDeclTaxpayer, QStringLiteral("四号申报企业"), QStringLiteral("Old1"));
    }
    // A fresh login window each call, so a second logIn replaces the session of the first; the
    // result is the window's own loggedIn after its handler runs.
    bool logIn(const QString &taxpayer, const QString &user, const QString &password) {
        newLoginWindow();
        chooseTaxpayer(taxpayer);
        typeCredentials(user, password);
        login->RzBitBtn1Click();
        return login->loggedIn();
    }
    // The menu codes the invoice panel enables for the logged-in operator.
    QStringList offered() {
        // The panel is built from the current globals; SetUserRight enables the entries of
        // RightMap, and the codes returned are its keys whose widgets ended up enabled, in the
        // map's key order.
        TFrm_InvoiceNav panel(nullptr, GTrans_Invoice, GUserRight, GTrans);
        panel.SetUserRight();
        QStringList codes;
        for (auto it = panel.RightMap.cbegin(); it != panel.RightMap.cend(); ++it)
            if (it.value()->isEnabled()) codes << it.key();
        return codes;
    }
    // RzBitBtn4Click starts a new entry and puts the next free id into Edt_unam, which is read
    // before RzBitBtn5Click saves it; the password is typed twice alike so the save is not refused
    // for a mismatch.
    QString addOperator(const QString &name, const QString &password) {
        qx::invoice::TFrm_InvMana_CZYWH form(nullptr, GTrans_Invoice, GUserRight);
        form.FormShow();
        form.RzBitBtn4Click();
        const QString id = form.Edt_unam->text();
        form.Edt_nam->setText(name);
        form.edt_PASS->setText(password);
        form.edt_PASSAGAIN->setText(password);
        form.RzBitBtn5Click();
        return id;
    }
    void grant(const QString &id, const QString &code) {
        qx::invoice::TFrm_InvMana_QXGL rights(nullptr, GTrans_Invoice, GUserRight);
        // Moves the grid's current row down until the form reports the wanted user, stopping as
        // soon as it does; if the id is in no row, the assert below fails rather than granting to
        // someone else.
        for (int r = 0; r < rights.DBGrid1->rowCount() && rights.currentUserId() != id; ++r) rights.DBGrid1->setCurrentCell(r, 0);
        ASSERT_EQ(rights.currentUserId(), id);
        rights.DBGrid1CellClick();
        // The code's place in menuCodes is taken as its place in CList_Menu, so only that one item
        // is ticked before RzBitBtn3Click saves.
        const int item = int(rights.menuCodes.indexOf(code));
        ASSERT_GE(item, 0) << "the rights form offers no item " << code.toStdString();
        rights.CList_Menu->item(item)->setCheckState(Qt::Checked);
        rights.RzBitBtn3Click();
    }
    // IsInvoiceLogin picks which password is changed, the invoice operator's or the declaration
    // side's; success is read from the dialog being accepted.
    bool changePassword(bool invoiceLogin, const QString &user, const QString &old, const QString &fresh) {
        qx::invoice::Tfm_MDFPS form(nullptr, GTrans_Invoice, GUserRight);
        form.IsInvoiceLogin = invoiceLogin;
        form.Edt_unam->setText(user);
        form.DeclarationUser = GTrans->GetUserID();
        form.edt_oldpass->setText(old);
        form.edt_PASS->setText(fresh);
        form.edt_PASSAGAIN->setText(fresh);
        form.RzBitBtn5Click();
        return form.result() == QDialog::Accepted;
    }
};

// Each name must resolve in the form catalogue, or find gives nullptr and the name is printed.
TEST_F(OperatorFlow, TheSystemManagementPanelOpensTheForms) {
    for (const char *name : {"TFrm_InvMana_CZYWH", "TFrm_InvMana_QXGL", "Tfm_MDFPS", "Tfm_DICTIONARY", "TFrm_SetUsedCell",
                             "TFrm_SetUsedWrite"})
        EXPECT_NE(formCatalogue().find(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(OperatorFlow, AnOperatorFromAddingToDeleting) {
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, QStringLiteral("admin"), QString()));
    // The first operator added to T3 gets id 001.
    EXPECT_EQ(addOperator(QStringLiteral("张三"), QStringLiteral("pw1")), QStringLiteral("001"));
    grant(QStringLiteral("001"), QStringLiteral("003"));

    // He logs in with his password and is offered invoice issuing only.
    EXPECT_FALSE(logIn(kInvoiceTaxpayer, QStringLiteral("001"), QStringLiteral("PW1")));
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, QStringLiteral("001"), QStringLiteral("pw1")));
    EXPECT_EQ(offered(), QStringList{QStringLiteral("003")});

    // His new password holds at once for the operation lock, and at the next login.
    ASSERT_TRUE(changePassword(true, QStringLiteral("001"), QStringLiteral("pw1"), QStringLiteral("pw2")));
    // CheckPassword on the same GUserRight already accepts pw2, with no login in between.
    EXPECT_TRUE(GUserRight->CheckPassword(QStringLiteral("pw2")));
    EXPECT_FALSE(GUserRight->CheckPassword(QStringLiteral("pw1")));
    EXPECT_FALSE(logIn(kInvoiceTaxpayer, QStringLiteral("001"), QStringLiteral("pw1")));
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, QStringLiteral("001"), QStringLiteral("pw2")));

    // Deleted, his rights go with him: the next operator takes his id but not his rights.
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, QStringLiteral("admin"), QString()));
    {
        qx::invoice::TFrm_InvMana_CZYWH form(nullptr, GTrans_Invoice, GUserRight);
        form.FormShow();
        // The assert checks that row 1 holds 001 before the delete; the queued Yes answers the
        // delete's confirmation.
        form.DBGrid2->setCurrentCell(1, 0);
        ASSERT_EQ(form.currentRow()->U_USERID, QStringLiteral("001"));
        dialogs.queueButton(qx::ui::Yes);
        form.RzBitBtn7Click();
    }
    // The freed id 001 is handed out again, and an empty offered() shows the old grant was removed
    // with the old operator.
    EXPECT_EQ(addOperator(QStringLiteral("李四"), QStringLiteral("pw3")), QStringLiteral("001"));
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, QStringLiteral("001"), QStringLiteral("pw3")));
    EXPECT_TRUE(offered().isEmpty());
}

TEST_F(OperatorFlow, TheDeclarationRightIsGrantedInTheRightsForm) {
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, QStringLiteral("admin"), QString()));
    const QString declarer = addOperator(QStringLiteral("张三"), QStringLiteral("pw1"));
    const QString issuer = addOperator(QStringLiteral("李四"), QStringLiteral("pw2"));
    grant(declarer, QStringLiteral("020"));
    grant(issuer, QStringLiteral("003"));
    // An open declaration batch: the entry opens the panel at once.
    exec(dm->AC_CON(),
         QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,EXP_MONTH,SBFS) "
                        "values (:R,'000000000000001','0','2012-05-01','2012-5','0')"),
         {{QStringLiteral("R"), kInvoiceTaxpayer}});
    // The area receives the declaration panel when the entry opens it.
    QMdiArea area;
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, declarer, QStringLiteral("pw1")));
    // Cleared so that only the messages of this entry are checked or printed.
    dialogs.clear();
    EXPECT_EQ(enterDeclarations(&area, nullptr, GTrans, GUserRight, true), DeclarationEntry::PanelOpened)
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(logIn(kInvoiceTaxpayer, issuer, QStringLiteral("pw2")));
    dialogs.clear();
    // The issuer holds only 003, so the entry is refused with the no-declaration-right message.
    EXPECT_EQ(enterDeclarations(&area, nullptr, GTrans, GUserRight, true), DeclarationEntry::Refused);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您没有申报权限！")});
}

TEST_F(OperatorFlow, AClearTextDeclarationPasswordIsHashedAtTheNextChange) {
    ASSERT_TRUE(logIn(kDeclTaxpayer, QStringLiteral("admin"), QStringLiteral("Old1")));
    // With invoiceLogin false the declaration password is changed, for the user named by the
    // taxpayer id.
    ASSERT_TRUE(changePassword(false, kDeclTaxpayer, QStringLiteral("Old1"), QStringLiteral("New1")));
    const QString stored =
        scalar(dm->AC_CON(), QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:R"), {{QStringLiteral("R"), kDeclTaxpayer}})
            .toString();
    // The value read back from U_USERS must now be in the operator hash form, not New1 in the
    // clear.
    EXPECT_TRUE(qx::common::isOperatorPasswordHash(stored));
    EXPECT_FALSE(logIn(kDeclTaxpayer, QStringLiteral("admin"), QStringLiteral("Old1")));
    EXPECT_TRUE(logIn(kDeclTaxpayer, QStringLiteral("admin"), QStringLiteral("New1")));
    // A hash typed as the password is no password.
    EXPECT_FALSE(logIn(kDeclTaxpayer, QStringLiteral("admin"), stored));
}

}  // namespace
