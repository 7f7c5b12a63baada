// The declaration panel: its items and what each of them opens.
#include "qx/main/DeclNav.h"
#include "shell/EditionSeam.h"

#include "qx/business/CheckCell.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/main/ShellHooks.h"
#include "qx/ui/Dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::main {

// Points at the panel built most recently; TfrmSBYF checks it so that a confirmed month does not
// open a second panel.
TFrm_Nav *Frm_Nav = nullptr;

using common::TCommonClass;

namespace {
const QString kDeclGroup = QStringLiteral(" 申 报 表");
const QString kReportGroup = QStringLiteral(" 报 表");
const QString kPreRegGroup = QStringLiteral(" 预登记表");
const QString kSearchGroup = QStringLiteral(" 查询");
const QString kSystemGroup = QStringLiteral(" 系统管理");

// True only for exactly "0" or "1"; an empty or any other value makes the enterprise income tax
// handlers refuse with a warning naming the company.
bool pureProfitFlagSet(const QString &cyl) { return cyl == QLatin1String("0") || cyl == QLatin1String("1"); }
}  // namespace

// Trans may be null: most handlers that read it return first, and the rest hand it to lookups and
// checks as is.
TFrm_Nav::TFrm_Nav(QWidget *owner, common::TTrans *trans, Edition edition) : TNavPanel(owner, edition), Trans(trans) {
    setObjectName(QStringLiteral("Frm_Nav"));
    setWindowTitle(QStringLiteral("开始申报"));
    // Registered before buildItems, so the global already points here while the items are built.
    Frm_Nav = this;
    buildItems();

    lblTitle = new QLabel(QStringLiteral("开始申报"), content);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPixelSize(22);
    f.setBold(true);
    lblTitle->setFont(f);
    lblTitle->setStyleSheet(QStringLiteral("color: #1d3355;"));
    lblHelp = new QLabel(content);
    lblHelp->setObjectName(QStringLiteral("lblHelp"));
    lblHelp->hide();
    auto *layout = new QVBoxLayout(content);
    // Narrow side margins: with the widest group bar the panel still fits a 1024-pixel screen.
    layout->setContentsMargins(16, 20, 16, 20);
    layout->setSpacing(16);
    layout->addWidget(lblTitle);
    // The flow widget takes stretch 1 and therefore all spare height, leaving the title and help
    // label at their natural size.
    layout->addWidget(buildFlow(), 1);
    layout->addWidget(lblHelp);
    content->setObjectName(QStringLiteral("navContent"));
    // A plain QWidget paints a style-sheet background only with WA_StyledBackground, so without it
    // the white background would not show.
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#navContent { background: #ffffff; }"));
}

TFrm_Nav::~TFrm_Nav() {
    // Cleared only if it still points here, so destroying an older panel does not wipe a newer
    // panel's registration.
    if (Frm_Nav == this) Frm_Nav = nullptr;
}

// With no Trans the id is empty, and the workbook lookups then search under an empty taxpayer id.
QString TFrm_Nav::taxpayerId() const { return Trans ? Trans->GetQYBH() : QString(); }

