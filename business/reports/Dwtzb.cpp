/*
 * Maintains the investee copies of table eight in the workbook that the caller hands over through
 * Cell. A list panel shows the copies as a tree, and an entry panel takes an investee's name and
 * taxpayer number; PSetStatus shows one panel at a time. Saving the entry appends a sheet copied
 * from kTemplateSheet, writes the name and number into it and labels it. Deleting removes the
 * sheet that a tree node stands for. Every change to the sheets rebuilds the tree, since sheet
 * indices shift. The changes stay in the workbook the caller holds, and nothing here writes to a
 * database.
 */
#include "qx/business/Dwtzb.h"

#include "qx/business/WiszardParent.h"
#include "qx/ui/AreaWindow.h"
#include "qx/cell/SheetOps.h"
#include "qx/ui/Dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::business {

// The dialog that exists at the moment. The constructor sets it, and the destructor clears it only
// while it still points at that dialog, so a newer dialog keeps its pointer.
TFrm_DWTZB *Frm_DWTZB = nullptr;

namespace {

QPushButton *pushButton(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

void inform(const QString &text) { ui::dialogs().info(text, ui::titleSystemInfo()); }

}  // namespace

TFrm_DWTZB::TFrm_DWTZB(QWidget *owner) : ui::FormDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    Frm_DWTZB = this;
    setObjectName(QStringLiteral("Frm_DWTZB"));
    resize(520, 330);
    frame = TPageFrame::build(this, RzPageControl1, TabSheet1);
    setWindowTitle(QStringLiteral("对外投资情况表"));

    auto *body = new QHBoxLayout(TabSheet1);
    // The picture and a second "退出" without action on the left.
    auto *left = new QVBoxLayout;
    auto *picture = new QLabel(TabSheet1);
    QPixmap pm(90, 200);
    pm.fill(QColor(0x1f, 0x5f, 0xb0));
    {
        QPainter p(&pm);
        p.setPen(Qt::white);
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("对外投资\n情况表"));
    }
    picture->setPixmap(pm);
    left->addWidget(picture);
    left->addStretch(1);
    left->addWidget(pushButton(QStringLiteral("btnExit2"), QStringLiteral("退出"), TabSheet1));
    body->addLayout(left);

    // The list panel.
    PFrame = new QWidget(TabSheet1);
    PFrame->setObjectName(QStringLiteral("PFrame"));
    auto *list = new QVBoxLayout(PFrame);
    tvBB = new QTreeWidget(PFrame);
    tvBB->setObjectName(QStringLiteral("tvBB"));
    tvBB->setHeaderHidden(true);
    list->addWidget(tvBB, 1);
    auto *listButtons = new QHBoxLayout;
    btnnew = pushButton(QStringLiteral("btnnew"), QStringLiteral("新增"), PFrame);
    btnDel = pushButton(QStringLiteral("btnDel"), QStringLiteral("删除"), PFrame);
    btnClose = pushButton(QStringLiteral("btnClose"), QStringLiteral("退出"), PFrame);
    listButtons->addStretch(1);
    listButtons->addWidget(btnnew);
    listButtons->addWidget(btnDel);
    listButtons->addWidget(btnClose);
    list->addLayout(listButtons);
    body->addWidget(PFrame, 1);

    // The entry panel.
    pnl_New = new QWidget(TabSheet1);
    pnl_New->setObjectName(QStringLiteral("pnl_New"));
    auto *entry = new QVBoxLayout(pnl_New);
    auto *group = new QGroupBox(QStringLiteral("被投资外国企业基本信息"), pnl_New);
    auto *form = new QFormLayout(group);
    edtQYMC = new QLineEdit(group);
    edtQYMC->setObjectName(QStringLiteral("edtQYMC"));
    edtNSRSBH = new QLineEdit(group);
    edtNSRSBH->setObjectName(QStringLiteral("edtNSRSBH"));
    edtNSRSBH->setMaxLength(30);
    form->addRow(QStringLiteral("企业名称："), edtQYMC);
    form->addRow(QStringLiteral("纳税人识别号："), edtNSRSBH);
    entry->addWidget(group);
    entry->addStretch(1);
    buttonPanel = new QWidget(pnl_New);
    // Strong focus lets btnSaveClick move the focus here, away from the two edits, before it reads
    // their texts.
    buttonPanel->setFocusPolicy(Qt::StrongFocus);
    auto *entryButtons = new QHBoxLayout(buttonPanel);
    btnSave = pushButton(QStringLiteral("btnSave"), QStringLiteral("保存"), buttonPanel);
    btnRet = pushButton(QStringLiteral("btnRet"), QStringLiteral("返回"), buttonPanel);
    entryButtons->addStretch(1);
    entryButtons->addWidget(btnSave);
    entryButtons->addWidget(btnRet);
    entry->addWidget(buttonPanel);
    body->addWidget(pnl_New, 1);

    connect(btnnew, &QPushButton::clicked, this, [this] { btnnewClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    connect(btnRet, &QPushButton::clicked, this, [this] { btnRetClick(); });
    connect(RzPageControl1, &QTabWidget::tabCloseRequested, this, [this](int) { RzPageControl1Close(); });
    PSetStatus(true);
}

TFrm_DWTZB::~TFrm_DWTZB() {
    if (Frm_DWTZB == this) Frm_DWTZB = nullptr;
}

void TFrm_DWTZB::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Each showing returns to the list and rebuilds the tree from the sheets as they are now.
    FormActivate();
}

