/*
 * Runs a one-page wizard that asks for the tax period of an investors' return, shows the values
 * that will be prefilled, and opens the return through the form catalogue. The current step is
 * told by which of SPNext and SPFinish is visible. SPNextClick checks the dates, keeps them as
 * text and shows the summary table over the page. spPoriClick goes back a step or closes the
 * wizard. SPFinishClick passes the kept period to the catalogue opener for kReturnClass. levyYear,
 * beginDate and endDate hold values only after a successful SPNextClick.
 */
#include "qx/grdzhhhqy/WizardCzhj.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/ui/Dialogs.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::grdzhhhqy {

namespace {
QString czhjText(const char *text) { return QString::fromUtf8(text); }
}  // namespace

TFrm_Wiszard_GRSDS_CZHJ::TFrm_Wiszard_GRSDS_CZHJ(QWidget *owner) : TFrm_WiszardParent(owner) {
    setObjectName(QStringLiteral("Frm_Wiszard_GRSDS_CZHJ"));
    setWindowTitle(czhjText("个人独资和合伙企业投资者个人所得税（查账汇缴）填写向导"));
    auto *page = new QWidget;
    // The period the return opens for and a summary of it: a choice, nothing kept.
    ui::notInput(page);
    auto *grid = new QGridLayout(page);
    lbl3 = new QLabel(czhjText("请设置税款所属期限："), page);
    lbl1 = new QLabel(czhjText("税款所属期限起："), page);
    lbl2 = new QLabel(czhjText("税款所属期限止："), page);
    dtkStart = new QDateEdit(page);
    dtkEnd = new QDateEdit(page);
    for (QDateEdit *d : {dtkStart, dtkEnd}) {
        // Dates display without zero padding but are kept as yyyy-MM-dd, so month 3 shows as 3 and
        // is stored as 03.
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        d->setCalendarPopup(true);
    }
    dtkStart->setObjectName(QStringLiteral("dtkStart"));
    dtkEnd->setObjectName(QStringLiteral("dtkEnd"));
    grid->addWidget(lbl3, 0, 0, 1, 2);
    grid->addWidget(lbl1, 1, 0);
    grid->addWidget(dtkStart, 1, 1);
    grid->addWidget(lbl2, 2, 0);
    grid->addWidget(dtkEnd, 2, 1);
    grid->setRowStretch(3, 1);
    grpInitSheet = new QGroupBox(czhjText("设置报表初始值"), page);
    auto *box = new QVBoxLayout(grpInitSheet);
    // Four rows of name and value, read-only.
    CellInitData = new QTableWidget(4, 2, grpInitSheet);
    CellInitData->horizontalHeader()->hide();
    CellInitData->verticalHeader()->hide();
    CellInitData->horizontalHeader()->setStretchLastSection(true);
    CellInitData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->addWidget(CellInitData);
    grid->addWidget(grpInitSheet, 0, 0, 4, 2);   // covers the page
    SetStepFrames({page});
    // Centred on the primary screen at construction; with no screen the wizard is not moved.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrm_Wiszard_GRSDS_CZHJ::FormShow() {
    // One page; the buttons tell the step (the summary covers the page on the second).
    PsetWizardStatu(0);
    grpInitSheet->hide();
    SPFinish->hide();
    SPNext->show();
    // Defaults to the whole previous calendar year.
    const int year = Today.year() - 1;
    dtkStart->setDate(QDate(year, 1, 1));
    dtkEnd->setDate(QDate(year, 12, 31));
}

void TFrm_Wiszard_GRSDS_CZHJ::SPNextClick() {
    const QString startText = dtkStart->text().trimmed(), endText = dtkEnd->text().trimmed();
    // Checks the displayed text before comparing the dates themselves.
    if (startText.isEmpty() || endText.isEmpty()) {
        ui::dialogs().warn(czhjText("【税款所属期限起】或【税款所属期限止】不能为空！"), ui::titleSystemInfo());
        return;
    }
    const QDate start = dtkStart->date(), end = dtkEnd->date();
    // Equal dates pass, so a one-day period is accepted.
    if (end < start) {
        ui::dialogs().warn(czhjText("【税款所属期限起】必须小于等于【税款所属期限止】！"), ui::titleSystemInfo());
        return;
    }
    grpInitSheet->show();
    SPNext->hide();
    SPFinish->show();
    // The levy year comes from the start date only, even when the period crosses a year end.
    levyYear = start.toString(QStringLiteral("yyyy"));
    beginDate = start.toString(QStringLiteral("yyyy-MM-dd"));
    endDate = end.toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList heads{czhjText("纳税人名称"), czhjText("纳税人编码"), czhjText("申报开始日期"), czhjText("申报结束日期")};
    const QStringList values{Trans ? Trans->GetQYMC() : QString(), Trans ? Trans->GetQYBH() : QString(), beginDate,
                             endDate};
    for (int r = 0; r < 4; ++r) {
        auto *h = new QTableWidgetItem(heads[r]);
        // Head cells get a cyan background to set them apart from the values.
        h->setBackground(QColor(0, 255, 255));
        CellInitData->setItem(r, 0, h);
        CellInitData->setItem(r, 1, new QTableWidgetItem(values[r]));
    }
}

void TFrm_Wiszard_GRSDS_CZHJ::spPoriClick() {
    // A hidden Finish button means the first step, where going back closes the wizard.
    if (SPFinish->isHidden()) {
        close();
        return;
    }
    grpInitSheet->hide();
    SPFinish->hide();
    SPNext->show();
}

void TFrm_Wiszard_GRSDS_CZHJ::SPFinishClick() {
    // With no catalogue, or no opener for kReturnClass, the wizard warns and stays open.
    const common::FormOpener *opener = Catalogue ? Catalogue->find(kReturnClass) : nullptr;
    if (!opener) {
        ui::dialogs().warn(czhjText("该功能暂不可用"), ui::titleSystemInfo());
        return;
    }
    common::OpenState state;
    state.trans = Trans;
    state.area = Area;
    // Mode 0 with sbfs "0" opens a new return from the blank template, for the period chosen on
    // the previous step.
    state.args = {{QStringLiteral("mode"), 0},
                  {QStringLiteral("sbfs"), QStringLiteral("0")},
                  {QStringLiteral("fillDate"), Today.toString(QStringLiteral("yyyy-MM-dd"))},
                  {QStringLiteral("fileName"), QStringLiteral("D_PINVESTCOMHJ.cll")},
                  {QStringLiteral("beginDate"), beginDate},
                  {QStringLiteral("endDate"), endDate},
                  {QStringLiteral("levyYear"), levyYear}};
    opened_ = (*opener)(state);
    // A top-level widget that the opener left hidden is shown here; a widget with a parent is left
    // to that parent.
    if (opened_ && !opened_->isVisible() && !opened_->parentWidget()) opened_->show();
    close();
}

}  // namespace qx::grdzhhhqy
