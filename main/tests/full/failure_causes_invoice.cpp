// The invoice library's rows of the failure-cause table: the stub record save, the hand-written
// invoice's save, the issue pre-check, the dictionary's save and its deletion of child values, and
// the operators' and rights' saves.
#include "failure_causes.h"

#include "../../../invoice/tests/StubRecordSupport.h"
#include "../../../invoice/tests/test_manual_support.h"

#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/Dictionary.h"
#include "qx/invoice/Operators.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

using causes::Case;

// One row of the table: the stub record form's save, run under each fault on the one form opened
// here.
class StubCauses : public StubTest {
public:
    void TestBody() override {}
    void run() {
        SetUp();
        auto *form = &open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
        keyGeneral(*form, QStringLiteral("00000005"));
        // The queued OK answers the message the failed save shows; Save must answer false under
        // every fault.
        causes::runCase({QStringLiteral("stub record save"), {QStringLiteral("保存失败，保存发票信息时数据库异常！")}, false,
                         nullptr, [&] {
                             dialogs.clear();
                             dialogs.queueButton(qx::ui::Ok);
                             EXPECT_FALSE(form->Save());
                             return dialogs.messages();
                         }});
        // No invoice row is left after all four faulted saves.
        EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("0"));
        TearDown();
    }
};