void TFrm_Nav::buildItems() {
    // visible=false still creates the button, just hidden, while an edition that shows() rejects
    // creates no button at all; every item here keeps edition at Both.
    struct Item {
        const char *caption;
        bool visible;
        void (TFrm_Nav::*handler)();
        InEdition edition = InEdition::Both;
    };
    // The older returns of personal income, property, vehicle and land tax and the two
    // pre-registrations show in the second build only.
    const bool older = edition::olderReturnsVisible();
    // Order in each array is the order of the buttons in its group.
    const Item declarations[] = {
        {"营业税申报", true, &TFrm_Nav::yyssbClick},
        {"个人所得税申报", older, &TFrm_Nav::grsdsClick},
        {"印花税申报", true, &TFrm_Nav::yhssbClick},
        {"房产税申报", older, &TFrm_Nav::fcsClick},
        {"车船税申报", older, &TFrm_Nav::ccsClick},
        {"土地税申报", older, &TFrm_Nav::tdsClick},
        {"原国税项目申报", true, &TFrm_Nav::ygsxmClick},
        {"企业所得税申报(预缴)", true, &TFrm_Nav::qysdsyjClick},
        // Hidden for every taxpayer: no export the operator reaches carries what the table saves.
        {"汇总纳税分支机构企业所得税分配表", false, &TFrm_Nav::hznsfzjgClick},
        {"企业所得税申报(汇缴)", true, &TFrm_Nav::qysdshjClick},
        {"个人投资企业和合伙企业投资者个人所得税核定申报", false, &TFrm_Nav::grtzqyhdClick},
        {"个人投资企业和合伙企业投资者个人所得税查账申报", false, &TFrm_Nav::grtzqyhhClick},
        {"扣缴企业所得税报告表", true, &TFrm_Nav::kjqysdsClick},
        {"企业年度关联业务往来报告表", true, &TFrm_Nav::qysdsglClick},
        {"企业清算所得税申报表", true, &TFrm_Nav::qysdsqsClick},
        {"个人独资企业和合伙企业投资者个人所得税汇总申报", true, &TFrm_Nav::grdzhzClick},
        {"个人独资企业和合伙企业投资者个人所得税申报", true, &TFrm_Nav::grdzsbClick},
        {"个人独资企业、合伙企业清算所得", true, &TFrm_Nav::grdzqsClick},
        {"个人独资企业和合伙企业投资者个人所得税申报（查账汇缴）", true, &TFrm_Nav::grdzczhjClick},
    };
    const Item reports[] = {{"财务报表", true, &TFrm_Nav::cwbbClick}};
    const Item preRegistration[] = {{"土地情况登记", older, &TFrm_Nav::groundRegClick},
                                    {"房产情况登记", older, &TFrm_Nav::houseRegClick}};
    const Item search[] = {{"申报数据查询", true, &TFrm_Nav::taxSearchClick}};
    const Item system[] = {{"申报数据网上申报", true, &TFrm_Nav::onlineClick},
                           {"当期数据介质导出", false, &TFrm_Nav::currentExpClick},
                           {"历史数据介质导出", false, &TFrm_Nav::historyExpClick},
                           {"系统设置", false, &TFrm_Nav::manaClick},
                           {"企业基本信息初始化", false, &TFrm_Nav::taxPayerInitClick}};
    // Generic over the array types; returns the group index so further items can be added to that
    // group later.
    auto add = [this](const QString &group, const auto &items) {
        const int g = groupBar->addGroup(group);
        for (const Item &i : items) {
            if (!shows(i.edition)) continue;
            // The member pointer is copied into the callback because the Item arrays are locals
            // that are gone once buildItems returns; captions are UTF-8 literals, hence fromUtf8.
            QPushButton *b = groupBar->addItem(g, QString::fromUtf8(i.caption), [this, h = i.handler] { (this->*h)(); });
            // Hidden after adding, so the button stays in its group and only its visibility
            // depends on the flag.
            b->setHidden(!i.visible);
        }
        return g;
    };
    // Edition-specific declaration items are appended to the declaration group, after the common
    // ones.
    addEditionDeclarationItems(add(kDeclGroup, declarations));
    add(kReportGroup, reports);
    add(kPreRegGroup, preRegistration);
    add(kSearchGroup, search);
    add(kSystemGroup, system);
}

// A fresh TCheckCell for each call; callers stop without a message of their own when this returns
// false.
bool TFrm_Nav::checkCSHData(const QString &taxKind, const QString &levyType) {
    business::TCheckCell check;
    return check.fCheckCSHData(Trans, taxKind, levyType);
}

// Returns false when the lookup failed (already warned) or the existence check refused, and true
// once the form was opened.
bool TFrm_Nav::openWorkbook(const QString &function, const QString &formClass, const QString &taxKind,
                            const QString &levyType, const QString &templateName, bool priorCheck,
                            const QString &newFormClass) {
    const auto o = findWorkbookReturn(taxpayerId(), taxKind, levyType, templateName);
    if (!o) return false;
    // Only a saved return with priorCheck goes through fCheckExistData; a new return always opens.
    if (o->saved && priorCheck) {
        business::TCheckCell check;
        if (!check.fCheckExistData(Trans, taxKind, levyType, o->rec.DT_ID)) return false;
    }
    // Parsed as (saved || no newFormClass) ? formClass : newFormClass, so newFormClass is used
    // only for a return that is not yet saved; every call in this file leaves it empty.
    openForm(function, o->saved || newFormClass.isEmpty() ? formClass : newFormClass, o->state());
    return true;
}

// ---------------------------------------------------------------- grid returns

