#include "qx/invoice/InvoiceMakeOut.h"
#include "issue/IssueStore.h"
#include "qx/ui/AreaWindow.h"

#include "sheet/InvoiceListSheet.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/CellDict.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

constexpr int kSheet = 0;

QString cellText(cellview::TCell *c, int col, int row) { return c->GetCellString(col, row, kSheet).trimmed(); }

bool shown(const QWidget *w) { return w && !w->isHidden(); }

}  // namespace

// ---------------------------------------------------------------- the issue form

Tfm_InvoiceMakeOut::Tfm_InvoiceMakeOut(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight)
    : Tfm_InvoiceMakeOutParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票开具"));
    btnSave->setText(QStringLiteral("开票(&K)"));
    btnClose->setText(QStringLiteral("退出(&E)"));
    auto *bar = static_cast<QHBoxLayout *>(CoolBar1->layout());
    btn_Save = new QPushButton(QStringLiteral("保存(K)"), CoolBar1);
    btn_Print = new QPushButton(QStringLiteral("打印(P)"), CoolBar1);
    btn_Next = new QPushButton(QStringLiteral("继续开票(N)"), CoolBar1);
    // Before the close button, like the issue button.
    const int closeAt = bar->indexOf(btnClose);
    bar->insertWidget(closeAt, btn_Next);
    bar->insertWidget(closeAt, btn_Print);
    bar->insertWidget(closeAt, btn_Save);
    btn_Save->hide();
    btn_Print->hide();
    btn_Next->hide();

    auto guarded = [this](void (Tfm_InvoiceMakeOut::*handler)()) {
        return [this, handler] {
            // dropped: a step that failed said so with its cause, and the button has nothing to undo
            (void)sheetStep([&] { (this->*handler)(); });
        };
    };
    connect(btn_Save, &QPushButton::clicked, this, guarded(&Tfm_InvoiceMakeOut::btn_SaveClick));
    connect(btn_Print, &QPushButton::clicked, this, guarded(&Tfm_InvoiceMakeOut::btn_PrintClick));
    connect(btn_Next, &QPushButton::clicked, this, guarded(&Tfm_InvoiceMakeOut::btn_NextClick));
    connect(btnClose, &QPushButton::clicked, this, &Tfm_InvoiceMakeOut::btnCloseClick);

    auto action = [this](const QKeySequence &keys) {
        auto *a = new QAction(this);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    act1 = action(QKeySequence(Qt::CTRL | Qt::Key_K));
    act2 = action(QKeySequence(Qt::CTRL | Qt::Key_E));
    act3 = action(QKeySequence(Qt::CTRL | Qt::Key_P));
    act4 = action(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(act1, &QAction::triggered, this, guarded(&Tfm_InvoiceMakeOut::act1Execute));
    connect(act2, &QAction::triggered, this, &Tfm_InvoiceMakeOut::btnCloseClick);
    connect(act3, &QAction::triggered, this, guarded(&Tfm_InvoiceMakeOut::act3Execute));
    connect(act4, &QAction::triggered, this, guarded(&Tfm_InvoiceMakeOut::act4Execute));
}

bool Tfm_InvoiceMakeOut::prevCheck(common::TInvoiceTrans *invoiceTrans, QString &message) {
    return common::invoiceIssuePrevCheck(invoiceTrans, message, common::IssueLots::Ordinary);
}

void Tfm_InvoiceMakeOut::PsetFormInit() {
    sheet::openTemplate(*this);
    SetCellLimitForText();
    SaveMode = 0;
    OperationType = 0;
    const bool roll = ModelType == QLatin1String("009");
    btn_Save->setVisible(roll);
    btn_Next->setVisible(roll);
    btn_Print->setVisible(roll);
    if (roll) btn_Print->setEnabled(false);
    btnSave->setVisible(!roll);
}

void Tfm_InvoiceMakeOut::PcellInit() {
    if (!PcellInit_GLOB()) return;
    db::Connection &conn = InvoiceTrans->Connection();
    InitCellDorplist(*Cell_BB, CellFileName, conn);
    initCellDefaultValue(*Cell_BB, CellFileName, conn);
    PcellInit_Template();
}

void Tfm_InvoiceMakeOut::PsetListValue() { Tfm_InvoiceMakeOutParent::PsetListValue(); }

void Tfm_InvoiceMakeOut::PRefresh() {
    InvoiceTrans->PRefresh();
    clearCell();
    if (prevCheck(InvoiceTrans, PrevCheckMessage)) {
        try {
            PsetFormInit();
        } catch (const std::exception &e) {
            // The next invoice cannot be shown: the form goes, nothing is issued on a half sheet.
            ui::dialogs().warn(db::failureText(e, QStringLiteral("数据库异常错误！")));
            ResultCancelled = true;
            close();
        }
    } else {
        ui::dialogs().warn(PrevCheckMessage);
        ResultCancelled = true;
    }
}

bool Tfm_InvoiceMakeOut::issueFromSheet(int codeCol, int codeRow, int numberCol, int numberRow, bool roll) {
    QString message;
    if (!prevCheck(InvoiceTrans, message)) {
        ui::dialogs().warn(message);
        return false;
    }
    if (!CheckCell()) return false;
    const QString code = cellText(Cell_BB, codeCol, codeRow);
    const QString number = cellText(Cell_BB, numberCol, numberRow);
    if (refusedAsIssued(code, number, QStringLiteral("该发票已经存在开具信息，不允许重复开具!"), ui::titleSystemMessage()))
        return false;
    const QString question = QStringLiteral("确认要保存发票代码是【") + code + QStringLiteral("】，发票号码是【") + number +
                             QStringLiteral("】的发票信息吗？");
    if (ui::dialogs().message(question, ui::titleSystemInfo(), ui::Icon::None, ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return false;
    PSetValue(InvoiceInfo.get(), InvoiceItem.get(), InvoiceRepItem.get());
    return roll ? SaveInvoice_JSJD() : SaveInvoice();
}

void Tfm_InvoiceMakeOut::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    if (!issueFromSheet(4, 7, 4, 8, false)) return;
    ui::dialogs().warn(QStringLiteral("开票成功！"), ui::titleSystemMessage());
    PrintInvoice();
    PRefresh();
}

void Tfm_InvoiceMakeOut::btn_SaveClick() {
    if (!issueFromSheet(3, 24, 3, 25, true)) return;
    ui::dialogs().warn(QStringLiteral("保存成功！"), ui::titleSystemMessage());
    btn_Print->setEnabled(true);
    btn_Save->setEnabled(false);
}

void Tfm_InvoiceMakeOut::btn_PrintClick() {
    PrintInvoice();
    btn_Print->setEnabled(false);
}

void Tfm_InvoiceMakeOut::btn_NextClick() {
    PRefresh();
    btn_Save->setEnabled(true);
    btn_Print->setEnabled(false);
}

void Tfm_InvoiceMakeOut::btnCloseClick() { close(); }

void Tfm_InvoiceMakeOut::act1Execute() {
    if (shown(btn_Save) && btn_Save->isEnabled()) btn_SaveClick();
    else if (shown(btnSave)) btnSaveClick();
}

void Tfm_InvoiceMakeOut::act3Execute() {
    if (shown(btn_Print) && btn_Print->isEnabled()) btn_PrintClick();
}

void Tfm_InvoiceMakeOut::act4Execute() {
    if (shown(btn_Next) && btn_Next->isEnabled()) btn_NextClick();
}

// ---------------------------------------------------------------- the template choice

TFrm_Wizard_SelectInvoiceCell::TFrm_Wizard_SelectInvoiceCell(QWidget *owner) : ui::FormDialog(owner) {
    ui::keepsNoInput(this, "a choice of the template that opens the issue form");
    setWindowTitle(QStringLiteral("模板选择导航"));
    resize(560, 360);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("模板选择导航"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    heading->setFont(f);
    layout->addWidget(heading);

    auto *fields = new QGridLayout;
    edt_InvoiceNo = new QLineEdit(this);
    edt_InvoiceNo->setReadOnly(true);
    edt_InvoiceName = new QLineEdit(this);
    edt_InvoiceName->setReadOnly(true);
    fields->addWidget(new QLabel(QStringLiteral("发票编号："), this), 0, 0);
    fields->addWidget(edt_InvoiceNo, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("发票名称："), this), 0, 2);
    fields->addWidget(edt_InvoiceName, 0, 3);
    layout->addLayout(fields);

    tsGrid_CellInfo = new QTableWidget(0, 5, this);
    tsGrid_CellInfo->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("模板编号"),
                                                QStringLiteral("模板名称"), QStringLiteral("是否外币"),
                                                QStringLiteral("模板种类")});
    tsGrid_CellInfo->verticalHeader()->hide();
    tsGrid_CellInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    tsGrid_CellInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tsGrid_CellInfo->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(tsGrid_CellInfo, 1);
    connect(tsGrid_CellInfo, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (filling_ || item->column() != 0) return;
        if (item->checkState() == Qt::Checked) SetSelectStatus(item->row());
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_Ok = new QPushButton(QStringLiteral("确定"), this);
    btn_Exit = new QPushButton(QStringLiteral("退出"), this);
    buttons->addWidget(btn_Ok);
    buttons->addWidget(btn_Exit);
    layout->addLayout(buttons);
    connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
    connect(btn_Exit, &QPushButton::clicked, this, &TFrm_Wizard_SelectInvoiceCell::btn_ExitClick);
}

QString TFrm_Wizard_SelectInvoiceCell::tickOf(int row) const {
    const QTableWidgetItem *item = tsGrid_CellInfo->item(row, 0);
    return item && item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

void TFrm_Wizard_SelectInvoiceCell::setTick(int row, bool ticked) {
    if (QTableWidgetItem *item = tsGrid_CellInfo->item(row, 0)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool TFrm_Wizard_SelectInvoiceCell::LoadCellInfo(const QString &kindCode) {
    edt_InvoiceNo->setText(kindCode);
    filling_ = true;
    tsGrid_CellInfo->setRowCount(0);
    try {
        db::Query q = IssueStore(common::DM_DB->AC_Sys_Invoice()).templatesInUse(kindCode);
        for (; !q.eof(); q.next()) {
            const int row = tsGrid_CellInfo->rowCount();
            tsGrid_CellInfo->insertRow(row);
            auto *tick = new QTableWidgetItem;
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            tsGrid_CellInfo->setItem(row, 0, tick);
            tsGrid_CellInfo->setItem(row, 1, new QTableWidgetItem(q.text(QStringLiteral("ZPT_ID"))));
            tsGrid_CellInfo->setItem(row, 2, new QTableWidgetItem(q.text(QStringLiteral("ZPT_NAME"))));
            tsGrid_CellInfo->setItem(row, 3, new QTableWidgetItem(GetIfWbByCode(int(q.integer(QStringLiteral("ZPT_IFWB"))))));
            tsGrid_CellInfo->setItem(row, 4, new QTableWidgetItem(GetMblxBycode(int(q.integer(QStringLiteral("ZPT_IFHD"))))));
            edt_InvoiceName->setText(q.text(QStringLiteral("DH_INVOICENAME")));
        }
        if (tsGrid_CellInfo->rowCount() > 0) setTick(0, true);
    } catch (const db::Error &e) {
        filling_ = false;
        ui::dialogs().showMessage(db::withCause(QStringLiteral("数据库异常"), e));
        return false;
    }
    filling_ = false;
    return true;
}

QString TFrm_Wizard_SelectInvoiceCell::GetCurSelectInvoiceNo() const {
    QString number;
    for (int row = 0; row < tsGrid_CellInfo->rowCount(); ++row)
        if (tickOf(row) == QLatin1String("1")) number = tsGrid_CellInfo->item(row, 1)->text();
    return number;
}

void TFrm_Wizard_SelectInvoiceCell::SetSelectStatus(int row) {
    const bool was = filling_;
    filling_ = true;
    for (int r = 0; r < tsGrid_CellInfo->rowCount(); ++r)
        if (r != row) setTick(r, false);
    filling_ = was;
}

QString TFrm_Wizard_SelectInvoiceCell::GetIfWbByCode(int code) {
    if (code == 0) return QStringLiteral("否");
    if (code == 1) return QStringLiteral("是");
    return {};
}

QString TFrm_Wizard_SelectInvoiceCell::GetMblxBycode(int code) {
    return TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_invoicemodeltype"), QString::number(code));
}

void TFrm_Wizard_SelectInvoiceCell::btn_OkClick() {
    if (!GetCurSelectInvoiceNo().trimmed().isEmpty()) accept();
}

void TFrm_Wizard_SelectInvoiceCell::btn_ExitClick() { reject(); }

TFrm_Wizard_SelectInvoiceCell_MAKEOUT::TFrm_Wizard_SelectInvoiceCell_MAKEOUT(QWidget *owner)
    : TFrm_Wizard_SelectInvoiceCell(owner) {
    setWindowTitle(QStringLiteral("发票开具模板导航"));
    btn_Ok->setText(QStringLiteral("确定(&Y)"));
    btn_Exit->setText(QStringLiteral("退出(&E)"));
    auto *ok = new QAction(this);
    ok->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(ok, &QAction::triggered, this, [this] { btn_OkClick(); });
    addAction(ok);
    auto *exit = new QAction(this);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(exit, &QAction::triggered, this, &TFrm_Wizard_SelectInvoiceCell::btn_ExitClick);
    addAction(exit);
}

int TFrm_Wizard_SelectInvoiceCell_MAKEOUT::GetCount() const { return tsGrid_CellInfo->rowCount(); }

QString TFrm_Wizard_SelectInvoiceCell_MAKEOUT::GetOnlyCellType() const {
    return GetCount() == 1 ? tsGrid_CellInfo->item(0, 1)->text() : QString();
}

void TFrm_Wizard_SelectInvoiceCell_MAKEOUT::btn_OkClick() {
    const QString chosen = GetCurSelectInvoiceNo();
    if (SelectedCellType) *SelectedCellType = chosen;
    if (!chosen.trimmed().isEmpty()) {
        accept();
        return;
    }
    ui::dialogs().warn(QStringLiteral("没有选择模板,请勾选开具发票的模板"), QStringLiteral("系统提示"));
}

// ---------------------------------------------------------------- template kind question

Tfm_InvoiceModualTypeWiszard::Tfm_InvoiceModualTypeWiszard(QWidget *owner) : ui::FormDialog(owner) {
    ui::keepsNoInput(this, "a choice of the template kind that opens the next step");
    setWindowTitle(QStringLiteral("发票开具导航"));
    auto *layout = new QVBoxLayout(this);
    rb_HD = new QRadioButton(QStringLiteral("货代模板"), this);
    rb_TY = new QRadioButton(QStringLiteral("通用模板"), this);
    rb_TY->setChecked(true);
    // The kind of template picks the next step.
    ui::notInput(rb_HD);
    ui::notInput(rb_TY);
    layout->addWidget(rb_HD);
    layout->addWidget(rb_TY);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Tfm_InvoiceModualTypeWiszard::btn_OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfm_InvoiceModualTypeWiszard::btn_OkClick() {
    if (IsHD) *IsHD = rb_HD->isChecked();
    accept();
}

// ---------------------------------------------------------------- opening the issue form

QString ChooseIssueTemplate(const QString &kind, bool tradeItemTest) {
    QString model;
    {
        TFrm_Wizard_SelectInvoiceCell_MAKEOUT chooser;
        if (!chooser.LoadCellInfo(kind)) return {};
        if (chooser.GetCount() == 1) {
            model = chooser.GetOnlyCellType();
        } else {
            chooser.SelectedCellType = &model;
            if (chooser.exec() != QDialog::Accepted) return {};
        }
    }
    // The auction and vehicle templates need their item approved for the kind; an approval that
    // cannot be read is said as such, never as a missing approval.
    const struct {
        const char *model, *trade, *item, *refusal;
    } approvals[] = {
        {"021", "10", "0236", "当前启用的发票没有限定拍卖服务品目，请启用正确的号段或去地税大厅限定！"},
        {"022", "11", "0235", "当前启用的发票没有限定车辆（船舶）交易服务品目，请启用正确的号段或去地税大厅限定！"},
    };
    for (const auto &a : approvals) {
        if (!tradeItemTest || model != QLatin1String(a.model)) continue;
        try {
            if (TInvoiceCommonClass::IsExistHYXMFL(kind, QLatin1String(a.trade), QStringLiteral("012"), QLatin1String(a.item)))
                continue;
            ui::dialogs().warn(QString::fromUtf8(a.refusal));
        } catch (const db::Error &e) {
            ui::dialogs().warn(db::withCause(QStringLiteral("读取发票核定品目失败！"), e));
        }
        return {};
    }
    if (!Tfm_InvoiceListParent::templateFilePresent(model)) return {};
    return model;
}

Tfm_InvoiceMakeOut *OpenInvoiceMakeOut(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight, bool tradeDefaults) {
    QString message;
    if (!Tfm_InvoiceMakeOut::prevCheck(invoiceTrans, message)) {
        if (invoiceTrans) invoiceTrans->PRefresh();
        ui::dialogs().warn(message);
        return nullptr;
    }
    const QString kind = invoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    const QString model = ChooseIssueTemplate(kind, tradeDefaults);
    if (model.isEmpty()) return nullptr;
    auto *form = new Tfm_InvoiceMakeOut(owner, invoiceTrans, userRight);
    form->ModelType = model;
    if (!Tfm_InvoiceMakeOutParent::prepared(form)) return nullptr;
    if (tradeDefaults && !Tfm_InvoiceMakeOut::sheetStep([&] { form->SetDefaultTTAndITName(kind, model, 1); })) {
        delete form;
        return nullptr;
    }
    return form;
}

}  // namespace qx::invoice
