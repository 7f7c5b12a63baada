/*
 * Prints investors' returns. A small chooser dialog asks whether to print one investor or all of
 * them, and a report view opens the print template together with the saved return data.
 * fbPrintDataPersonInvest builds a TFrm_GRSDS_BBView from the template, saved-data and map paths,
 * reads the map, and shows TFrm_PrintSet. Only after the chooser is accepted does it open the data
 * through FormActivate. The chooser's Mode tells the caller which button closed it: 0 previews one
 * picked investor's row, 1 prints every partner in turn. The view owns its DataCell and deletes it
 * when the print function returns.
 */
#include "qx/grdzhhhqy/PrintInvest.h"

#include "qx/ProgramFolder.h"
#include "qx/ui/AreaWindow.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::grdzhhhqy {

namespace {
QString printText(const char *text) { return QString::fromUtf8(text); }
}  // namespace

TFrm_PrintSet::TFrm_PrintSet(QWidget *parent) : ui::FormDialog(parent) {
    ui::keepsNoInput(this, "a choice of how to print");
    setObjectName(QStringLiteral("Frm_PrintSet"));
    setWindowTitle(printText("打印导航"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    auto *v = new QVBoxLayout(this);
    Label1 = new QLabel(printText("请选择自然人信息："), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setMinimumWidth(260);
    // Picks the person whose form prints.
    ui::notInput(ComboBox1);
    v->addWidget(Label1);
    v->addWidget(ComboBox1);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(printText("单个打印"), this);
    Button2 = new QPushButton(printText("连续打印"), this);
    Button3 = new QPushButton(printText("退出"), this);
    for (QPushButton *b : {Button1, Button2, Button3}) buttons->addWidget(b);
    v->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

// Mode 0 means print only the investor picked in ComboBox1. The caller reads Mode after exec
// returns Accepted, so it must be set before accept().
void TFrm_PrintSet::Button1Click() {
    Mode = 0;
    accept();
}
// Mode 1 asks for every listed investor to print one after another.
void TFrm_PrintSet::Button2Click() {
    Mode = 1;
    accept();
}
// A rejected dialog leaves Mode unread, so the caller prints nothing.
void TFrm_PrintSet::Button3Click() { reject(); }

TFrm_GRSDS_BBView::TFrm_GRSDS_BBView(QWidget *parent) : TFrm_BBView(parent) {
    // DataCell holds the saved return data apart from the template view. It has no parent widget,
    // which is why the destructor deletes it.
    DataCell = new cellview::TCell(nullptr);
    DataCell->LocalizeControl(2052);
    // Until a caller replaces this hook, activating the view opens the saved data file.
    OnActivate = [this] { FormActivate(); };
}

TFrm_GRSDS_BBView::~TFrm_GRSDS_BBView() { delete DataCell; }

void TFrm_GRSDS_BBView::FormActivate() {
    TFrm_BBView::FormActivate();
    // Any result other than 1 counts as a failed open and shows the cell's own failure text. The
    // caller then checks the file names and stops.
    const int answer = DataCell->OpenFile(DataFile, templatePassword());
    if (answer != 1)
        ui::dialogs().warn(DataCell->OpenFailureText(), ui::titleSystemInfo());
}

// Sets up the preview for one investor: cells first, then the print design looked up by
// ReportCode, then the paper.
void TFrm_GRSDS_BBView::OnGRSDSActive() {
    PcellInit();
    PSearchPrintDesign(ReportCode);
    PSetPrintPaper();
}

// ---------------------------------------------------------------- the return's print

void TFrm_GRSDSBase::fbPrintDataPersonInvest(const QString &taxKind, const QString &reportType, const QString &dataFile,
                                             const QString &printTemplate, const QString &mapFile) {
    // The view is destroyed on every exit path, including the early returns and the catch, and its
    // destructor frees DataCell.
    auto view = std::make_unique<TFrm_GRSDS_BBView>();
    try {
        view->SheetIndex = 0;
        view->FileName = programPath(QStringLiteral("cll/") + printTemplate);
        // A return with no saved copy leaves DataFile empty.
        view->DataFile = savedCopyPath(dataFile).value_or(QString());
        view->MapFile = programPath(mapFile);
        // ReportCode joins the tax kind, the report type and Cell_BB's current sheet index: kind
        // "05", type "8" on sheet 0 gives "0580".
        view->ReportCode = taxKind + reportType + QString::number(Cell_BB->GetCurSheet());
        if (common::DM_DB) {
            // ReportName stays unset when the type is not listed or when the name list is shorter
            // than the code list.
            const int at = common::DM_DB->BT_CODEList.indexOf(reportType);
            if (at >= 0 && at < common::DM_DB->BT_NAMEList.size()) view->ReportName = common::DM_DB->BT_NAMEList.at(at);
        }
        // Stops before any dialog when the map file yields no mapping.
        if (!view->GetMapString()) return;
        TFrm_PrintSet choose;
        choose.Label1->setText(printText("请选择投资人"));
        // Without Trans the chooser lists nobody. The list order is the order the investor rows
        // are reached by in the print.
        const auto &partners = Trans ? Trans->PartnerInfo : std::vector<common::TPartner>{};
        for (const common::TPartner &p : partners) choose.ComboBox1->addItem(p.RP_NAME);
        choose.ComboBox1->setCurrentIndex(0);
        if (choose.exec() != QDialog::Accepted) return;
        // A print template or saved return that did not open was said with its cause: nothing is
        // printed without the investors' saved figures.
        view->FormActivate();
        if (view->CeLL_View->GetFileName().isEmpty() || view->DataCell->GetFileName().isEmpty()) return;
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        // The template sheet's print range is copied into the view's bounds before either print
        // path runs.
        view->CeLL_View->GetPrintRangeEx(view->SheetIndex, c1, r1, c2, r2);
        view->StartCol = c1, view->StartRow = r1, view->EndCol = c2, view->EndRow = r2;
        if (choose.Mode == 0) {
            // The picked list index is offset by kFirstInvestorRow to reach that investor's row in
            // the data.
            view->SetPreData(view->DataCell, choose.ComboBox1->currentIndex() + kFirstInvestorRow);
            // Replaces the constructor's hook, so activating the preview sets up printing instead
            // of reopening data that is already open. The raw pointer stays valid because the view
            // outlives exec.
            view->OnActivate = [v = view.get()] { v->OnGRSDSActive(); };
            view->exec();
        } else {
            // Prints once per listed partner; with no partners the count is zero.
            view->PrintAll(view->DataCell, int(partners.size()));
        }
    } catch (const std::exception &e) {
        // A map value that is no cell or a printer that fails ends the print, said with its cause.
        ui::dialogs().warn(db::failureText(e, QStringLiteral("打印失败")));
    }
}

}  // namespace qx::grdzhhhqy