QString TFrm_DWTZB::investeeLabel(const QString &name, const QString &number) {
    // The label is the sheet's key. btnSaveClick compares it to refuse a second copy of the same
    // investee, and btnDelClick compares it with the node's text. Example: name A and number 123
    // give kLabelPrefix followed by A(123).
    return kLabelPrefix + name + QLatin1Char('(') + number + QLatin1Char(')');
}

// Appends the copy after the last sheet, so the indices of the existing sheets stay, and returns
// the new index. The name goes to column 3 and the number to column 14 of row 9 of the copy.
int TFrm_DWTZB::addInvestee(cell::SheetOps &cell, const QString &name, const QString &number) {
    const int n = cell.GetTotalSheets();
    cell.InsertSheet(n, 1);
    cell.CopySheet(n, kTemplateSheet);
    cell.SetCellString(3, 9, n, name);
    cell.SetCellString(14, 9, n, number);
    cell.SetSheetLabel(n, investeeLabel(name, number));
    return n;
}

void TFrm_DWTZB::PSetStatus(bool listShown) {
    PFrame->setVisible(listShown);
    pnl_New->setVisible(!listShown);
}

void TFrm_DWTZB::PSetTree() {
    // Without a workbook the tree keeps what it showed.
    if (!Cell) return;
    tvBB->clear();
    auto *root = new QTreeWidgetItem(tvBB, {QStringLiteral("对外投资情况表（表八）")});
    // Sheets below kFirstInvestee are not investee copies and stay out of the tree.
    for (int s = kFirstInvestee; s < Cell->GetTotalSheets(); ++s) {
        auto *item = new QTreeWidgetItem(root, {Cell->GetSheetLabel(s)});
        // The node knows its sheet: a delete removes that sheet, not the first one of the same label.
        item->setData(0, Qt::UserRole, s);
    }
    tvBB->expandAll();
}

void TFrm_DWTZB::FormActivate() {
    PSetStatus(true);
    PSetTree();
}

void TFrm_DWTZB::btnnewClick() {
    PSetStatus(false);
    edtQYMC->clear();
    edtNSRSBH->clear();
    edtQYMC->setFocus();
}

void TFrm_DWTZB::btnRetClick() { PSetStatus(true); }

void TFrm_DWTZB::btnSaveClick() {
    buttonPanel->setFocus();
    if (!Cell) return;
    const QString name = edtQYMC->text(), number = edtNSRSBH->text();
    // Both texts are tested trimmed, so a text of spaces counts as missing.
    if (name.trimmed().isEmpty()) {
        inform(QStringLiteral("请输入企业名称"));
        edtQYMC->setFocus();
        return;
    }
    if (number.trimmed().isEmpty()) {
        inform(QStringLiteral("请输入纳税人识别号"));
        edtNSRSBH->setFocus();
        return;
    }
    const QString wanted = investeeLabel(name.trimmed(), number.trimmed());
    // Each copy's label, trimmed, is compared with the label built from the trimmed entry, so the
    // same investee typed with extra spaces is still refused.
    for (int s = kFirstInvestee; s < Cell->GetTotalSheets(); ++s)
        if (Cell->GetSheetLabel(s).trimmed() == wanted) {
            inform(QStringLiteral("已经存在了该企业的【对外投资情况表】信息,不能再增加"));
            edtNSRSBH->setFocus();
            return;
        }
    addInvestee(*Cell, name, number);
    // The new sheet marks this dialog's input as saved.
    ui::unsavedInputOf(this).saved();
    PSetTree();
    inform(QStringLiteral("保存成功"));
    PSetStatus(true);
}

void TFrm_DWTZB::btnDelClick() {
    QTreeWidgetItem *node = tvBB->currentItem();
    // The root node has no parent and stands for no sheet.
    if (!node || !node->parent()) {
        inform(QStringLiteral("请选择要删除的报表"));
        return;
    }
    if (!Cell) return;
    const int sheet = node->data(0, Qt::UserRole).toInt();
    // The stored index is used only while it still names a copy that carries the node's label. A
    // tree that no longer matches the workbook refuses the delete.
    if (sheet < kFirstInvestee || sheet >= Cell->GetTotalSheets() || Cell->GetSheetLabel(sheet) != node->text(0)) {
        inform(QStringLiteral("报表删除错误"));
        return;
    }
    if (!ui::dialogs().askYesNo(QStringLiteral("请确认要删除本报表【") + node->text(0) + QStringLiteral("】吗?"),
                           ui::titleSystemInfo()))
        return;
    Cell->DeleteSheet(sheet, 1);
    // The delete moves every later sheet down by one, so the indices stored in the nodes are
    // rebuilt.
    PSetTree();
}

}  // namespace qx::business
