// Entry of the invoices the former system issued for a house.
#include "qx/realty/RealOldInvoice.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/realty/RealBuyer.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::realty {

using common::TInvoiceCommonClass;

// The grid starts empty and SetformInit must run before setEntry, which writes into the number
// cell of an existing row. Both the Save button and the ui::offerSave path run btn_SelAllClick and
// accept the dialog only when it returns true. When a save fails, the dialog stays open with its
// entries as typed.
Tfm_TmpValue::Tfm_TmpValue(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    setWindowTitle(QStringLiteral("新增老系统开具发票"));
    resize(460, 300);
    auto *outer = new QVBoxLayout(this);
    tgBB = new QTableWidget(0, 2, this);
    tgBB->setHorizontalHeaderLabels({QStringLiteral("老系统已开具发票代码"), QStringLiteral("老系统已开具发票号码")});
    tgBB->horizontalHeader()->setStretchLastSection(true);
    tgBB->setColumnWidth(0, 200);
    outer->addWidget(tgBB, 1);
    auto *buttons = new QHBoxLayout;
    btn_SelAll = new QPushButton(QStringLiteral("保存"), this);
    btn_cancel = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addStretch(1);
    buttons->addWidget(btn_SelAll);
    buttons->addWidget(btn_cancel);
    outer->addLayout(buttons);
    // A row that could not be saved leaves the dialog open, so the rows after it can be corrected
    // and saved again.
    connect(btn_SelAll, &QPushButton::clicked, this, [this] {
        if (btn_SelAllClick()) accept();
    });
    ui::offerSave(this, btn_SelAll, std::function<bool()>([this] {
                      if (!btn_SelAllClick()) return false;
                      accept();
                      return true;
                  }));
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads the code list once and builds Rows rows. Each row has a code combo box with no entry
// chosen (index -1), so codeAt returns an empty text and the row is skipped until a code is
// picked. Each row also has an empty item in column 1, so numberAt and setEntry always find an
// item. On a db::Error the grid is still built, with empty boxes and Save disabled.
void Tfm_TmpValue::SetformInit() {
    try {
        Codes = TRealHouseStore(InvoiceTrans->Connection()).dictList(QStringLiteral("dict_invoiceCode"), QStringLiteral("DICTID"));
    } catch (const db::Error &e) {
        // Without the codes no invoice can be chosen: that is said, not shown as an empty list.
        ui::dialogs().showMessage(db::withCause(QStringLiteral("读取老系统发票代码失败！"), e));
        btn_SelAll->setEnabled(false);
        Codes.clear();
    }
    tgBB->setRowCount(Rows);
    for (int r = 0; r < Rows; ++r) {
        auto *box = new QComboBox(tgBB);
        box->addItems(Codes);
        box->setCurrentIndex(-1);
        tgBB->setCellWidget(r, 0, box);
        tgBB->setItem(r, 1, new QTableWidgetItem);
    }
}

void Tfm_TmpValue::setEntry(int row, const QString &code, const QString &number) {
    // findText gives -1 for a code that is not in the list, and that clears the box rather than
    // keeping an earlier choice.
    if (auto *box = qobject_cast<QComboBox *>(tgBB->cellWidget(row, 0))) box->setCurrentIndex(box->findText(code));
    tgBB->item(row, 1)->setText(number);
}

QString Tfm_TmpValue::codeAt(int row) const {
    const auto *box = qobject_cast<QComboBox *>(tgBB->cellWidget(row, 0));
    return box ? box->currentText() : QString();
}

QString Tfm_TmpValue::numberAt(int row) const {
    const QTableWidgetItem *i = tgBB->item(row, 1);
    return i ? i->text() : QString();
}

// A db::Error thrown by the store reaches btn_SelAllClick, which reports it and stops the save.
bool Tfm_TmpValue::IsInvoiceExist(const QString &code, const QString &number) {
    return TRealHouseStore(InvoiceTrans->Connection()).invoiceExists(HouseId, code, number);
}

// An empty answer returns false without a message here. A refused answer shows its code, number,
// result and remark. Only a successful answer reaches SaveDB, and its outcome becomes the return
// value.
bool Tfm_TmpValue::SendA105(const QString &code, const QString &number) {
    const std::optional<common::TOLDINVResult> answer =
        sendOldInvoice(InvoiceTrans, HouseId, ProjectId, code, number, QStringLiteral("1"));
    if (!answer) return false;
    if (answer->result != common::ExchangeSuccess) {
        ui::dialogs().showMessage(QStringLiteral("发票代码:") + code + QStringLiteral(",发票号码:") + number +
                                  QStringLiteral("保存失败,错误原因:[") + answer->result + QStringLiteral("]") +
                                  answer->remark);
        return false;
    }
    return SaveDB(*answer);
}

bool Tfm_TmpValue::SaveDB(const common::TOLDINVResult &answer) {
    auto &dlg = ui::dialogs();
    // The bureau registered the invoice for the house: it is kept even when the answer names no
    // amount or date (the bureau would refuse it a second time), with the amount 0 and the date
    // "0000-00-00" standing for what the answer left out.
    common::TOLDINVResult kept = answer;
    // Only the trimmed text is tested. A value such as "" or "12a" becomes "0", while a number
    // keeps its text as received.
    bool numeric = false;
    kept.culSumrmb.trimmed().toDouble(&numeric);
    if (!numeric) kept.culSumrmb = QStringLiteral("0");
    const QString given = answer.culInvoicedate.trimmed();
    const QString date = given.isEmpty() ? QStringLiteral("0000-00-00") : common::TReceiveReport::DateOf(given);
    try {
        // The invoice row and the refreshed house info are committed together. Commit is reached
        // only when both addOldInvoice and SetHouseInfo return without throwing, and the recording
        // date is today in yyyy-MM-dd form.
        db::Transaction t(InvoiceTrans->Connection());
        TRealHouseStore(InvoiceTrans->Connection())
            .addOldInvoice(HouseId, kept, date, TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd")));
        TInvoiceCommonClass::SetHouseInfo(HouseId);
        t.commit();
        return true;
    } catch (const db::Error &e) {
        dlg.showMessage(db::withCause(QStringLiteral("新增老系统发票异常!"), e));
        return false;
    }
}

// Rows are handled top to bottom, and a row is skipped when either its code or its number is blank
// after trimming. The first lookup error, duplicate or failed send ends the loop. Rows already
// sent stay saved, each in its own transaction. For example, rows (A,1), (blank,2), (B,3) count 2
// filled rows. If every row is blank, filled stays 0 and the prompt to enter codes is shown.
bool Tfm_TmpValue::btn_SelAllClick() {
    auto &dlg = ui::dialogs();
    // Disabled for the whole synchronous loop. Every path, including the break, reaches the
    // re-enable below.
    btn_SelAll->setEnabled(false);
    int filled = 0;
    bool stopped = false;
    for (int r = 0; r < tgBB->rowCount() && !stopped; ++r) {
        const QString code = codeAt(r).trimmed();
        const QString number = numberAt(r).trimmed();
        if (code.isEmpty() || number.isEmpty()) continue;
        ++filled;
        bool exists = false;
        try {
            exists = IsInvoiceExist(code, number);
        } catch (const db::Error &e) {
            // An invoice that cannot be looked for is neither registered nor said to exist.
            dlg.showMessage(db::withCause(QStringLiteral("新增老系统发票异常!"), e));
            stopped = true;
            // stopped is set as well as breaking, so the check after the loop returns false
            // instead of reporting success.
            break;
        }
        if (exists) {
            dlg.showMessage(QStringLiteral("发票代码:") + code + QStringLiteral(",发票号码:") + number +
                            QStringLiteral("的老发票已存在,不能再次录入!"));
            stopped = true;
        } else if (!SendA105(code, number)) {
            stopped = true;
        }
    }
    btn_SelAll->setEnabled(true);
    if (stopped) return false;
    if (filled == 0) {
        dlg.showMessage(QStringLiteral("请录入发票代码和号码!"));
        return false;
    }
    dlg.showMessage(QStringLiteral("保存老发票成功!"));
    return true;
}

}  // namespace qx::realty
