#pragma once
// The fixture of the hand-written invoice tests: a hand-written lot in use on template 018 with
// its numbers in stock, and an entry recorded through the list and the entry form.
#include "HandWrittenSheet.h"
#include "test_list_support.h"

#include "qx/cell/Value.h"
#include "qx/cell/Workbook.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/invoice/InvoiceSave.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

using namespace qx::invoice;
namespace m = qx::invoice::manual;

namespace {

const QString kCode = QStringLiteral("133010920002");

class ManualTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // The hand-written lot in use, numbers 1..50 in stock; the ordinary lot stopped.
        exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4'"));
        insert(QStringLiteral("CN_SELLLIST"),
               {"CNSL_VOUCHERNUM", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CNSL_NUM", "CNSL_INVOICENOSTART",
                "CNSL_INVOICENOEND", "CNSL_OPERATESTYLE", "CNSL_CURRENTINVOICECODE", "CNSL_USESIGN"},
               {{"V7", "P7111", kCode, 50, "00000001", "00000050", "0", "00000001", "2"}});
        insert(QStringLiteral("CN_STOREBOOK"),
               {"CNS_VOUCHERNUM", "INVOICSERIAL", "INVOICE_CODE", "INVOICE_STARTCODE", "INVOICE_ENDCODE",
                "INVOICE_NUM", "USEFLAG"},
               {{"S7", "P7111", kCode, "00000001", "00000050", 50, 1}});
        insert(QStringLiteral("ZN_PRINTTEMPLATE"), {"ZPT_ID", "ZPT_NAME", "ZPT_IFWB", "ZPT_IFHD", "ZPT_CELLNAME"},
               {{"018", "手工发票（服务百元）", 0, 0, "fp018.cll"}});
        exec(QStringLiteral("insert into ZN_CURRENCYTYPE (MCT_ID, MCT_NAME) values ('156', '人民币元'), ('840', '美元')"));
        ASSERT_EQ(trans->PRefresh(), 1);
    }
    bool inStock(const QString &number) {
        qx::common::T_InvoiceAccount account(inv());
        return !account.f_getoutaccount("P7111", kCode, number, number, 1, 0, 1).empty();
    }
    QVariant field(const QString &key, const QString &column) {
        return scalar(QStringLiteral("select %1 from CN_UPINVOICEINFO where CUL_FILECODE=:K").arg(column),
                      {{QStringLiteral("K"), key}});
    }
    Tfm_InvoiceListMgr *openList() { return Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceListMgr>(nullptr, trans.get(), &user); }
    static void fillTwoLines(qx::cellview::TCell &s, const QString &payer = QStringLiteral("青岛海川贸易有限公司")) {
        fillTwoHandWrittenLines(s, payer);
    }
    // Records one invoice of the type through the entry form, the confirmation approved.
    QString record(int type = 0, const QString &payer = QStringLiteral("青岛海川贸易有限公司")) {
        std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
        auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
        EXPECT_NE(form, nullptr) << dialogs.lastMessage().toStdString();
        if (!form) return {};
        form->cb_InvType->setCurrentIndex(type);
        if (type == 1) {
            form->edt_FPDM->setText(kCode);
            form->edt_FPHM->setText(QStringLiteral("00000001"));
        }
        fillTwoLines(*form->Cell_BB, payer);
        const QString key = saveEntry(*form);
        EXPECT_FALSE(key.isEmpty()) << dialogs.messages().join('|').toStdString();
        return key;
    }
    // Saves the entry with its confirmation approved: the key of the invoice it recorded, empty
    // when it recorded none (the findings of the sheet's check, if it comes up, are closed as read).
    QString saveEntry(Tfm_InvoiceMakeOutManual &form) {
        modals.then([](QWidget *w) {
            if (auto *c = qobject_cast<Tfm_InvoiceMakeOut_ManualConfirm *>(w)) ModalDriver::clickLater(c->btnSave);
            else QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
        });
        const qint64 before = count(QStringLiteral("CN_UPINVOICEINFO"));
        form.btnSaveClick();
        modals.clear();
        if (count(QStringLiteral("CN_UPINVOICEINFO")) == before) return {};
        return scalar(QStringLiteral("select max(CUL_FILECODE) from CN_UPINVOICEINFO")).toString();
    }
};

}  // namespace
