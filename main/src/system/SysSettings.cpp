// The parameter sheet of the form "系统设置": its codes and names, its filling and its saving.
#include "qx/main/SysSettings.h"
#include "system/SysSettingsPages.h"
#include "shell/EditionSeam.h"
#include "system/SystemStore.h"

#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CommonClass.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <vector>

namespace qx::main {

using common::DM_DB;
using common::TCommonClass;
using common::TInvoiceCommonClass;

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// The edition's financial statement types, in the order of their codes.
QStringList statementTypeNames() { return edition::statementTypeNames(); }

QStringList annualTypeNames() {
    return {QStringLiteral("一般企业"), QStringLiteral("金融企业"), QStringLiteral("事业单位、社会社团、民办非企业")};
}

bool sameNumber(double a, double b) { return std::fabs(a - b) < 1e-9; }

// Runs an update the settings template carries, read apart and rebuilt from the schema's own
// names: "update <table> set <column>=:<name>, ... where <column>=:<name> and <column>='<name>' ...".
// Values come from `values` (by name, case ignored) or from the quoted constants of the condition,
// always bound. A table outside `tables`, a column the table lacks or any other shape is refused.
// When the update changes no row and `insertMissing` is set, the row is inserted from the set and
// condition values. Answers the rows changed or inserted.
int runTemplateStatement(db::Connection &c, const QString &text, const QVariantMap &values, const QStringList &tables,
                         bool insertMissing) {
    static const QRegularExpression shape(
        QStringLiteral("^\\s*update\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+set\\s+(.+?)\\s+where\\s+(.+?)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(?::([A-Za-z_][A-Za-z0-9_]*)|'([A-Za-z0-9_]*)')\\s*$"));
    static const QRegularExpression andWord(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    const auto m = shape.match(text);
    if (!m.hasMatch()) throw db::Error(QStringLiteral("a settings statement must be one plain update"));
    if (!tables.contains(m.captured(1), Qt::CaseInsensitive))
        throw db::Error(QStringLiteral("table %1 is not one of the settings tables").arg(m.captured(1)));
    const QString table = db::checkedTable(c, m.captured(1));
    auto valueOf = [&](const QString &name) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        throw db::Error(QStringLiteral("the value :%1 is not known").arg(name));
    };
    struct Part {
        QString column;
        QVariant value;
    };
    auto parts = [&](const QStringList &texts, bool constantsAllowed) {
        std::vector<Part> out;
        for (const QString &t : texts) {
            const auto p = pair.match(t);
            if (!p.hasMatch() || (!constantsAllowed && p.captured(2).isEmpty()))
                throw db::Error(QStringLiteral("a settings statement holds \"%1\"").arg(t.trimmed()));
            out.push_back({db::checkedColumn(c, table, p.captured(1)),
                           p.captured(2).isEmpty() ? QVariant(p.captured(3)) : valueOf(p.captured(2))});
        }
        return out;
    };
    const std::vector<Part> sets = parts(m.captured(2).split(QLatin1Char(',')), false);
    const std::vector<Part> conds = parts(m.captured(3).split(andWord), true);

    QStringList setText, condText;
    for (size_t i = 0; i < sets.size(); ++i) setText << sets[i].column + QStringLiteral("=:S%1").arg(i);
    for (size_t i = 0; i < conds.size(); ++i) condText << conds[i].column + QStringLiteral("=:W%1").arg(i);
    db::Query q(c, QStringLiteral("update %1 set %2 where %3").arg(table, setText.join(QStringLiteral(", ")),
                                                                   condText.join(QStringLiteral(" and "))));
    for (size_t i = 0; i < sets.size(); ++i) q.bind(QStringLiteral("S%1").arg(i), sets[i].value);
    for (size_t i = 0; i < conds.size(); ++i) q.bind(QStringLiteral("W%1").arg(i), conds[i].value);
    const int changed = q.exec();
    if (changed > 0 || !insertMissing) return changed;

    // No row yet (a taxpayer made by the network synchronisation has none): insert it.
    QStringList columns, marks;
    std::vector<QVariant> row;
    for (const std::vector<Part> *list : {&sets, &conds})
        for (const Part &p : *list) {
            if (columns.contains(p.column, Qt::CaseInsensitive)) continue;
            marks << QStringLiteral(":V%1").arg(columns.size());
            columns << p.column;
            row.push_back(p.value);
        }
    db::Query ins(c, QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                           marks.join(QStringLiteral(", "))));
    for (size_t i = 0; i < row.size(); ++i) ins.bind(QStringLiteral("V%1").arg(i), row[i]);
    return ins.exec();
}

