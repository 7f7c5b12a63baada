/*
 * Builds, fills and sends a real-estate cost declaration form. A spreadsheet template is opened
 * and filled with the project's identity and prior amounts; the entered amounts are then read back
 * into a record, sent as an A107 report, and stored locally when the reply reports success.
 * costItems gives the fixed item table that both the history fill and the record build walk, so
 * its order fixes the order of ITEMVALUES and HISVALUES. PsetFormInit builds the CellPos map
 * before opening the template, because every cell write goes through it. costRecord_,
 * invoiceTrans_ and rights_ are read by several steps, and each is checked for null before use.
 */
#include "qx/realty/RealCost.h"

#include "qx/FileUtil.h"
#include "qx/Money.h"
#include "qx/ProgramFolder.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QPushButton>

namespace qx::realty {
namespace {

// Decodes a literal as UTF-8 into a QString; every Chinese caption and message below goes through
// it.
QString s(const char *text) { return QString::fromUtf8(text); }
// Both the reply envelope's code and the first result's RESULTCODE are compared with this; any
// other value counts as failure.
const QString kSuccess = QStringLiteral("90000000");
const QString kTemplate = QStringLiteral("d_realty_cost.cll");
// Read into TCellPos; every named cell below, such as sbsqcaption or an item name, resolves
// through it.
const QString kPositions = QStringLiteral("d_realty_cost.xml");


}  // namespace

// Every false-flagged entry comes first and the nine true-flagged ones come last. The history
// loops take indices from 0 up to HistoryCount, so they reach the leading entries first. The
// numbers 3, 10, 19, 24, 36, 51 and 61 appear only among the trailing entries.
const std::array<CostItem, common::REALTY_COST::ItemCount> &costItems() {
    // A function-local static is built once on first call and then returned by reference, so all
    // callers share one table.
    static const std::array<CostItem, common::REALTY_COST::ItemCount> items{{
        {1, "drc1zfdtdcrj", false},      {2, "drc2cfdjkje", false},       {4, "drc4tdzyfy", false},
        {5, "drc5gdzys", false},         {6, "drc6ldlazf", false},        {7, "drc7azdqyfzc", false},
        {8, "drc8cqbck", false},         {9, "drc9gjwqtxmdbcf", false},   {11, "drc11ghfy", false},
        {12, "drc12sjfy", false},        {13, "drc13xmkxxyjfy", false},   {14, "drc14swfy", false},
        {15, "drc15dzfy", false},        {16, "drc16ktfy", false},        {17, "drc17chfy", false},
        {18, "drc18qtypfzc", false},     {20, "drc20jzgcfy", false},      {21, "drc21azgcfy", false},
        {22, "drc22zfgcbsfy", false},    {23, "drc23qtjzazgcfy", false},  {25, "drc25kfxqndl", false},
        {26, "drc26gsgczc", false},      {27, "drc27gdgczc", false},      {28, "drc28gqgczc", false},
        {29, "drc29gwgczc", false},      {30, "drc30ghgczc", false},      {31, "drc31txgczc", false},
        {32, "drc32zmgczc", false},      {33, "drc33hwgczc", false},      {34, "drc34lhfy", false},
        {35, "drc35qtssgcfsdzc", false}, {37, "drc37wyglyffy", false},    {38, "drc38bdzfy", false},
        {39, "drc39rlzfy", false},       {40, "drc40scfy", false},        {41, "drc41jwhyffy", false},
        {42, "drc42pcsyffy", false},     {43, "drc43yeyyffy", false},     {44, "drc44xxyffy", false},
        {45, "drc45tesyffy", false},     {46, "drc46ggcsfy", false},      {47, "drc47zxcpyffy", false},
        {48, "drc48ydtxyffy", false},    {49, "drc49qtfyyxggssfy", false}, {50, "drc50szptf", false},
        {52, "drc52glrygz", false},      {53, "drc53zgflf", false},       {54, "drc54zjf", false},
        {55, "drc55xlf", false},         {56, "drc56bgf", false},         {57, "drc57sdf", false},
        {58, "drc58ldbhf", false},       {59, "drc59zzftxf", false},      {60, "drc60qtfsdjjfy", false},
        {3, "drc3xj", true},             {10, "drc10xj", true},           {19, "drc19xj", true},
        {24, "drc24xj", true},           {36, "drc36xj", true},           {51, "drc51xj", true},
        {61, "drc61xj", true},           {62, "drc62fdckfcbhj", true},    {63, "drc63cbfyzj", true},
    }};
    return items;
}

// ---------------------------------------------------------------- the base of message-declared forms

Tfm_NetReportParent::Tfm_NetReportParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *rights)
    : business::TFrm_SingleParent(owner, nullptr), invoiceTrans_(invoiceTrans), rights_(rights) {}