void TFrm_Nav::yyssbClick() { openForm(QStringLiteral("营业税申报"), QStringLiteral("TFrm_YYSSB")); }
// Grid returns open directly: no workbook lookup, no check, and openForm's default state and
// ownership.
void TFrm_Nav::grsdsClick() { openForm(QStringLiteral("个人所得税申报"), QStringLiteral("TFrm_GRSDSSB")); }
void TFrm_Nav::yhssbClick() { openForm(QStringLiteral("印花税申报"), QStringLiteral("TFrmYHSSB")); }
void TFrm_Nav::fcsClick() { openForm(QStringLiteral("房产税申报"), QStringLiteral("TFrm_FCSSB")); }
void TFrm_Nav::ccsClick() { openForm(QStringLiteral("车船税申报"), QStringLiteral("TFrm_CCSSB")); }
void TFrm_Nav::tdsClick() { openForm(QStringLiteral("土地税申报"), QStringLiteral("TFrm_TDSSB")); }
void TFrm_Nav::ygsxmClick() { openForm(QStringLiteral("原国税项目申报"), QStringLiteral("TFrm_YGSXMSB")); }
void TFrm_Nav::hznsfzjgClick() {
    openForm(QStringLiteral("汇总纳税分支机构企业所得税分配表"), QStringLiteral("TFrm_HZNSFZJG"));
}
void TFrm_Nav::grtzqyhdClick() {
    openForm(QStringLiteral("个人投资企业和合伙企业投资者个人所得税核定申报"), QStringLiteral("TFrm_GRTZQYHD"));
}
void TFrm_Nav::grtzqyhhClick() {
    openForm(QStringLiteral("个人投资企业和合伙企业投资者个人所得税查账申报"), QStringLiteral("TFrm_GRTZQYHH"));
}

// ---------------------------------------------------------------- enterprise income tax

void TFrm_Nav::qysdsyjClick() {
    // Without a taxpayer context the click does nothing and shows no message.
    if (!Trans) return;
    const QString cyl = Trans->GetCYL();
    if (!pureProfitFlagSet(cyl)) {
        ui::dialogs().warn(Trans->GetQYMC() + QStringLiteral("不能申报企业所得税(预缴)"));
        return;
    }
    // "1" selects levy 38, template D_EnterpriseHD.cll and TFrm_QYSDSYJB; "0" selects levy 37,
    // DEnterpriseCZ.cll and TFrm_QYSDSYJ.
    const bool assessed = cyl == QLatin1String("1");
    const QString levy = assessed ? QStringLiteral("38") : QStringLiteral("37");
    const auto o = findWorkbookReturn(taxpayerId(), QStringLiteral("51"), levy,
                                      assessed ? QStringLiteral("D_EnterpriseHD.cll") : QStringLiteral("DEnterpriseCZ.cll"));
    if (!o) return;
    // A saved return must pass fCheckExistData before it reopens; a new one opens at once.
    if (o->saved) {
        business::TCheckCell check;
        if (!check.fCheckExistData(Trans, QStringLiteral("51"), levy, o->rec.DT_ID)) return;
    }
    QVariantMap state = o->state();
    // Only the "0" case gets qysdssbfs, as the decimal text of Getqysdssblx.
    if (!assessed) state.insert(QStringLiteral("qysdssbfs"), QString::number(Trans->Getqysdssblx()));
    // Both prepayment returns are windows of their own, not owned by the panel.
    openForm(QStringLiteral("企业所得税申报(预缴)"), assessed ? QStringLiteral("TFrm_QYSDSYJB") : QStringLiteral("TFrm_QYSDSYJ"),
             state, false);
}

void TFrm_Nav::qysdshjClick() {
    if (!Trans) return;
    // A zero settlement type stops here with a warning that points to the settings, before any
    // other check.
    if (Trans->Getqysdshjlx() == 0) {
        ui::dialogs().warn(QStringLiteral("请在【系统设置】设定企业所得税汇缴类型"));
        return;
    }
    const QString cyl = Trans->GetCYL();
    if (!pureProfitFlagSet(cyl)) {
        ui::dialogs().warn(Trans->GetQYMC() + QStringLiteral("不能申报企业所得税(汇缴)"));
        return;
    }
    // "1" keeps levy 14; "0" switches to 13 only after the branch-office check below passes.
    QString levy = QStringLiteral("14");
    if (cyl == QLatin1String("0")) {
        // For "0", a declaration type of 2 together with EXISTFZJG "01" is refused, and the
        // operator is asked to import the initialisation file again.
        if (Trans->Getqysdssblx() == 2 && Trans->GetEXISTFZJG() == QLatin1String("01")) {
            ui::dialogs().warn(QStringLiteral("【企业所得税申报类型不能为分支机构】请重新导入初始化文件"));
            return;
        }
        levy = QStringLiteral("13");
    }
    // No template is needed because an unsaved settlement never uses the lookup's state and goes
    // to the wizard.
    const auto o = findWorkbookReturn(taxpayerId(), QStringLiteral("51"), levy, QString());
    if (!o) return;
    // Levy 14 reopens in Tfrm_QYSDSHJB and 13 in TFrmQYSDSHJ, each with qysdssbfs added, as a
    // window not owned by the panel.
    if (o->saved) {
        business::TCheckCell check;
        if (!check.fCheckExistData(Trans, QStringLiteral("51"), levy, o->rec.DT_ID)) return;
        QVariantMap state = o->state();
        state.insert(QStringLiteral("qysdssbfs"), QString::number(Trans->Getqysdssblx()));
        openForm(QStringLiteral("企业所得税申报(汇缴)"),
                 levy == QLatin1String("14") ? QStringLiteral("Tfrm_QYSDSHJB") : QStringLiteral("TFrmQYSDSHJ"), state,
                 false);
        return;
    }
    // A new annual settlement starts in its wizard, which opens the type A or B return itself.
    openForm(QStringLiteral("企业所得税申报(汇缴)"), QStringLiteral("TFrm_Wizard_First"),
             {{QStringLiteral("bbType"), cyl}, {QStringLiteral("sbfs"), QStringLiteral("0")}}, false);
}