bool maxPageValid(cellview::TCell &cell) {
    bool ok = false;
    cell.GetCellString(5, 7, 1).trimmed().toInt(&ok);
    return ok;
}

// A text that is no whole number is no setting: the save refuses it with the setting's name and
// value rather than keep a 0 nobody chose; an empty text is the 0 the login reads for it.
std::optional<InvoiceFlags> readInvoiceFlags(cellview::TCell &cell, QString &refusal) {
    InvoiceFlags flags;
    const struct {
        const char *name;
        int row;
        int InvoiceFlags::*field;
    } settings[] = {{"MONEYTYPE", 2, &InvoiceFlags::moneyType}, {"IfLockInvoiceMakeout_WBZL", 8, &InvoiceFlags::lockOutside}};
    for (const auto &s : settings) {
        const QString text = cell.GetCellString(7, s.row, 1).trimmed();
        if (text.isEmpty()) continue;
        bool ok = false;
        flags.*s.field = text.toInt(&ok);
        if (!ok) {
            refusal = QStringLiteral("发票设置【%1】的值【%2】不是整数").arg(QString::fromLatin1(s.name), text);
            return std::nullopt;
        }
    }
    return flags;
}

}  // namespace

// ---------------------------------------------------------------- codes and names

QString declarationKindName(int code) {
    if (code == 1) return QStringLiteral("总机构");
    if (code == 2) return QStringLiteral("分支机构");
    return QStringLiteral("一般企业");
}

QString annualTypeName(int code) {
    const QStringList names = annualTypeNames();
    return code >= 1 && code <= names.size() ? names[code - 1] : QStringLiteral("未设定");
}

int annualTypeCode(const QString &name) { return int(annualTypeNames().indexOf(name.trimmed())) + 1; }

QString statementTypeName(const QString &code) {
    bool ok = false;
    const int i = code.trimmed().toInt(&ok);
    const QStringList names = statementTypeNames();
    return ok && code.trimmed().size() == 1 && i >= 1 && i <= names.size() ? names[i - 1] : QString();
}

QString statementTypeCode(const QString &name) {
    const qsizetype i = statementTypeNames().indexOf(name.trimmed());
    return i < 0 ? QStringLiteral("0") : QString::number(i + 1);
}

QString checkPrepaymentShares(int declarationKind, const QString &existFzjg, double headOffice, double central,
                              double branch) {
    const bool crossRegionHead = declarationKind == 1 && existFzjg == QLatin1String("01");
    if (!crossRegionHead && !(sameNumber(headOffice, 25) && sameNumber(central, 25) && sameNumber(branch, 50)))
        return QStringLiteral("企业所得税申报类型不为总机构时，总机构应分摊的比例为25,中央财政集中分配的比例为25,分机构分摊的比例为50");
    if (!sameNumber(headOffice + central + branch, 100))
        return QStringLiteral("企业所得税预缴比例之和必须为100,请您重新设定企业所得税预缴比例");
    return {};
}

// ---------------------------------------------------------------- the page

TManaSheetPage::TManaSheetPage(TFrm_Mana &form) : form_(form) {
    setObjectName(QStringLiteral("TabSheet1"));
    systemParameter = new cellview::TCell(this);
    systemParameter->setObjectName(QStringLiteral("systemParameter"));
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { form_.btnCloseClick(); });
    auto *tools = new QHBoxLayout;
    tools->addWidget(btnSave);
    tools->addWidget(btnClose);
    tools->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(systemParameter, 1);
}

// ---------------------------------------------------------------- opening and filling