Tfm_NetReportParent::~Tfm_NetReportParent() = default;

// SaveEdit commits the cell being typed in, and CalculateAll recomputes the formulas, so the
// totals read afterwards are current; the cursor then moves one row down.
void Tfm_NetReportParent::beforeSave() {
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    Cell_BB->MoveToCell(Cell_BB->GetCurrentCol(), Cell_BB->GetCurrentRow() + 1);
}

bool Tfm_NetReportParent::PcellInit() {
    // The template is opened only while no file is loaded, so a second call reuses the sheet
    // already open.
    if (Cell_BB->GetFileName().isEmpty()) {
        // Starting from FileMissing makes a rejected name report the same way as an absent file.
        int rc = cell::OpenCode::FileMissing;
        // The template name is the form's own, never a path.
        if (!FileName.isEmpty() && !FileName.contains(QLatin1Char('/')) && !FileName.contains(QLatin1Char('\\')) &&
            FileName != QLatin1String("..") && FileName != QLatin1String("."))
            rc = Cell_BB->OpenFile(programPath(QStringLiteral("cll/") + FileName), QString());
        // Any result other than Opened warns with the cell's own failure text and returns false;
        // the derived init then disables saving.
        if (rc != cell::OpenCode::Opened) {
            ui::dialogs().warn(Cell_BB->OpenFailureText(), ui::titleSystemInfo());
            return false;
        }
    }
    cell::showAsForm(*Cell_BB);
    // Index 0 matches the single sheet that PsetListValue registers.
    PSetHelpContent(HelpKeyList, HelpTextList, HelpLinkList, 0);
    return true;
}

// The base refuses every pre-check and leaves the message argument untouched.
bool Tfm_NetReportParent::prevCheck(const QString &, common::TInvoiceTrans *, QString &) { return false; }

// ---------------------------------------------------------------- the cost declaration

Tfm_RealtyCostReport::Tfm_RealtyCostReport(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *rights)
    : Tfm_NetReportParent(owner, invoiceTrans, rights) {
    setObjectName(QStringLiteral("fm_RealtyCostReport"));
    setWindowTitle(s("房地产开发企业成本费用申报表"));
    // Declared by message: no help, check or print; saving and closing stay.
    tbHelp->setVisible(false);
    tbcheck->setVisible(false);
    tbPrint->setVisible(false);
}

Tfm_RealtyCostReport::~Tfm_RealtyCostReport() = default;

// Takes the year from characters 0–3 and the month from characters 5–6 of each string, which fits
// text shaped like YYYY-MM-DD. A shorter string gives empty pieces from mid, not an error.
QString Tfm_RealtyCostReport::periodCaption(const QString &begin, const QString &end) {
    return s("报表所属期间：") + begin.mid(0, 4) + s("年") + begin.mid(5, 2) + s("月至") + end.mid(0, 4) + s("年") +
           end.mid(5, 2) + s("月");
}