// priorCheck is false, so a saved withholding report reopens without fCheckExistData.
void TFrm_Nav::kjqysdsClick() {
    // dropped: a return not opened was said by its look-up or its check
    (void)openWorkbook(QStringLiteral("扣缴企业所得税报告表"), QStringLiteral("TFrm_KJQYSDSBGB"), QStringLiteral("51"),
                 QStringLiteral("34"), QStringLiteral("QYSDSKJ.cll"), false);
}

void TFrm_Nav::qysdsglClick() {
    // No Trans guard and no existence check: a saved report reopens with its state, and a new one
    // starts the wizard with empty state.
    const auto o = findWorkbookReturn(taxpayerId(), QStringLiteral("51"), QStringLiteral("35"), QString());
    if (!o) return;
    if (o->saved) {
        openForm(QStringLiteral("企业年度关联业务往来报告表"), QStringLiteral("TFrm_QYSDSGL"), o->state());
        return;
    }
    // The related-party wizard belongs to the application, not to the panel.
    openForm(QStringLiteral("企业年度关联业务往来报告表"), QStringLiteral("TFrm_WiszardGL"), {}, false);
}

void TFrm_Nav::qysdsqsClick() {
    if (!Trans) return;
    // This notice appears on every click, before the checks that may still refuse.
    ui::dialogs().warn(QStringLiteral(
        "依照法律法规、章程协议终止经营或应税重组中取消独立纳税人资格的企业，在办理注销登记前，应当首先向税务机关办理"
        "当期企业所得税汇算清缴，然后才可以进行企业所得税清算申报。"));
    if (!pureProfitFlagSet(Trans->GetCYL())) {
        ui::dialogs().warn(Trans->GetQYMC() + QStringLiteral("不能申报企业所得税清算"));
        return;
    }
    // Refused whatever the pure-profit flag, as long as it is "0" or "1", when the declaration
    // type is 2 and EXISTFZJG is "01".
    if (Trans->Getqysdssblx() == 2 && Trans->GetEXISTFZJG() == QLatin1String("01")) {
        ui::dialogs().warn(QStringLiteral("只有一般企业或总机构才能申报企业所得税清算"));
        return;
    }
    // dropped: a return not opened was said by its look-up or its check
    (void)openWorkbook(QStringLiteral("企业清算所得税申报表"), QStringLiteral("TFrm_QSQYSDS"), QStringLiteral("51"),
                 QStringLiteral("61"), QStringLiteral("D_ENTERPRISEQS.CLL"), true);
}

// ---------------------------------------------------------------- investors' income tax

void TFrm_Nav::grdzhzClick() {
    // The check runs with an empty levy type; then exactly one partner selects levy 8 and any
    // other count, zero included, selects levy 9.
    if (!Trans || !checkCSHData(QStringLiteral("05"), QString())) return;
    // One investor: the sole-proprietorship summary; several: the partnership summary.
    if (Trans->PartnerInfo.size() == 1)
        openForm(QStringLiteral("个人独资企业和合伙企业投资者个人所得税汇总申报"),
                 QStringLiteral("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB"), {{QStringLiteral("levyType"), QStringLiteral("8")}},
                 false);
    else
        openForm(QStringLiteral("个人独资企业和合伙企业投资者个人所得税汇总申报"),
                 QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ"), {{QStringLiteral("levyType"), QStringLiteral("9")}},
                 false);
}