void TManaSheetPage::cellInit(cellview::TCell &cell) {
    if (cell.GetFileName().isEmpty()) {
        const int rc = cell.OpenFile(programPath(QStringLiteral("cll/systemParameter.cll")),
                                     Settings::value(QStringLiteral("Templates"), QStringLiteral("TemplatePassword")));
        if (rc != 1) {
            ui::stopForm(&cell, cell.OpenFailureText());
            return;
        }
    }
    // Nothing is pasted into the settings sheet (an open cell editor still takes Ctrl+V).
    cell::showAsForm(cell, {.allowPaste = false,
                            .allowSizeColInGrid = std::nullopt,
                            .allowSizeRowInGrid = std::nullopt,
                            .hidePageBreaks = false,
                            .hideSheetLabels = false,
                            .selectMode = 0,
                            .screenScale = 0.9});
    // The statement types offered are the edition's, "未设定" last.
    if (cell.GetTotalSheets() > 0)
        cell.SetDroplistCell(5, 11, 0, (statementTypeNames() << QStringLiteral("未设定")).join(QLatin1Char('\n')), 4);
    if (form_.IsFPYH) fillInvoiceSheet(cell);
    cell.CalculateAll();
    try {
        fillTaxpayerSheet(cell);
        if (!form_.IsFPYH) cell.SetSheetVisible(1, 0);
        unread_.clear();
    } catch (const std::exception &e) {
        // A sheet filled only in part shows the template's values for settings that could not be
        // read: it is never saved over the stored ones.
        unread_ = db::failureText(e, QStringLiteral("系统参数读取失败！"));
        ui::dialogs().warn(unread_);
    }
}

void TManaSheetPage::fillInvoiceSheet(cellview::TCell &cell) {
    if (!form_.InvoiceTrans || cell.GetTotalSheets() < 2) return;
    cell.SetCellString(5, 6, 1, form_.InvoiceTrans->MoneyType == 1 ? kYes : kNo);
    cell.SetCellString(5, 7, 1, QString::number(form_.InvoiceTrans->Max_Page));
    cell.SetCellString(5, 8, 1, form_.InvoiceTrans->IfLockInvoiceMakeout_WBZL == 1 ? kYes : kNo);
}

void TManaSheetPage::fillTaxpayerSheet(cellview::TCell &cell) {
    if (!DM_DB || !form_.Trans) return;
    const QString id = form_.Trans->GetQYBH();
    db::Query q = SystemStore(DM_DB->AC_CON()).taxpayer(id);
    if (q.eof()) {
        ui::dialogs().warn(QStringLiteral("不存在初始化信息!"));
        return;
    }
    cell.SetCellDouble(5, 7, 0, double(qRound64(q.number(QStringLiteral("R_STARTPOINT")))));
    cell.SetCellString(5, 8, 0, q.integer(QStringLiteral("IF_MINI")) == 1 ? kYes : kNo);
    // A kind stored as no number is no kind: shown as "一般企业" it would be saved back as one.
    const QString kind = q.text(QStringLiteral("D_ENTERDECFLAG")).trimmed();
    bool kindRead = kind.isEmpty();
    const int kindCode = kindRead ? 0 : kind.toInt(&kindRead);
    if (!kindRead) throw common::ConvertError(QStringLiteral("申报类型【D_ENTERDECFLAG】的值【%1】不是整数").arg(kind));
    cell.SetCellString(5, 9, 0, declarationKindName(kindCode));
    cell.SetCellString(5, 10, 0, annualTypeName(int(q.integer(QStringLiteral("D_ENTERCOLTYPE")))));

    // A type the bureau fixed is shown locked; an empty one counts as not fixed.
    QString fixedType = q.text(QStringLiteral("RTP_CWBBTYPE_NEW")).trimmed();
    if (fixedType.isEmpty()) fixedType = QStringLiteral("0");
    if (fixedType != QLatin1String("0")) {
        cell.SetCellString(5, 11, 0, statementTypeName(fixedType));
        cell.SetCellInput(5, 11, 0, 5);
    } else {
        const QString name = statementTypeName(q.text(QStringLiteral("RTP_CWBBTYPE")));
        cell.SetCellString(5, 11, 0, name.isEmpty() ? QStringLiteral("未设定") : name);
    }

    const std::pair<const char *, int> shares[] = {
        {"QYSDSYJ_ZJGYFTBL", 12}, {"QYSDSYJ_ZYCZJZFPBL", 13}, {"QYSDSYJ_FJJGFTBL", 14}};
    for (const auto &[name, row] : shares) {
        common::TRTP_SYSPARA rec;
        rec.RTP_ID = id;
        rec.CST_NAME = QString::fromLatin1(name);
        if (!TCommonClass::fGetRtpSysParaValue(rec)) continue;
        bool ok = false;
        const double v = rec.CST_VALUE.trimmed().toDouble(&ok);
        if (ok) cell.SetCellDouble(5, row, 0, v);
    }
}