void Tfm_RealtyCostReport::PsetFormInit() {
    // It must be set before PcellInit, which opens the template by this name.
    FileName = kTemplate;
    try {
        CellPos = std::make_unique<common::TCellPos>(kPositions, Cell_BB);
    } catch (const ReadError &e) {
        // Without its map every amount would read 0 and be declared so: the form does not open.
        ui::dialogs().warn(db::failureText(e, s("加载数据模板错误")), ui::titleSystemInfo());
        btnSave->setEnabled(false);
        return;
    }
    SetPolicyDir(QString());
    // The help lists must be filled before PcellInit, which hands them to PSetHelpContent.
    PsetListValue();
    // A template that did not open leaves the form empty: nothing on it is to be declared.
    if (!PcellInit()) btnSave->setEnabled(false);
    // The handler is called directly because adding the first item may already have made index 0
    // current, and then setCurrentIndex emits no change.
    if (cbBBSelect->count() > 0) {
        cbBBSelect->setCurrentIndex(0);
        cbBBSelectChange();
    }
}

void Tfm_RealtyCostReport::PsetListValue() {
    // Everything is cleared first so that repeated calls do not pile up entries; the one sheet
    // index "0" pairs with the one combo entry.
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    cbBBSelect->clear();
    SheetIndexList << QStringLiteral("0");
    cbBBSelect->addItem(s("房地产开发企业成本费用申报表"));
}

bool Tfm_RealtyCostReport::PcellInit() {
    // Header cells are written only after the base has opened the template, and each only when its
    // source object exists; history values come last.
    if (!Tfm_NetReportParent::PcellInit()) return false;
    if (costRecord_) CellPos->SetCellString(QStringLiteral("sbsqcaption"), periodCaption(costRecord_->BEGINDATE, costRecord_->ENDDATE));
    if (invoiceTrans_) {
        CellPos->SetCellString(QStringLiteral("rtpidentifyid"), invoiceTrans_->RTP_IDENTIFYID);
        CellPos->SetCellString(QStringLiteral("rtpname"), invoiceTrans_->RTP_NAME);
    }
    if (costRecord_) {
        CellPos->SetCellString(QStringLiteral("rririd"), costRecord_->RRIR_ID);
        CellPos->SetCellString(QStringLiteral("rrirname"), costRecord_->RRIR_NAME);
    }
    PcellInitHistoryData();
    return true;
}

void Tfm_RealtyCostReport::PcellInitHistoryData() {
    if (!costRecord_) return;
    const auto &items = costItems();
    // For each of the first HistoryCount items, writes the "t"-prefixed cell. When REPEATFLAG is 1
    // it writes the difference from the earlier value: an item of 12345.60 with a history of
    // 2000.00 writes 10345.60.
    for (int i = 0; i < common::REALTY_COST::HistoryCount; ++i) {
        Money value = Money::fromString(costRecord_->ITEMVALUES.value(i).trimmed());
        if (costRecord_->REPEATFLAG == 1) value = value - Money::fromString(costRecord_->HISVALUES.value(i).trimmed());
        CellPos->SetCellDouble(QStringLiteral("t") + QLatin1String(items[size_t(i)].name), value.toDouble());
    }
    // Recomputes so that formulas depending on the t cells show the new values.
    Cell_BB->CalculateAll();
}