class InvoiceCauses : public ManualTest {
public:
    void TestBody() override {}
    void run() {
        SetUp();
        // Operator 001 with status "0" and no phone number: the state the operator cases must
        // leave unchanged.
        insert(QStringLiteral("U_USER"), {"U_USERID", "U_USERNAME", "U_PASSWD", "U_USERTYPE", "U_USERSTATUS", "RTP_ID"},
               {{"001", "张会计", "", "1", "0", taxpayer()}});
        // The invoice count before the hand-written saves, compared with the count after them.
        const qint64 invoices = count(QStringLiteral("CN_UPINVOICEINFO"));

        // Each call opens a fresh list and a new hand-written form, fills two lines and saves it.
        // If adding gives no form, the messages shown so far are the answer.
        const auto handWritten = [&] {
            dialogs.clear();
            std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
            auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
            if (!form) return dialogs.messages();
            fillTwoLines(*form->Cell_BB);
            // Registered before the save, so that when the confirmation runs modally its save
            // button is clicked from inside that window's loop.
            modals.then([](QWidget *w) {
                if (auto *c = ModalDriver::as<Tfm_InvoiceMakeOut_ManualConfirm>(w))
                    ModalDriver::clickLater(c->btnSave);
            });
            form->btnSaveClick();
            // The form is deleted after each run, so no later fault meets a form left half-saved
            // by an earlier one.
            delete form;
            return dialogs.messages();
        };
        const Case handWrittenCases[] = {
            {QStringLiteral("hand-written invoice save"), {QStringLiteral("数据库异常错误！")}, false, nullptr, handWritten},
            // Only the stock book fails: the pre-check cannot read it, or the rows are written and the
            // number cannot leave stock.
            {QStringLiteral("hand-written invoice stock take-out"),
             {QStringLiteral("数据库异常错误！"), QStringLiteral("系统出库错误！")}, false, nullptr, handWritten,
             QStringLiteral("CN_STOREBOOK")},
        };
        // The stock-book case names a statement, so runCase lays no file fault on it and only
        // statements touching CN_STOREBOOK fail; either message may then open the failure.
        for (const Case &c : handWrittenCases) causes::runCase(c);
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), invoices);

        // Marked as a read: runCase first runs it without a fault, and a faulted run may give that
        // same answer instead of naming the cause.
        causes::runCase({QStringLiteral("issue pre-check"), {QStringLiteral("数据库异常错误！")}, true, nullptr, [&] {
                             QString message;
                             (void)qx::common::invoiceIssuePrevCheck(*trans, message, qx::common::IssueLots::HandWritten);
                             // No message becomes an empty list, so a clean pass answers {} and a
                             // faulted pass that still succeeds matches it.
                             return message.isEmpty() ? QStringList{} : QStringList{message};
                         }});

        Tfm_DICTIONARY dictionary(nullptr, nullptr, &user);
        dictionary.SetFormInit();
        ASSERT_TRUE(dictionary.chooseNode(QStringLiteral("结算项目")));
        causes::runCase({QStringLiteral("dictionary save"), {QStringLiteral("保存失败!")}, false,
                         [&] {
                             // The grid is emptied before a row is added, so each fault starts
                             // from the same single unsaved row.
                             dictionary.tgBB->setRowCount(0);
                             dictionary.btn_AddClick();
                             dictionary.setCellText(0, 2, QStringLiteral("运费"));
                         },
                         [&] {
                             dialogs.clear();
                             dialogs.queueButton(qx::ui::Yes);
                             dictionary.btn_SaveClick();
                             return dialogs.messages();
                         }});
        // A payer's child values go at once when the payer is deleted: all of them, or none and why.
        insert(QStringLiteral("ZN_DICT_ENTITY"), {"DICTTYPEID", "DICTNAME", "SORTNO"}, {{"002", "X", 1}});
        // A payer entity with one child value, which the delete case below tries to remove.
        insert(QStringLiteral("ZN_DICT_DETIAL"),
               {"DICTTYPEID", "DICTTYPENAME", "DICTDTTAILNAME", "DICTDETAILTYPEID", "SORTNO", "IFdefault"},
               {{"002", "X", "370200100000001", "003", 1, "0"}});
        causes::runCase({QStringLiteral("dictionary child values delete"), {QStringLiteral("删除失败!")}, false,
                         [&] {
                             ASSERT_TRUE(dictionary.chooseNode(QStringLiteral("付款方名称")));
                             // Ticks only the rows whose name reads "X", the payer inserted above,
                             // and clears the tick on every other row.
                             for (int r = 0; r < dictionary.tgBB->rowCount(); ++r)
                                 dictionary.setTicked(r, 1, dictionary.cellText(r, 2) == QLatin1String("X"));
                         },
                         [&] {
                             dialogs.clear();
                             // Two Yes answers are queued, one for each confirmation the delete
                             // may ask.
                             dialogs.queueButton(qx::ui::Yes);
                             dialogs.queueButton(qx::ui::Yes);
                             dictionary.btn_DelClick();
                             return dialogs.messages();
                         }});
        // Still one detail row, the child inserted above: no faulted delete removed it.
        EXPECT_EQ(count(QStringLiteral("ZN_DICT_DETIAL")), 1);

        TFrm_InvMana_CZYWH operators(nullptr, trans.get(), &user);
        operators.FormShow();
        // Switches the page, makes the row whose first cell reads "001" current and lets the click
        // handler load it.
        const auto chooseOperator = [&] {
            operators.RzPageControl1Change();
            for (int r = 0; r < operators.DBGrid2->rowCount(); ++r)
                if (operators.DBGrid2->item(r, 0)->text() == QLatin1String("001")) operators.DBGrid2->setCurrentCell(r, 0);
            operators.DBGrid2CellClick();
        };
        // Queues one Yes for a confirmation, runs the click and answers the messages it produced.
        const auto answer = [&](const std::function<void()> &click) {
            dialogs.clear();
            dialogs.queueButton(qx::ui::Yes);
            click();
            return dialogs.messages();
        };
        const Case operatorCases[] = {
            {QStringLiteral("operator added"), {QStringLiteral("添加用户失败！")}, false,
             [&] {
                 // A new operator with a name and two matching passwords, so the save gets as far
                 // as the database.
                 operators.RzBitBtn6Click();
                 operators.RzBitBtn4Click();
                 operators.Edt_nam->setText(QStringLiteral("李出纳"));
                 operators.edt_PASS->setText(QStringLiteral("pw"));
                 operators.edt_PASSAGAIN->setText(QStringLiteral("pw"));
             },
             [&] { return answer([&] { operators.RzBitBtn5Click(); }); }},
            {QStringLiteral("operator changed"), {QStringLiteral("修改用户失败！")}, false,
             [&] {
                 operators.RzBitBtn6Click();
                 chooseOperator();
                 operators.RzBitBtn8Click();
                 operators.Edt_tel->setText(QStringLiteral("13800000000"));
             },
             [&] { return answer([&] { operators.RzBitBtn5Click(); }); }},
            {QStringLiteral("operator deleted"), {QStringLiteral("删除用户失败！")}, false,
             [&] {
                 operators.RzBitBtn6Click();
                 chooseOperator();
             },
             [&] { return answer([&] { operators.RzBitBtn7Click(); }); }},
            {QStringLiteral("operator cancelled"), {QStringLiteral("修改用户状态失败！")}, false, chooseOperator,
             [&] { return answer([&] { operators.RzBitBtn9Click(); }); }},
        };
        for (const Case &c : operatorCases) causes::runCase(c);
        // Concatenating id, status and phone of every operator but admin gives "001" + "0" + "" =
        // "0010": no operator added, 001 not cancelled, no phone saved.
        EXPECT_EQ(scalar(QStringLiteral("select group_concat(U_USERID||U_USERSTATUS||coalesce(U_MOBIL,'')) from U_USER where U_USERID<>'admin'"))
                      .toString(),
                  QStringLiteral("0010"));

        // The prepare picks the first row of the first grid and changes its rights; the act saves
        // with no answer queued.
        TFrm_InvMana_QXGL rights(nullptr, trans.get(), &user);
        causes::runCase({QStringLiteral("rights save"), {QStringLiteral("权限信息保存失败！")}, false,
                         [&] {
                             rights.DBGrid1->setCurrentCell(0, 0);
                             rights.DBGrid1CellClick();
                             rights.RzBitBtn1Click();
                         },
                         [&] {
                             dialogs.clear();
                             rights.RzBitBtn3Click();
                             return dialogs.messages();
                         }});
        // Operator 001 holds no grants: no faulted rights save landed.
        EXPECT_TRUE(OperatorStore(inv()).grants(QStringLiteral("001")).isEmpty());

        // The password changes: an invoice operator's, and the declaration side's user's.
        exec(QStringLiteral("update U_USER set U_PASSWD=:P where U_USERID='001'"),
             {{QStringLiteral("P"), qx::common::hashOperatorPassword(QStringLiteral("old1"))}});
        // Operator 001's password is set to the hash of "old1" and its rights loaded into `user`,
        // which CheckPassword reads at the end.
        ASSERT_TRUE(user.GetUserRightFromDB(inv(), QStringLiteral("001")));
        // The declaration side's user admin with its own old password, for the second password
        // form.
        exec(con(), QStringLiteral("insert into U_USERS (U_USERNAME, U_PASSWD, RTP_ID) values ('admin', 'Old1', :R)"),
             {{QStringLiteral("R"), taxpayer()}});
        Tfm_MDFPS invoicePassword(nullptr, trans.get(), &user);
        invoicePassword.Edt_unam->setText(QStringLiteral("001"));
        Tfm_MDFPS declarationPassword(nullptr, trans.get(), &user);
        // This form changes the declaration user admin's password instead of an invoice
        // operator's.
        declarationPassword.IsInvoiceLogin = false;
        declarationPassword.Edt_unam->setText(taxpayer());
        declarationPassword.DeclarationUser = QStringLiteral("admin");
        // Types the old password and the new one twice, matching, then saves; the form is held by
        // reference and the old password copied.
        const auto change = [&](Tfm_MDFPS &form, const QString &old) {
            return [&form, old, this] {
                dialogs.clear();
                form.edt_oldpass->setText(old);
                form.edt_PASS->setText(QStringLiteral("new2"));
                form.edt_PASSAGAIN->setText(QStringLiteral("new2"));
                form.RzBitBtn5Click();
                return dialogs.messages();
            };
        };
        const Case passwords[] = {
            {QStringLiteral("operator's password"), {QStringLiteral("密码修改失败！")}, false, nullptr,
             change(invoicePassword, QStringLiteral("old1"))},
            {QStringLiteral("declaration user's password"), {QStringLiteral("密码修改失败！")}, false, nullptr,
             change(declarationPassword, QStringLiteral("Old1"))},
        };
        for (const Case &c : passwords) causes::runCase(c);
        // The invoice operator's old password still holds: none of the faulted changes landed.
        EXPECT_TRUE(user.CheckPassword(QStringLiteral("old1")));
        TearDown();
    }
};

// Each Register adds its group at static initialization; the one test runs every group.
const causes::Register stubRows{{"stub records", [] { StubCauses().run(); }}};
const causes::Register invoiceRows{{"invoices", [] { InvoiceCauses().run(); }}};

}  // namespace