// ---------------------------------------------------------------- saving

void TManaSheetPage::btnSaveClick() {
    cellview::TCell &cell = *systemParameter;
    auto &dlg = ui::dialogs();
    // An edit in progress is taken first.
    cell.SaveEdit();
    cell.CalculateAll();
    cell.MoveToCell(cell.GetCurrentCol(), cell.GetCurrentRow() + 1);
    btnSave->setFocus();
    if (!form_.Trans) return;
    if (!unread_.isEmpty()) {
        dlg.warn(unread_);
        return;
    }

    // These reach the taxpayer context even when the save is refused below.
    form_.Trans->SetQZD(cell.GetCellDouble(5, 7, 0));
    form_.Trans->Setsfxxwl(cell.GetCellString(8, 1, 0).trimmed().toInt());
    form_.Trans->Setqysdshjlx(annualTypeCode(cell.GetCellString(5, 10, 0)));
    form_.Trans->SetCWBBLX(statementTypeCode(cell.GetCellString(5, 11, 0)));

    const QString refusal =
        checkPrepaymentShares(form_.Trans->Getqysdssblx(), form_.Trans->GetEXISTFZJG(), cell.GetCellDouble(5, 12, 0),
                              cell.GetCellDouble(5, 13, 0), cell.GetCellDouble(5, 14, 0));
    if (!refusal.isEmpty()) {
        dlg.warn(refusal);
        return;
    }
    // A page count that is no whole number is refused before any value is stored, as is a flag
    // of the invoice sheet that is none.
    if (form_.IsFPYH && cell.GetTotalSheets() >= 2 && !maxPageValid(cell)) {
        dlg.warn(QStringLiteral("每个导出文件的最大发票张数必须为整数！"));
        return;
    }
    std::optional<InvoiceFlags> flags;
    if (form_.IsFPYH && cell.GetTotalSheets() >= 2) {
        QString refusal;
        flags = readInvoiceFlags(cell, refusal);
        if (!flags) {
            dlg.warn(qx::withCauseText(QStringLiteral("保存失败!"), refusal));
            return;
        }
    }
    taxpayerMissing_ = false;
    // The invoice settings and the taxpayer's row are one save over the two databases, committed
    // together: settings that cannot be written leave the row as it was, a row that cannot be
    // stored takes the settings back, and a commit that fails keeps neither.
    std::optional<db::JointTransaction> both;
    const bool withInvoiceSettings = form_.IsFPYH && cell.GetTotalSheets() >= 2;
    try {
        if (withInvoiceSettings) both.emplace(DM_DB->AC_CON(), DM_DB->AC_Sys_Invoice());
    } catch (const db::Error &e) {
        dlg.warn(db::withCause(QStringLiteral("保存失败!"), e));
        return;
    }
    if (withInvoiceSettings && !saveInvoiceSettings(cell)) return;
    if (!saveTaxpayerRow(cell)) return;
    if (both) {
        try {
            both->commit();
        } catch (const db::Error &e) {
            dlg.warn(db::withCause(QStringLiteral("保存失败!"), e));
            return;
        }
        applyInvoiceSettings(cell, *flags);
    }
    // The taxpayer context follows the shares once they are stored.
    if (!taxpayerMissing_) {
        form_.Trans->SetQYSDSYJ_ZJGYFTBL(int(cell.GetCellDouble(5, 12, 0)));
        form_.Trans->SetQYSDSYJ_ZYCZJZFPBL(int(cell.GetCellDouble(5, 13, 0)));
        form_.Trans->SetQYSDSYJ_FJJGFTBL(int(cell.GetCellDouble(5, 14, 0)));
    }
    form_.unsavedInput().saved();
    // The full build also says so after "不存在初始化信息!"; the second build does not.
    if (taxpayerMissing_ && !edition::settingsSuccessWithoutTaxpayer()) return;
    dlg.warn(QStringLiteral("保存成功!"));
}