// Every record is built with STATE "1". Identity and period are copied from costRecord_ when
// present, and ITEMVALUES holds every item in costItems order. HISVALUES holds the t cells of the
// first HistoryCount items, both as two-decimal text.
std::unique_ptr<common::REALTY_COST> Tfm_RealtyCostReport::CreatePrec() const {
    auto rec = std::make_unique<common::REALTY_COST>();
    rec->STATE = QStringLiteral("1");
    if (costRecord_) {
        rec->RRIR_ID = costRecord_->RRIR_ID;
        rec->RRIR_NAME = costRecord_->RRIR_NAME;
        rec->BEGINDATE = costRecord_->BEGINDATE;
        rec->ENDDATE = costRecord_->ENDDATE;
        rec->REPEATFLAG = costRecord_->REPEATFLAG;
        // HISLIST is copied only when costRecord_ points to one.
        if (costRecord_->HISLIST) rec->HISLIST = *costRecord_->HISLIST;
    }
    if (rights_) rec->USERID = rights_->USERID;
    const auto &items = costItems();
    for (const CostItem &item : items)
        rec->ITEMVALUES << Money::fromDouble(CellPos->GetCellDouble(QLatin1String(item.name)), 2).toString(2);
    for (int i = 0; i < common::REALTY_COST::HistoryCount; ++i)
        rec->HISVALUES << Money::fromDouble(CellPos->GetCellDouble(QStringLiteral("t") + QLatin1String(items[size_t(i)].name)), 2)
                              .toString(2);
    return rec;
}

bool Tfm_RealtyCostReport::SaveData() {
    try {
        std::unique_ptr<common::BaseReport> report = common::T_ReportFactory::GetReport(QStringLiteral("A107"), invoiceTrans_);
        auto *request = dynamic_cast<common::TReport_A107 *>(report.get());
        // If the factory returns anything other than an A107 report, the call returns false
        // without any message.
        if (!request) return false;
        // The built record is moved into the request list; the temporary unique_ptr is freed at
        // the end of the statement.
        request->RequestList().Add(std::move(*CreatePrec()));
        request->initData();
        QString code, message, error;
        // A failed send shows its error text, while a refused envelope code shows the server's own
        // message.
        if (!request->Send(code, message, error)) {
            ui::dialogs().warn(s("获取报文信息失败:") + error, ui::titleSystemInfo());
            return false;
        }
        if (code != kSuccess) {
            ui::dialogs().warn(message, ui::titleSystemInfo());
            return false;
        }
        // Only the first result is examined; when it is absent the dialog shows the transport
        // error text, which may be empty.
        const common::REALTY_COST *first = request->Answer()->ResultList().Item<common::REALTY_COST>(0);
        if (!first) {
            ui::dialogs().showMessage(s("保存失败,错误原因:") + error);
            return false;
        }
        if (first->RESULTCODE != kSuccess) {
            ui::dialogs().showMessage(s("保存失败,错误原因:[") + first->RESULTCODE + QLatin1Char(']') + first->REMARK);
            return false;
        }
        // The bureau holds the declaration from here on. When it cannot be kept here as well, that
        // is said with its cause, never "申报成功！": the project's next declaration would miss
        // this period. The bureau's cost history brings it back with the project's download.
        try {
            common::TInvoiceCommonClass::saveRealtyCost(*first);
        } catch (const db::Error &e) {
            ui::dialogs().warn(db::withCause(s("税务机关已接收本次申报，但本地保存申报记录失败，请重新下载该项目信息！"), e),
                               ui::titleSystemInfo());
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        ui::dialogs().warn(db::failureText(e, s("发送报文异常！")), ui::titleSystemInfo());
        return false;
    }
}

void Tfm_RealtyCostReport::btnSaveClick() {
    // Without costRecord_ the confirmation prompt shows empty dates.
    const QString begin = costRecord_ ? costRecord_->BEGINDATE : QString();
    const QString end = costRecord_ ? costRecord_->ENDDATE : QString();
    if (!ui::dialogs().askYesNo(s("确定要申报") + begin + s("至") + end + s("的成本费用吗?"), ui::titleSystemInfo()))
        return;
    // One declaration per opening: the button does not come back, also after a refusal.
    btnSave->setEnabled(false);
    // beforeSave must run before SaveData so that CreatePrec reads committed edits and
    // recalculated totals.
    beforeSave();
    if (SaveData()) ui::dialogs().warn(s("申报成功！"), ui::titleSystemMessage());
}

}  // namespace qx::realty