void TFrm_Nav::grdzsbClick() {
    if (!Trans || !checkCSHData(QStringLiteral("05"), QStringLiteral("6"))) return;
    const QString function = QStringLiteral("个人独资企业和合伙企业投资者个人所得税申报");
    // "01" opens the CZ form with levy 6, "03" the HD form with levy 7, and "02" the DE form with
    // levy 5; any other value opens nothing and shows no message.
    const QString kind = Trans->GRDZHHHQYGRSDSLX;
    if (kind == QLatin1String("01"))
        // dropped: a return not opened was said by its look-up or its check
        (void)openWorkbook(function, QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"), QStringLiteral("05"), QStringLiteral("6"),
                     QStringLiteral("D_PINVESTCOM.cll"), false);
    else if (kind == QLatin1String("03"))
        // dropped: a return not opened was said by its look-up or its check
        (void)openWorkbook(function, QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_HD"), QStringLiteral("05"), QStringLiteral("7"),
                     QStringLiteral("D_PINVESTHD.cll"), false);
    else if (kind == QLatin1String("02"))
        // dropped: a return not opened was said by its look-up or its check
        (void)openWorkbook(function, QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_DE"), QStringLiteral("05"), QStringLiteral("5"),
                     QStringLiteral("D_PINVESTDE.cll"), false);
}

void TFrm_Nav::grdzqsClick() {
    // The same levy 41 is used for the initialisation check and for the return that opens.
    if (!checkCSHData(QStringLiteral("05"), QStringLiteral("41"))) return;
    // dropped: a return not opened was said by its look-up or its check
    (void)openWorkbook(QStringLiteral("个人独资企业、合伙企业清算所得"), QStringLiteral("TFrm_GRDZHHQS"), QStringLiteral("05"),
                 QStringLiteral("41"), QStringLiteral("D_pineckonQS.cll"), false);
}

void TFrm_Nav::grdzczhjClick() {
    if (!checkCSHData(QStringLiteral("05"), QStringLiteral("23"))) return;
    const QString function = QStringLiteral("个人独资企业和合伙企业投资者个人所得税申报（查账汇缴）");
    // A saved return reopens in the CZHJ form with its state; otherwise the CZHJ wizard starts
    // with default state.
    const auto o = findWorkbookReturn(taxpayerId(), QStringLiteral("05"), QStringLiteral("23"), QString());
    if (!o) return;
    if (o->saved)
        openForm(function, QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZHJ"), o->state());
    else
        openForm(function, QStringLiteral("TFrm_Wiszard_GRSDS_CZHJ"));
}

// ---------------------------------------------------------------- business tax differential levy

// ---------------------------------------------------------------- pre-registration

void TFrm_Nav::groundRegClick() {
    // dropped: a return not opened was said by its look-up or its check
    (void)openWorkbook(QStringLiteral("土地情况登记"), QStringLiteral("TFrm_GroundReg"), QStringLiteral("15"),
                 QStringLiteral("49"), QStringLiteral("R_GroundReg.cll"), false);
}

// Like the land registration, there is no prior check, so a saved registration reopens without
// fCheckExistData.
void TFrm_Nav::houseRegClick() {
    // dropped: a return not opened was said by its look-up or its check
    (void)openWorkbook(QStringLiteral("房产情况登记"), QStringLiteral("TFrm_FCXXYDJ"), QStringLiteral("12"),
                 QStringLiteral("48"), QStringLiteral("R_HouseReg.cll"), false);
}

// ---------------------------------------------------------------- search and system

void TFrm_Nav::taxSearchClick() { openForm(QStringLiteral("申报数据查询"), QStringLiteral("TFrm_TaxSearch")); }

void TFrm_Nav::onlineClick() { openForm(QStringLiteral("申报数据网上申报"), QStringLiteral("TFrm_Online")); }

void TFrm_Nav::currentExpClick() {
    // The declaration half only: this panel hands the form no invoice context.
    openForm(QStringLiteral("当期数据介质导出"), QStringLiteral("TFrm_CurrentTransDataExp"));
}

void TFrm_Nav::historyExpClick() {
    openForm(QStringLiteral("历史数据介质导出"), QStringLiteral("TFrm_TRANSDATAEXPTMP"));
}

void TFrm_Nav::manaClick() {
    // The declaration side's settings: only the taxpayer context; a window of its own.
    openForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana"), {}, false);
}

void TFrm_Nav::taxPayerInitClick() {
    openForm(QStringLiteral("企业基本信息初始化"), QStringLiteral("TFrm_RTaxPayerInit"));
}

// Adds only the taxpayer context to a form's OpenState, null when the panel has no Trans.
void TFrm_Nav::addContexts(common::OpenState &state) const { state.trans = Trans; }

}  // namespace qx::main