bool TManaSheetPage::saveTaxpayerRow(cellview::TCell &cell) {
    if (!DM_DB) return false;
    const QString id = form_.Trans->GetQYBH();
    try {
        db::Connection &c = DM_DB->AC_CON();
        if (!SystemStore(c).taxpayerStored(id)) {
            ui::dialogs().warn(QStringLiteral("不存在初始化信息!"));
            taxpayerMissing_ = true;
            return true;  // the invoice settings are still stored
        }
        const int shares[3] = {int(cell.GetCellDouble(5, 12, 0)), int(cell.GetCellDouble(5, 13, 0)),
                               int(cell.GetCellDouble(5, 14, 0))};
        // All statements or none.
        db::Transaction t(c);
        runTemplateStatement(c, cell.GetCellString(8, 6, 0),
                             {{QStringLiteral("RTP_ID"), id},
                              {QStringLiteral("R_STARTPOINT"), cell.GetCellDouble(5, 7, 0)},
                              {QStringLiteral("IF_MINI"), form_.Trans->Getsfxxwl()},
                              {QStringLiteral("D_ENTERDECFLAG"), form_.Trans->Getqysdssblx()},
                              {QStringLiteral("D_ENTERCOLTYPE"), form_.Trans->Getqysdshjlx()},
                              {QStringLiteral("RTP_CWBBTYPE"), form_.Trans->GetCWBBLX()}},
                             {QStringLiteral("R_TAXPAYER")}, false);
        // A share row the taxpayer lacks is made, so that "saved" means stored.
        for (int i = 0; i < 3; ++i)
            runTemplateStatement(c, cell.GetCellString(8, 12 + i, 0),
                                 {{QStringLiteral("RTP_ID"), id}, {QStringLiteral("CST_VALUE"), QString::number(shares[i])}},
                                 {QStringLiteral("C_RTPSYSPARA")}, true);
        t.commit();
        return true;
    } catch (const std::exception &e) {
        // Nothing of the row was stored: the cause in the operator's words, never the database's.
        ui::dialogs().error(db::withCause(QStringLiteral("保存失败!"), e));
        return false;
    }
}

bool TManaSheetPage::saveInvoiceSettings(cellview::TCell &cell) {
    if (cell.GetTotalSheets() < 2) return true;
    const QString moneyType = cell.GetCellString(7, 2, 1).trimmed();
    const QString lockOutside = cell.GetCellString(7, 8, 1).trimmed();
    const QString maxPage = cell.GetCellString(5, 7, 1);
    // The export splits its files by this number: only a whole number is kept (checked before
    // the save began).
    if (!maxPageValid(cell)) return false;
    // The three settings are stored together: one that cannot be stored keeps all as they were,
    // in the database and in the running program alike.
    qx::setLastWriteCause(qx::WriteCause::None);
    bool stored = false;
    try {
        db::Connection &c = common::DM_DB->AC_Sys_Invoice();
        db::Transaction t(c);
        stored = TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("MONEYTYPE"), moneyType) &&
                 TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("IfLockInvoiceMakeout_WBZL"), lockOutside) &&
                 TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("MAX_PAGE"), maxPage);
        if (stored) t.commit();
    } catch (const std::exception &e) {
        // The exception carries the cause, a read's as well as a write's.
        ui::dialogs().warn(db::failureText(e, QStringLiteral("保存失败!")));
        return false;
    }
    if (!stored) {
        ui::dialogs().warn(qx::withCause(QStringLiteral("保存失败!"), qx::lastWriteCause()));
        return false;
    }
    return true;
}

void TManaSheetPage::applyInvoiceSettings(cellview::TCell &cell, const InvoiceFlags &flags) {
    // The invoice context follows what was stored; every value was read as a number before the save.
    if (!form_.InvoiceTrans) return;
    form_.InvoiceTrans->SetMoneyType(flags.moneyType);
    form_.InvoiceTrans->SetIfLockInvoiceMakeout_WBZL(flags.lockOutside);
    form_.InvoiceTrans->SetMax_Page(cell.GetCellString(5, 7, 1).trimmed().toInt());
}

}  // namespace qx::main
