/*
 * Runs the per-report sheet checks on a spreadsheet, and the pre-open checks that compare the
 * settings held in a TTrans with a saved declaration. A registry keyed by tax kind and report type
 * holds creators of check objects, and only pairs listed in the check catalogue can be registered
 * or created. fCheckCellData creates the check object, gives it the TTrans and lets fCheckCellNew
 * walk its sheets to collect coded error lines; check_ holds the object only during that call. The
 * pre-open checks warn through the dialogs and return false at the first mismatch, and lookedUp
 * reports database read errors apart from verdicts on the data.
 */
#include "qx/business/CheckCell.h"

#include "qx/business/CheckRules.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <map>
#include <utility>

namespace qx::business {

using common::TTrans;

// ---------------------------------------------------------------- factory

namespace {

// A function-local static is built on its first call, so the map exists even when that call comes
// from another file's static initializer.
std::map<std::pair<QString, QString>, T_BtkLevyFactory::Creator> &registry() {
    static std::map<std::pair<QString, QString>, T_BtkLevyFactory::Creator> classes;
    return classes;
}

// Dialog title for the warning shown when no check class exists.
const QString &sysInfo() { return ui::titleSystemInfo(); }

// Shows the warning and yields false, so each failed rule is a single return statement.
bool warnFalse(const QString &text) {
    ui::dialogs().warn(text);
    return false;
}

// Runs a look-up of the saved declaration that answers whether what it read agrees. A read that
// fails stops the check with `failure` and the cause on its own line, never as a verdict on the
// data; a look-up that answers false stops it with `refusal`.
template <class Read>
bool lookedUp(const QString &failure, const QString &refusal, Read read) {
    // Only db::Error is caught here; any other exception reaches the caller.
    try {
        if (read()) return true;
    } catch (const db::Error &e) {
        return warnFalse(db::withCause(failure, e));
    }
    return warnFalse(refusal);
}
// Both a failed read and a false answer show the same `failure` text.
template <class Read>
bool lookedUp(const QString &failure, Read read) {
    return lookedUp(failure, failure, read);
}

}  // namespace

// Returns null for a pair outside the catalogue and also for a catalogued pair with no creator or
// an empty one. The catalogue is checked first.
std::unique_ptr<common::TCellControl> T_BtkLevyFactory::GetLevyClass(const QString &taxKind,
                                                                     const QString &reportType) {
    if (!findCheckEntry(taxKind, reportType)) return nullptr;
    const auto it = registry().find({taxKind, reportType});
    if (it == registry().end() || !it->second) return nullptr;
    return it->second();
}

// For a pair outside the catalogue it leaves the registry unchanged, sets *accepted to false and
// returns an empty creator. Otherwise it puts `creator` in the slot and returns the one the slot
// held before (empty on first registration), so a caller can put it back. `accepted` may be null.
T_BtkLevyFactory::Creator T_BtkLevyFactory::RegisterClass(const QString &taxKind, const QString &reportType,
                                                          Creator creator, bool *accepted) {
    if (!findCheckEntry(taxKind, reportType)) {
        if (accepted) *accepted = false;
        return {};
    }
    if (accepted) *accepted = true;
    auto &slot = registry()[{taxKind, reportType}];
    Creator previous = std::move(slot);
    slot = std::move(creator);
    return previous;
}

// A pair registered with an empty creator counts as missing.
bool T_BtkLevyFactory::hasClass(const QString &taxKind, const QString &reportType) {
    if (!findCheckEntry(taxKind, reportType)) return false;
    const auto it = registry().find({taxKind, reportType});
    return it != registry().end() && bool(it->second);
}

// Names of the classes, in catalogue order, for entries that have no usable creator.
QStringList T_BtkLevyFactory::missingClasses() {
    QStringList out;
    for (const CheckCatalogueEntry &e : checkCatalogue())
        if (!hasClass(e.taxKind, e.reportType)) out << e.className;
    return out;
}

// ---------------------------------------------------------------- the run

QString TCheckCell::taxKindName(const QString &code) {
    // Falls back to the code itself when no data module is loaded or the lists give no name.
    const QString name =
        common::DM_DB ? common::TDM_DB::nameOf(common::DM_DB->BTK_IDList, common::DM_DB->BTK_NAMEList, code) : QString();
    return name.isEmpty() ? code : name;
}

// Same look-up, over the report-type lists.
QString TCheckCell::reportTypeName(const QString &code) {
    const QString name =
        common::DM_DB ? common::TDM_DB::nameOf(common::DM_DB->BT_CODEList, common::DM_DB->BT_NAMEList, code) : QString();
    return name.isEmpty() ? code : name;
}

// When no check class exists, the user is warned and the data counts as passed (true). check_ is
// reset both on return and on exception, so no later call finds an old check object.
bool TCheckCell::fCheckCellData(TTrans *trans, int mode, int citType, const QString &taxKind,
                                const QString &reportType, cell::SheetOps &cell, QStringList &errors) {
    check_ = T_BtkLevyFactory::GetLevyClass(taxKind, reportType);
    if (!check_) {
        ui::dialogs().warn(QStringLiteral("没有找到对应的校验类,请联系所在分局"), sysInfo());
        return true;
    }
    // The check object reads taxpayer settings through this pointer while it checks the sheets.
    check_->Trans = trans;
    try {
        const bool ok = fCheckCellNew(mode, citType, taxKind, reportType, cell, errors);
        check_.reset();
        return ok;
    } catch (...) {
        check_.reset();
        throw;
    }
}

bool TCheckCell::fCheckCellNew(int mode, int citType, const QString &taxKind, const QString &reportType,
                               cell::SheetOps &cell, QStringList &errors) {
    // With no check object it reports passed.
    if (!check_) return true;
    QStringList sheets, titles;
    // The check object fills two parallel lists: sheet numbers as text, and at the same positions
    // their titles.
    check_->PSetCheckTitle(cell, reportType, citType, sheets, titles);
    // Mode 1 uses the prefixes 0/1/2 and a head that names the tax kind; any other mode uses 3/4/5
    // and a head with only the report type.
    const bool returns = mode == 1;
    bool headWritten = false;
    bool passed = true;
    for (int i = 0; i < sheets.size(); ++i) {
        bool isNumber = false;
        const int sheet = sheets[i].trimmed().toInt(&isNumber);
        // An entry that is not an integer after trimming is skipped, together with its title.
        if (!isNumber) continue;
        QStringList findings;
        check_->PcheckSheetNew(cell, sheet, findings);
        if (findings.isEmpty()) continue;
        passed = false;
        // The head is written once, before the first sheet that has findings, so a clean run adds
        // nothing to errors. Example: mode 1 with findings on sheets 0 and 2 gives "0/" head, "1/"
        // title of sheet 0, its "2/" findings, "1/" title of sheet 2, its "2/" findings.
        if (!headWritten) {
            errors << (returns ? QStringLiteral("0/申报税种:") + taxKindName(taxKind) + QStringLiteral(";     报表类型:") +
                                     reportTypeName(reportType)
                               : QStringLiteral("3/财务报表类:") + reportTypeName(reportType));
            headWritten = true;
        }
        // titles.value(i) gives an empty title when titles is shorter than sheets.
        errors << (returns ? QStringLiteral("1/") : QStringLiteral("4/")) + titles.value(i);
        const QString prefix = returns ? QStringLiteral("2/") : QStringLiteral("5/");
        for (const QString &f : findings) errors << prefix + f;
    }
    return passed;
}

// ---------------------------------------------------------------- pre-open checks

bool TCheckCell::fCheckCSHData(TTrans *trans, const QString &taxKind, const QString &reportType) {
    // Only tax kind "05" has these checks; every other kind passes.
    if (taxKind != QLatin1String("05")) return true;
    // Needs at least one partner, and every partner must have a non-blank RTN_ID.
    if (!trans || trans->PartnerInfo.empty())
        return warnFalse(QStringLiteral("您没有个人独资企业和合伙企业投资者信息，不能进行申报！"));
    for (const common::TPartner &p : trans->PartnerInfo)
        if (p.RTN_ID.trimmed().isEmpty())
            return warnFalse(QStringLiteral("【您的初始化文件有误，请到您所在分局重新下载初始化】"));
    const QString kind = trans->GRDZHHHQYGRSDSLX;
    // Report types 5, 6, 7 and 41 require the kind to be 01, 02 or 03; type 23 requires exactly
    // 01.
    static const QStringList limited{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("41")};
    if (limited.contains(reportType) && kind != QLatin1String("01") && kind != QLatin1String("02") &&
        kind != QLatin1String("03"))
        return warnFalse(QStringLiteral("您没有限定个人独资企业和合伙企业投资者个人所得税申报类型,不能进行申报!"));
    if (reportType == QLatin1String("23") && kind != QLatin1String("01"))
        return warnFalse(QStringLiteral("个人独资合伙企业投资者个人所得税申报（查账汇缴）只有申报类型为【查账】的才能申报!"));
    return true;
}

// First reads the saved declaration for dtId into rec; a failed read or a false answer stops with
// a warning. After that only tax kind 51 with a TTrans goes on, to a check chosen by report type:
// 13 or 14, 37 or 38, or 61. Every other type passes.
bool TCheckCell::fCheckExistData(TTrans *trans, const QString &taxKind, const QString &reportType,
                                 const QString &dtId) {
    common::D_TaxKindRec rec;
    rec.Btk_ID = taxKind;
    rec.DT_LEVYTYPE = reportType;
    if (!lookedUp(QStringLiteral("申报数据查询错误"), [&] { return common::TCommonClass::fGetIfExp(dtId, rec); }))
        return false;
    if (taxKind != QLatin1String("51")) return true;
    if (!trans) return true;
    // Read from rec after the look-up, and compared against the CYL flag by the checks below.
    const QString storedType = rec.DT_LEVYTYPE;
    if (reportType == QLatin1String("13") || reportType == QLatin1String("14"))
        return checkSettlement(*trans, reportType, storedType, dtId);
    if (reportType == QLatin1String("37") || reportType == QLatin1String("38"))
        return checkPrepayment(*trans, reportType, storedType, dtId);
    if (reportType == QLatin1String("61")) return checkLiquidation(*trans, dtId);
    return true;
}

namespace {
// Settlement, prepayment and liquidation all require CYL to be "0" or "1".
bool pureProfitFlagSet(const QString &cyl) { return cyl == QLatin1String("0") || cyl == QLatin1String("1"); }
const QString kFilingKindChanged =
    QStringLiteral("您的【企业所得税申报类型】被更改请您在【申报数据查询】处删除本次申报重新录入");
}  // namespace

// The checks run in a fixed order and stop at the first failure: CYL flag, settlement type set,
// kind 2 with flag 01 refused for CYL 0, stored type paired with CYL (0 with 13, 1 with 14), then
// the saved settlement record. Example: CYL "1" with stored type "13" fails at the fourth check.
bool TCheckCell::checkSettlement(TTrans &trans, const QString &reportType, const QString &storedType,
                                 const QString &dtId) {
    const QString cyl = trans.GetCYL();
    if (!pureProfitFlagSet(cyl)) return warnFalse(trans.GetQYMC() + QStringLiteral("不能申报企业所得税汇缴"));
    if (trans.Getqysdshjlx() == 0) return warnFalse(QStringLiteral("请在【系统设置】设定企业所得税汇缴类型"));
    if (cyl == QLatin1String("0") && trans.Getqysdssblx() == 2 && trans.GetEXISTFZJG() == QLatin1String("01"))
        return warnFalse(QStringLiteral("【企业所得税申报类型不能为分支机构】请导入以前的初始化信息"));
    if (!(cyl == QLatin1String("0") && storedType == QLatin1String("13")) &&
        !(cyl == QLatin1String("1") && storedType == QLatin1String("14")))
        return warnFalse(QStringLiteral("您的企业所得税汇缴申报方式和您录入的企业所得税汇缴报表申报方式不同,"
                                        "请您重新在所在的分局做初始化"));
    // The fields compared below are read from hj after the look-up.
    common::D_TaxKindRec hj;
    hj.DT_ID = dtId;
    hj.DT_LEVYTYPE = storedType;
    if (!lookedUp(QStringLiteral("企业所得税申报流水记录查询错误"), [&] { return common::TCommonClass::FGet_HJXZ(hj); }))
        return false;
    if (trans.Getqysdshjlx() != hj.HJXZ)
        return warnFalse(QStringLiteral("您设定的企业所得税汇缴报表类型和您录入的企业所得税汇缴报表类型不同"
                                        "请您重新设定您的报表类型"));
    // Only type 13 compares the declaration kind, and it compares the branch flag only when the
    // kind is non-zero.
    if (reportType == QLatin1String("13")) {
        if (trans.Getqysdssblx() != hj.DH_QYSDSSBFS) return warnFalse(kFilingKindChanged);
        if (trans.Getqysdssblx() != 0 && trans.GetEXISTFZJG() != hj.EXIST_FZJG)
            return warnFalse(QStringLiteral("您的【是否存在跨省市分支机构】被更改请您在【申报数据查询】处删除本次申报重新录入"));
    }
    return true;
}

// Here the CYL pairing is refused rather than required: CYL 0 with stored 38, or CYL 1 with stored
// 37, fails, and any other pairing passes. Only report type 37 goes on to the saved prepayment
// record.
bool TCheckCell::checkPrepayment(TTrans &trans, const QString &reportType, const QString &storedType,
                                 const QString &dtId) {
    const QString cyl = trans.GetCYL();
    if (!pureProfitFlagSet(cyl)) return warnFalse(trans.GetQYMC() + QStringLiteral("不能申报企业所得税预缴"));
    if ((cyl == QLatin1String("0") && storedType == QLatin1String("38")) ||
        (cyl == QLatin1String("1") && storedType == QLatin1String("37")))
        return warnFalse(QStringLiteral("您的企业所得税预缴申报方式和您录入的企业所得税预缴报表申报方式不同,"
                                        "请您重新在所在的分局做初始化"));
    if (reportType != QLatin1String("37")) return true;
    common::D_YJCS yj;
    yj.DT_ID = dtId;
    yj.DT_LEVYTYPE = reportType;
    const QString prepaymentUnread = QStringLiteral("企业所得税预缴流水记录查询错误");
    if (!lookedUp(prepaymentUnread, [&] { return common::TCommonClass::FGet_YJXZ(yj); })) return false;
    if (trans.GetSDSYJBZ() != yj.SDSSBBZ)
        return warnFalse(QStringLiteral("您的【预缴方式】被更改请您在【申报数据查询】处删除本次申报重新录入"
                                        "企业所得税预缴申报表"));
    const int kind = trans.Getqysdssblx();
    if (kind != yj.qysdssblx) return warnFalse(kFilingKindChanged);
    // Kind 0 needs no branch data. Any other kind needs a non-blank branch flag equal to the
    // stored one, a saved date no earlier than the init date, and matching branch lists.
    if (kind == 0) return true;
    if (trans.GetEXISTFZJG().trimmed().isEmpty())
        return warnFalse(QStringLiteral("您的【是否存在跨省市分支机构】不存在，请您重新在所在的分局做初始化"));
    if (trans.GetEXISTFZJG() != yj.EXIST_FZJG)
        return warnFalse(QStringLiteral("您的【是否存在跨省市分支机构】被更改请您在【申报数据查询】处删除本次申报重新录入"));
    // Both are ISO date (and time) texts, so comparing the texts compares the moments.
    const QString initDate = trans.GetRtaxPayerDate().trimmed();
    // An empty init date skips this check.
    if (!initDate.isEmpty() && yj.ZBTAX_DATE.trimmed() < initDate)
        return warnFalse(QStringLiteral("您已重新导入初始化文件，为了确保您的数据正确，请您在【申报数据查询】处删除本次申报重新录入"));
    // A db::Error from the branch query shows the read-error text; a false answer shows the
    // branches-changed text.
    return lookedUp(prepaymentUnread,
                    QStringLiteral("企业所得税预缴：您的【总分支机构信息】被更改请您在【申报数据查询】处删除本次申报重新录入"),
                    [&] { return branchesMatch(trans, yj.qysdssblx, yj.EXIST_FZJG, dtId); });
}

// Passes when the stored flag is not "01" or no data module is loaded. Kind 1 needs the saved rows
// to match trans.SubOrgs in count, and each row's id and name must be found among them. Kind 2
// needs at least one saved row, and every row must match MainOrg. Any other kind passes.
bool TCheckCell::branchesMatch(const TTrans &trans, int storedKind, const QString &storedFlag, const QString &dtId) {
    if (storedFlag != QLatin1String("01") || !common::DM_DB) return true;
    if (storedKind == 1) {
        if (trans.SubOrgs.empty()) return false;
        db::Query q(common::DM_DB->AC_CON(),
                    QStringLiteral("select IDENTIFYID ,RTP_NAME from D_ENTERPRISEFZJG where DT_ID=:DT_ID"));
        q.bind(QStringLiteral("DT_ID"), dtId).open();
        // The counts must agree before any row is matched, and an empty SubOrgs has already failed
        // above.
        if (q.rowCount() != int(trans.SubOrgs.size())) return false;
        for (; !q.eof(); q.next()) {
            const QString id = q.text(QStringLiteral("IDENTIFYID")), name = q.text(QStringLiteral("RTP_NAME"));
            bool found = false;
            for (const common::Torginfo &o : trans.SubOrgs)
                if (o.RTP_ORGIDENTIFYID == id && o.RTP_ORGNAME == name) found = true;
            if (!found) return false;
        }
        return true;
    }
    if (storedKind == 2) {
        db::Query q(common::DM_DB->AC_CON(),
                    QStringLiteral("select IDENTIFYID ,RTP_NAME,ZBTAX_DATE from D_ENTERPRISEZJG where DT_ID=:DT_ID"));
        q.bind(QStringLiteral("DT_ID"), dtId).open();
        if (q.eof()) return false;
        for (; !q.eof(); q.next())
            if (q.text(QStringLiteral("IDENTIFYID")) != trans.MainOrg.RTP_ORGIDENTIFYID ||
                q.text(QStringLiteral("RTP_NAME")) != trans.MainOrg.RTP_ORGNAME)
                return false;
        return true;
    }
    return true;
}

// Compares the declaration kind with QEQS_RTP_TYPE, and for non-zero kinds also the branch flag.
bool TCheckCell::checkLiquidation(TTrans &trans, const QString &dtId) {
    if (!pureProfitFlagSet(trans.GetCYL())) return warnFalse(trans.GetQYMC() + QStringLiteral("不能申报企业所得税清算"));
    common::D_QSCS qs;
    qs.DT_ID = dtId;
    if (!lookedUp(QStringLiteral("企业所得税清算流水记录查询错误"), [&] { return common::TCommonClass::FGet_QSXZ(qs); }))
        return false;
    if (trans.Getqysdssblx() != qs.QEQS_RTP_TYPE) return warnFalse(kFilingKindChanged);
    if (trans.Getqysdssblx() != 0 && trans.GetEXISTFZJG() != qs.EXIST_FZJG)
        return warnFalse(QStringLiteral("您的【是否存在跨省市】被更改请您在【申报数据查询】处删除本次申报重新录入"));
    return true;
}

}  // namespace qx::business
