/*
 * Validates the filled-in invoice sheet for a template number and collects readable error
 * messages. T_InvoiceClassFactory maps the number to a check object, and
 * TCheckInvCell::fCheckCellData gives that object the transaction. It then asks PSetCheckTitle for
 * the sheets and runs PcheckSheetNew on each one, prefixing every message with the template number
 * and a slash. Grid checks read fixed column and row positions on sheet 0, while TNamedPosCheck
 * subclasses read named positions through a TCellPos map bound to the sheet by SetCellBB. Amounts
 * are compared as whole ten-thousandths, and TShowInvError splits the prefixed lines apart again
 * to show them in a tree grouped by template category.
 */
#include "qx/invoice/InvoiceCheck.h"
#include "sheet/InvoiceListSheet.h"

#include "qx/FileUtil.h"
#include "qx/cell/Value.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CellPos.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"

#include <QTreeWidget>
#include <cmath>
#include <map>
#include <stdexcept>

namespace qx::invoice {

namespace {

// Blanks and control characters at either end are not part of a value.
QString trimBlanks(const QString &text) {
    // Trims characters with codes up to 0x20 at each end, so " 12\t" becomes "12"; an all-blank
    // text gives an empty string.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20) ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

// An amount in ten-thousandths, rounded half away from zero: amounts are compared exactly.
qint64 units(double v) { return std::llround(cell::roundHalfAway(v, 4) * 10000.0); }

// Grid checks read sheet 0 whatever sheet number they were called with.
QString sheetText(cell::SheetOps &c, int col, int row) { return c.GetCellString(col, row, 0); }
// A cell holding only blanks counts as empty here.
bool empty(cell::SheetOps &c, int col, int row) { return trimBlanks(sheetText(c, col, row)).isEmpty(); }
// Untrimmed: unlike empty(), this test treats a cell holding a single space as not empty.
bool emptyAsRead(cell::SheetOps &c, int col, int row) { return sheetText(c, col, row).isEmpty(); }
bool filled(cell::SheetOps &c, int col, int row) { return !empty(c, col, row); }

// A taxpayer id shorter than 15 characters; an empty cell passes.
bool idTooShort(cell::SheetOps &c, int col, int row) {
    // "12345" is too short, an empty cell is not, and 15 characters or more pass.
    const QString t = trimBlanks(sheetText(c, col, row));
    return !t.isEmpty() && t.size() < 15;
}

QString rowNo(int n) { return QString::number(n); }

// One settlement item row: the item class (column 2) and the item (itemCol) go together; a row
// with either counts towards the rows filled, and a missing half is reported.
bool settlementRow(cell::SheetOps &c, int row, int itemCol, const QString &n, QStringList &errors) {
    // When the class in column 2 is filled, the row counts only if its item is also filled; a
    // class without an item is reported and not counted.
    if (filled(c, 2, row)) {
        if (filled(c, itemCol, row)) return true;
        errors << QStringLiteral("结算项目第") + n + QStringLiteral("行：结算项目不能为空！");
        return false;
    }
    // With no class, the first filled cell among the item column and columns 5, 6 and 7 yields one
    // message and the row still counts; a wholly empty row returns false.
    for (int col : {itemCol, 5, 6, 7}) {
        if (!filled(c, col, row)) continue;
        errors << QStringLiteral("结算项目第") + n + QStringLiteral("行：项目分类不能为空！");
        return true;
    }
    return false;
}

// The face-value rule: the approval's single-invoice limit against the template's total.
void faceValue(TInvoiceCellControl &check, cell::SheetOps &c, int col, int row, QStringList &errors) {
    // Without a transaction there is no limit, and the rule is skipped.
    if (!check.Trans) return;
    // The limit is held in ten-thousandths, like units(), and is divided by 10000 only for the
    // message.
    const qint64 limit = check.Trans->CCLS_SUMTOTAL.units;
    // Only an amount above the limit fails; an amount equal to it passes.
    if (limit < units(c.GetCellDouble(col, row, 0)))
        errors << QStringLiteral("开票面额超过最大面额") + cell::formatGeneral(double(limit) / 10000.0) +
                      QStringLiteral("！");
}

// ---- templates 001 to 008 and 010 to 012

enum class Layout { Rmb, Wb, HyRmb, HyWb };

// One header cell and the test to run on it: Empty trims blanks, EmptyAsRead does not, and
// IdLength reports a non-empty id under 15 characters.
struct HeadRule {
    int col, row;
    enum Kind { Empty, EmptyAsRead, IdLength } kind;
    QString message;
};

void checkOrdinary(TInvoiceCellControl &check, cell::SheetOps &c, Layout layout, QStringList &errors) {
    // The Wb and HyWb layouts keep the face value in row 19, the others in row 17.
    const bool foreign = layout == Layout::Wb || layout == Layout::HyWb;
    faceValue(check, c, 11, foreign ? 19 : 17, errors);

    // Sheet rows 11 to 15 are settlement lines, numbered 1 to 5 in the messages.
    int lines = 0;
    for (int row = 11; row <= 15; ++row) {
        const QString n = rowNo(row - 10);
        if (settlementRow(c, row, 4, n, errors)) ++lines;
        // The Rmb layout tests column 9 untrimmed, so a cell of blanks there still demands columns
        // 11 and 12.
        const bool repItem = layout == Layout::Rmb ? !emptyAsRead(c, 9, row) : filled(c, 9, row);
        if (repItem) {
            if (empty(c, 11, row)) errors << QStringLiteral("代收代付项目第") + n + QStringLiteral("行：单价不能为空！");
            if (empty(c, 12, row)) errors << QStringLiteral("代收代付项目第") + n + QStringLiteral("行：数量不能为空！");
        } else if (filled(c, 10, row) || filled(c, 11, row) || filled(c, 12, row)) {
            errors << QStringLiteral("代收代付项目第") + n + QStringLiteral("行：代收代付项目不能为空！");
        }
    }
    // Messages come out in this order: line faults by row, then this one, then the header rules
    // below in vector order.
    if (lines == 0) errors << QStringLiteral("请至少填写一条结算项目！");

    // Header cells shared by all four layouts; the layout-specific cells are appended next, and
    // the Hy cells last.
    std::vector<HeadRule> rules = {
        {12, 4, HeadRule::Empty, QStringLiteral("发票代码不能为空！")},
        {12, 5, HeadRule::Empty, QStringLiteral("发票号码不能为空！")},
        {3, 6, HeadRule::Empty, QStringLiteral("开票日期不能为空！")},
        {7, 6, HeadRule::Empty, QStringLiteral("行业分类不能为空！")},
        {4, 7, HeadRule::Empty, QStringLiteral("机打代码不能为空！")},
        {4, 8, HeadRule::Empty, QStringLiteral("机打号码不能为空！")},
        {4, 9, HeadRule::Empty, QStringLiteral("付款方名称不能为空！")},
        {11, 9, HeadRule::IdLength, QStringLiteral("付款方纳税人识别号必须15位以上！")},
    };
    const QString payee = QStringLiteral("收款方名称不能为空！");
    const QString payeeId = QStringLiteral("收款方纳税人识别号不能为空！");
    const QString total = QStringLiteral("合计金额不能为空！");
    // The layouts move the payee rows: row 18 for Rmb, 20 for HyRmb and Wb, and 22 for HyWb; Wb
    // and HyWb also check two more cells in row 18. Only the Rmb total at (11,17) uses the
    // untrimmed test.
    switch (layout) {
    case Layout::Rmb:
        rules.push_back({4, 18, HeadRule::Empty, payee});
        rules.push_back({11, 18, HeadRule::Empty, payeeId});
        rules.push_back({11, 17, HeadRule::EmptyAsRead, total});
        break;
    case Layout::Wb:
        rules.push_back({4, 18, HeadRule::Empty, QStringLiteral("汇率不能为空！")});
        rules.push_back({11, 18, HeadRule::Empty, QStringLiteral("币种不能为空！")});
        rules.push_back({4, 20, HeadRule::Empty, payee});
        rules.push_back({11, 20, HeadRule::Empty, payeeId});
        rules.push_back({11, 17, HeadRule::Empty, total});
        break;
    case Layout::HyRmb:
        rules.push_back({4, 20, HeadRule::Empty, payee});
        rules.push_back({11, 20, HeadRule::Empty, payeeId});
        rules.push_back({11, 17, HeadRule::Empty, total});
        break;
    case Layout::HyWb:
        rules.push_back({4, 18, HeadRule::Empty, QStringLiteral("汇率不能为空！")});
        rules.push_back({11, 18, HeadRule::Empty, QStringLiteral("币种不能为空！")});
        rules.push_back({4, 22, HeadRule::Empty, payee});
        rules.push_back({11, 22, HeadRule::Empty, payeeId});
        rules.push_back({11, 17, HeadRule::Empty, total});
        break;
    }
    if (layout == Layout::HyRmb || layout == Layout::HyWb) {
        // The Hy layouts add six cells over two rows, starting at row 18 for HyRmb and at row 20
        // for HyWb.
        const int r = layout == Layout::HyRmb ? 18 : 20;
        rules.push_back({5, r, HeadRule::Empty, QStringLiteral("船名/航次/航班/车次不能为空！")});
        rules.push_back({9, r, HeadRule::Empty, QStringLiteral("到离港日期不能为空！")});
        rules.push_back({12, r, HeadRule::Empty, QStringLiteral("提单号不能为空！")});
        rules.push_back({3, r + 1, HeadRule::Empty, QStringLiteral("起运地不能为空！")});
        rules.push_back({8, r + 1, HeadRule::Empty, QStringLiteral("卸货港不能为空！")});
        rules.push_back({12, r + 1, HeadRule::Empty, QStringLiteral("到达地不能为空！")});
    }
    for (const HeadRule &h : rules) {
        // Picks the test from kind; any kind other than Empty and EmptyAsRead gets the id-length
        // test.
        const bool fault = h.kind == HeadRule::Empty         ? empty(c, h.col, h.row)
                           : h.kind == HeadRule::EmptyAsRead ? emptyAsRead(c, h.col, h.row)
                                                             : idTooShort(c, h.col, h.row);
        if (fault) errors << h.message;
    }
}

// ---- templates 013 and 014

void checkOffice(TInvoiceCellControl &check, cell::SheetOps &c, bool housing, QStringList &errors) {
    // These layouts read the face value at (11,18) and use settlement rows 13 to 17, numbered 1 to
    // 5.
    faceValue(check, c, 11, 18, errors);
    for (int row = 13; row <= 17; ++row) {
        const QString n = QStringLiteral("结算项目第") + rowNo(row - 12) + QStringLiteral("行：");
        // A row with a class needs columns 5, 8, 9 and 11, each reported on its own; a row without
        // a class but with any of them gets a single message.
        if (filled(c, 2, row)) {
            if (empty(c, 5, row)) errors << n + QStringLiteral("结算项目不能为空！");
            if (empty(c, 8, row)) errors << n + QStringLiteral("收费标准不能为空！");
            if (empty(c, 9, row)) errors << n + QStringLiteral("收费时间不能为空！");
            if (empty(c, 11, row)) errors << n + QStringLiteral("金额不能为空！");
        } else if (filled(c, 5, row) || filled(c, 8, row) || filled(c, 9, row) || filled(c, 11, row)) {
            errors << n + QStringLiteral("项目分类不能为空！");
        }
    }
    const std::vector<HeadRule> head = {
        {12, 4, HeadRule::Empty, QStringLiteral("发票代码不能为空！")},
        {12, 5, HeadRule::Empty, QStringLiteral("发票号码不能为空！")},
        {3, 6, HeadRule::Empty, QStringLiteral("开票日期不能为空！")},
        {7, 6, HeadRule::Empty, QStringLiteral("行业分类不能为空！")},
        {4, 7, HeadRule::Empty, QStringLiteral("机打代码不能为空！")},
        {4, 8, HeadRule::Empty, QStringLiteral("机打号码不能为空！")},
        {4, 9, HeadRule::Empty, QStringLiteral("付款方名称不能为空！")},
        {11, 9, HeadRule::IdLength, QStringLiteral("付款方纳税人识别号必须15位以上！")},
    };
    // The head list holds only Empty and IdLength rules, so a two-way test is enough.
    for (const HeadRule &h : head)
        if (h.kind == HeadRule::Empty ? empty(c, h.col, h.row) : idTooShort(c, h.col, h.row)) errors << h.message;
    // An amount that rounds to 0 ten-thousandths, such as 0.00004, counts as missing, just like a
    // blank cell.
    auto emptyOrZero = [&](int col, int row) { return empty(c, col, row) || units(c.GetCellDouble(col, row, 0)) == 0; };
    // housing selects template 14's cells, otherwise template 13's; both share the head rules
    // above.
    if (housing) {
        if (empty(c, 4, 10)) errors << QStringLiteral("承租方名称不能为空！");
        if (idTooShort(c, 11, 10)) errors << QStringLiteral("承租方纳税人识别号必须15位以上！");
        if (empty(c, 4, 11)) errors << QStringLiteral("房屋地址不能为空！");
        if (emptyOrZero(11, 18)) errors << QStringLiteral("合计金额不能为空！");
        if (empty(c, 4, 19)) errors << QStringLiteral("收款方名称不能为空！");
        if (empty(c, 11, 19)) errors << QStringLiteral("收款方纳税人识别号不能为空！");
        if (empty(c, 4, 23)) errors << QStringLiteral("承租单位性质不能为空！");
    } else {
        // An empty id gets only this message, because idTooShort passes empty cells.
        if (empty(c, 4, 10)) errors << QStringLiteral("收款方名称不能为空！");
        if (empty(c, 11, 10)) errors << QStringLiteral("收款方纳税人识别号不能为空！");
        if (idTooShort(c, 11, 10)) errors << QStringLiteral("收款方纳税人识别号必须15位以上！");
        if (empty(c, 4, 11)) errors << QStringLiteral("业务信息不能为空！");
        if (emptyOrZero(11, 18)) errors << QStringLiteral("合计金额不能为空！");
        if (emptyOrZero(11, 19)) errors << QStringLiteral("税款合计不能为空！");
        if (empty(c, 4, 20)) errors << QStringLiteral("完税凭证编号不能为空！");
        // 10000 × 10000 ten-thousandths is 10000.0, so 9999.9999 passes and 10000 fails.
        if (units(c.GetCellDouble(11, 20, 0)) >= qint64(10000) * 10000) errors << QStringLiteral("税率值的必须小于10000！");
        if (empty(c, 4, 21)) errors << QStringLiteral("代开单位名称不能为空！");
        if (empty(c, 11, 21)) errors << QStringLiteral("代开单位纳税人识别号不能为空！");
    }
}

// A date cell later than the present moment; an empty cell reads 0 and passes.
bool laterThanNow(double serial) {
    // Uses the class's now(), so every date rule shares one clock source.
    const QDateTime now = TInvoiceCellControl::now();
    // The present as a spreadsheet serial: the day number plus the fraction of the day already
    // elapsed.
    const double nowSerial = cell::dateSerial(now.date().year(), now.date().month(), now.date().day()) +
                             cell::timeFraction(now.time().hour(), now.time().minute(), now.time().second());
    // The 1e-9 margin keeps a value equal to the present from failing through rounding; a
    // date-only serial for today stands for midnight and passes.
    return serial > nowSerial + 1e-9;
}

// ---- named positions

QString posText(common::TCellPos &p, const QString &name) { return p.GetCellString(name).trimmed(); }
// Named values are trimmed with QString::trimmed before the emptiness test.
bool posEmpty(common::TCellPos &p, const QString &name) { return posText(p, name).isEmpty(); }

// A position name and its message as UTF-8 literals, converted when the rule runs.
struct PosRule {
    const char *name;
    const char *message;
};

// Checks the rules in list order and adds the message of each empty position.
void emptinessRules(common::TCellPos &p, std::initializer_list<PosRule> rules, QStringList &errors) {
    for (const PosRule &r : rules)
        if (posEmpty(p, QString::fromUtf8(r.name))) errors << QString::fromUtf8(r.message);
}

// Maps a template id to its cell file name and, from that, to the position map name.
QString mapNameOf(const QString &templateId) {
    return sheet::positionMapName(common::TInvoiceCommonClass::GetCellFileName(templateId));
}

}  // namespace

// The public form of the grid read: sheet 0, with blanks trimmed as in the checks.
QString trimmedCell(cell::SheetOps &cell, int col, int row) { return trimBlanks(cell.GetCellString(col, row, 0)); }

QDateTime TInvoiceCellControl::now() { return common::TInvoiceCommonClass::now(); }

// A check type without its own override throws logic_error here; PSetCheckTitle below behaves the
// same way.
void TInvoiceCellControl::PcheckSheetNew(cell::SheetOps &, int, QStringList &) {
    throw std::logic_error("Abstract check operation PcheckSheetNew called");
}

void TInvoiceCellControl::PSetCheckTitle(cell::SheetOps &, int, QStringList &, QStringList &) {
    throw std::logic_error("Abstract check operation PSetCheckTitle called");
}

namespace {
// Adds sheet "0" with its title; fCheckCellNew parses the text back into the number 0.
void oneSheet(QStringList &sheets, QStringList &titles) {
    sheets << QStringLiteral("0");
    titles << QStringLiteral("主表");
}
}  // namespace

// Every invoice check has one sheet, the main sheet.
void T_Check_1::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_2::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_3::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_4::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_9::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_13::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_14::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void T_Check_18::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}
void TNamedPosCheck::PSetCheckTitle(cell::SheetOps &, int, QStringList &sheets, QStringList &titles) {
    oneSheet(sheets, titles);
}

// Turns a failure raised during a check into a message: an unreadable position map keeps its
// cause, and anything else goes through db::failureText with a generic database message as the
// fallback.
QString checkFailureText(const std::exception &e) {
    if (const auto *u = dynamic_cast<const qx::ReadError *>(&e))
        return qx::withCause(QStringLiteral("发票校验出错：校验位置不能读取！"), u->cause());
    return QStringLiteral("发票校验出错：") + db::failureText(e, QStringLiteral("数据库异常错误！"));
}

// Templates 1 to 4 share checkOrdinary and differ only in layout; templates 13 and 14 share
// checkOffice.
void T_Check_1::PcheckSheetNew(cell::SheetOps &c, int, QStringList &e) { checkOrdinary(*this, c, Layout::Rmb, e); }
void T_Check_2::PcheckSheetNew(cell::SheetOps &c, int, QStringList &e) { checkOrdinary(*this, c, Layout::Wb, e); }
void T_Check_3::PcheckSheetNew(cell::SheetOps &c, int, QStringList &e) { checkOrdinary(*this, c, Layout::HyRmb, e); }
void T_Check_4::PcheckSheetNew(cell::SheetOps &c, int, QStringList &e) { checkOrdinary(*this, c, Layout::HyWb, e); }
void T_Check_13::PcheckSheetNew(cell::SheetOps &c, int, QStringList &e) { checkOffice(*this, c, false, e); }
void T_Check_14::PcheckSheetNew(cell::SheetOps &c, int, QStringList &e) { checkOffice(*this, c, true, e); }

void T_Check_9::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    // This layout keeps its face value and total at (4,17) and its settlement items in column 3.
    faceValue(*this, c, 4, 17, errors);
    int lines = 0;
    for (int row = 11; row <= 15; ++row) {
        const QString n = rowNo(row - 10);
        if (settlementRow(c, row, 3, n, errors)) ++lines;
    }
    if (lines == 0) errors << QStringLiteral("请至少填写一条结算项目！");
    if (empty(c, 3, 9)) errors << QStringLiteral("开票日期不能为空！");
    if (empty(c, 7, 9)) errors << QStringLiteral("行业分类不能为空！");
    // The roll sheet keeps the payer name in (4,7).
    if (empty(c, 4, 7)) errors << QStringLiteral("付款方名称不能为空！");
    if (empty(c, 3, 24)) errors << QStringLiteral("机打代码不能为空！");
    if (empty(c, 3, 25)) errors << QStringLiteral("机打号码不能为空！");
    if (idTooShort(c, 5, 8)) errors << QStringLiteral("付款方纳税人识别号必须15位以上！");
    if (emptyAsRead(c, 4, 17)) errors << QStringLiteral("合计金额不能为空！");
}

void T_Check_18::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    // The date is read from (11,7); a moment later than now fails.
    if (laterThanNow(c.GetCellDouble(11, 7, 0))) errors << QStringLiteral("开票日期不能大于当前日期!");
    // A fixed limit independent of the transaction: 999.99 gives 9999900 ten-thousandths, so
    // 999.99 passes and 999.991 fails.
    if (units(c.GetCellDouble(11, 20, 0)) > 9999900) errors << QStringLiteral("手工票开票面额超过最大面额999.99！");
    // Only rows 11 and 12 hold items, numbered 1 and 2; a row with an item in column 2 needs
    // columns 9 and 10.
    for (int row = 11; row <= 12; ++row) {
        const QString n = QStringLiteral("第") + rowNo(row - 10) + QStringLiteral("行：");
        if (filled(c, 2, row)) {
            if (empty(c, 9, row)) errors << n + QStringLiteral("数量不能为空！");
            if (empty(c, 10, row)) errors << n + QStringLiteral("单价不能为空！");
        } else if (filled(c, 9, row) || filled(c, 10, row)) {
            errors << n + QStringLiteral("项目不能为空！");
        }
    }
    if (empty(c, 4, 7)) errors << QStringLiteral("发票代码不能为空！");
    if (empty(c, 4, 8)) errors << QStringLiteral("发票号码不能为空！");
    if (empty(c, 11, 7)) errors << QStringLiteral("开票日期不能为空！");
    if (empty(c, 4, 9)) errors << QStringLiteral("客户名称不能为空！");
    if (empty(c, 11, 18)) errors << QStringLiteral("币种不能为空！");
    if (empty(c, 4, 18)) errors << QStringLiteral("汇率不能为空！");
}

// ---- named positions

TNamedPosCheck::TNamedPosCheck(const QString &mapTemplate) {
    // The template's file name comes from the database: a read that fails raises db::Error, and
    // the check is not made; a map that cannot be read raises qx::ReadError with its cause.
    CellPos = std::make_unique<common::TCellPos>(mapNameOf(mapTemplate), nullptr);
}

TNamedPosCheck::~TNamedPosCheck() = default;

// Templates 20, 101, 102 and 103 all read their positions through the map of template 020.
T_Check_20::T_Check_20() : TNamedPosCheck(QStringLiteral("020")) {}
T_Check_101::T_Check_101() : TNamedPosCheck(QStringLiteral("020")) {}
T_Check_102::T_Check_102() : TNamedPosCheck(QStringLiteral("020")) {}
T_Check_103::T_Check_103() : TNamedPosCheck(QStringLiteral("020")) {}
T_Check_21::T_Check_21() : TNamedPosCheck(QStringLiteral("021")) {}
T_Check_22::T_Check_22() : TNamedPosCheck(QStringLiteral("022")) {}

namespace {
// The amount's position name, read by several rules below.
const QString kAmount = QStringLiteral("CULSFOOTSUMRMB");
// Reads a named amount in ten-thousandths.
qint64 posUnits(common::TCellPos &p, const QString &name) { return units(p.GetCellDouble(name)); }
}  // namespace

void T_Check_20::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    common::TCellPos &p = *CellPos;
    // Binds the map to the sheet being checked; every read below depends on this binding.
    p.SetCellBB(&c);
    emptinessRules(p, {{"PAYNAME", "付款方名称不能为空！"},
                       {"RRIRHAREATYPE", "请选择是建筑面积还是套内面积！"},
                       {"RRIRHAREA", "面积不能为空！"},
                       {"CULSFOOTSUMRMB", "金额不能为空！"},
                       {"RRIRHPRICETYPE", "款项性质不能为空！"}},
                   errors);
    if (posUnits(p, kAmount) <= 0) errors << QStringLiteral("金额必须为正数！");
    // Area type "1" is checked against RRIRHBUILDAREATMP and "2" against RRIRHUSEDAREATMP; any
    // other value skips both checks.
    const QString areaType = posText(p, QStringLiteral("RRIRHAREATYPE"));
    const qint64 area = posUnits(p, QStringLiteral("RRIRHAREA"));
    // Only an area above the limit fails; an area equal to it passes.
    if (areaType == QLatin1String("1") && posUnits(p, QStringLiteral("RRIRHBUILDAREATMP")) < area)
        errors << QStringLiteral("录入面积不能大于限定的建筑面积") + p.GetCellString(QStringLiteral("RRIRHBUILDAREATMP")) +
                      QStringLiteral("！");
    if (areaType == QLatin1String("2") && posUnits(p, QStringLiteral("RRIRHUSEDAREATMP")) < area)
        errors << QStringLiteral("录入面积不能大于限定的套内面积") + p.GetCellString(QStringLiteral("RRIRHUSEDAREATMP")) +
                      QStringLiteral("！");
    // An amount above RRIRHUNINVOICEPRICETMP fails; an amount exactly equal to it then needs
    // RRIRHCONTRACTNO.
    const qint64 a = posUnits(p, kAmount), u = posUnits(p, QStringLiteral("RRIRHUNINVOICEPRICETMP"));
    if (u < a)
        errors << QStringLiteral("录入金额不能大于未开票房屋总额") +
                      p.GetCellString(QStringLiteral("RRIRHUNINVOICEPRICETMP")) + QStringLiteral("！");
    else if (u == a && posEmpty(p, QStringLiteral("RRIRHCONTRACTNO")))
        errors << QStringLiteral("已款项结清发票必须录入合同号！");
    // The trimmed RRIRHREMARK1 text may hold at most 255 characters.
    if (p.GetCellString(QStringLiteral("RRIRHREMARK1")).trimmed().size() > 255)
        errors << QStringLiteral("自动生成的备注过长,可能是开票次数过多,请处理一下");
}

void T_Check_101::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    common::TCellPos &p = *CellPos;
    p.SetCellBB(&c);
    emptinessRules(p, {{"PAYNAME", "付款方名称不能为空！"},
                       {"PAYID", "付款方身份证号/组织机构代码/纳税人识别号不能为空！"},
                       {"CULSFOOTSUMRMB", "金额不能为空！"},
                       {"RRIRHPRICETYPE", "款项性质不能为空！"}},
                   errors);
    if (posUnits(p, kAmount) <= 0) errors << QStringLiteral("金额必须为正数！");
}

void T_Check_102::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    common::TCellPos &p = *CellPos;
    p.SetCellBB(&c);
    emptinessRules(p, {{"INVOICEDATE", "开票日期不能为空！"},
                       {"ZICINVOICECODE", "机打代码不能为空！"},
                       {"CULSTARTNUM", "机打号码不能为空！"},
                       {"PAYNAME", "付款方名称不能为空！"},
                       {"RECVNAME", "收款方名称不能为空！"},
                       {"RRIRNAME", "不动产项目名称不能为空！"},
                       {"RRIRID", "不动产项目代码不能为空！"},
                       {"RRIRHDOORID", "销售的不动产楼牌号不能为空！"},
                       {"RRIRHAREATYPE", "请选择是建筑面积还是套内面积！"},
                       {"RRIRHAREA", "面积不能为空！"},
                       {"CULSFOOTSUMRMB", "金额不能为空！"},
                       {"RRIRHPRICETYPE", "款项性质不能为空！"}},
                   errors);
    if (posUnits(p, kAmount) <= 0) errors << QStringLiteral("金额必须为正数！");
    // These positions are checked after the amount sign, so their messages come last.
    emptinessRules(p, {{"BTOID", "税务机关代码不能为空！"},
                       {"BTONAME", "税务机关名称不能为空！"},
                       {"USERNAME", "开票人名称不能为空！"},
                       {"USERID", "开票人代码不能为空！"}},
                   errors);
}

void T_Check_103::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    common::TCellPos &p = *CellPos;
    p.SetCellBB(&c);
    emptinessRules(p, {{"PAYNAME", "付款方名称不能为空！"},
                       {"RRIRHAREATYPE", "请选择是建筑面积还是套内面积！"},
                       {"RRIRHAREA", "面积不能为空！"},
                       {"CULSFOOTSUMRMB", "金额不能为空！"},
                       {"RRIRHPRICETYPE", "款项性质不能为空！"}},
                   errors);
    // Template 103 needs a negative amount; zero fails too.
    if (posUnits(p, kAmount) >= 0) errors << QStringLiteral("金额必须为负数！");
}

namespace {
// Shared by templates 21 and 22, where it runs before the emptiness rules, so its message comes
// first.
void invoiceDateRule(common::TCellPos &p, QStringList &errors) {
    if (laterThanNow(p.GetCellDouble(QStringLiteral("INVOICEDATE"))))
        errors << QStringLiteral("开票日期不能大于当前日期!");
}
}  // namespace

void T_Check_21::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    common::TCellPos &p = *CellPos;
    p.SetCellBB(&c);
    invoiceDateRule(p, errors);
    emptinessRules(p, {{"GOODINFO", "拍品信息不能为空！"},
                       {"BUYERNAME", "买方名称不能为空！"},
                       {"SELLERNAME", "卖方名称不能为空！"},
                       {"YJ1", "买方佣金不能为空！"},
                       {"SXF1", "买方手续费不能为空！"},
                       {"ZF1", "买方杂费不能为空！"},
                       {"YJ2", "卖方佣金不能为空！"},
                       {"SXF2", "卖方手续费不能为空！"},
                       {"ZF2", "卖方杂费不能为空！"}},
                   errors);
}

void T_Check_22::PcheckSheetNew(cell::SheetOps &c, int, QStringList &errors) {
    common::TCellPos &p = *CellPos;
    p.SetCellBB(&c);
    invoiceDateRule(p, errors);
    emptinessRules(p, {{"TRAFFICINFO", "车辆（船舶）信息不能为空！"},
                       {"BUYERNAME", "买方名称不能为空！"},
                       {"SELLERNAME", "卖方名称不能为空！"},
                       {"PAYERTYPENAME", "付款类型不能为空！"},
                       {"JSJE1", "佣金结算金额不能为空！"},
                       {"JSJE2", "手续费结算金额不能为空！"},
                       {"JSJE3", "杂费结算金额不能为空！"}},
                   errors);
}

// ---- factory, runner, display

std::unique_ptr<TInvoiceCellControl> T_InvoiceClassFactory::GetInvoiceClass(int templateNo) {
    // Numbers not listed here, such as 15 or 19, give nullptr.
    switch (templateNo) {
    case 1: return std::make_unique<T_Check_1>();
    case 2: return std::make_unique<T_Check_2>();
    case 3: return std::make_unique<T_Check_3>();
    case 4: return std::make_unique<T_Check_4>();
    case 5: return std::make_unique<T_Check_5>();
    case 6: return std::make_unique<T_Check_6>();
    case 7: return std::make_unique<T_Check_7>();
    case 8: return std::make_unique<T_Check_8>();
    case 9: return std::make_unique<T_Check_9>();
    case 10: return std::make_unique<T_Check_10>();
    case 11: return std::make_unique<T_Check_11>();
    case 12: return std::make_unique<T_Check_12>();
    case 13: return std::make_unique<T_Check_13>();
    case 14: return std::make_unique<T_Check_14>();
    case 18: return std::make_unique<T_Check_18>();
    case 20: return std::make_unique<T_Check_20>();
    case 21: return std::make_unique<T_Check_21>();
    case 22: return std::make_unique<T_Check_22>();
    case 101: return std::make_unique<T_Check_101>();
    case 102: return std::make_unique<T_Check_102>();
    case 103: return std::make_unique<T_Check_103>();
    default: return nullptr;
    }
}

bool TCheckInvCell::fCheckCellData(common::TInvoiceTrans *trans, int templateNo, cell::SheetOps &cell,
                                   QStringList &errors) {
    // The check object lives only for this call: Release resets CheckControl on every way out,
    // including exceptions thrown by the check.
    CheckControl = T_InvoiceClassFactory::GetInvoiceClass(templateNo);
    // A template with no check class is warned about and treated as passing.
    if (!CheckControl) {
        ui::dialogs().warn(QStringLiteral("没有找到对应的校验类"));
        return true;
    }
    // Trans is set before the checks run, since faceValue reads its limit from it.
    CheckControl->Trans = trans;
    struct Release {
        std::unique_ptr<TInvoiceCellControl> &p;
        ~Release() { p.reset(); }
    } release{CheckControl};
    return fCheckCellNew(templateNo, cell, errors);
}

bool TCheckInvCell::fCheckCellNew(int templateNo, cell::SheetOps &cell, QStringList &errors) {
    // With no check object set, nothing is checked and the call passes.
    if (!CheckControl) return true;
    QStringList sheets, titles, sheetErrors;
    CheckControl->PSetCheckTitle(cell, templateNo, sheets, titles);
    bool ok = true;
    for (const QString &s : sheets) {
        bool isNumber = false;
        // Sheet names must be integers; anything else throws ConvertError and stops the whole
        // check.
        const int sheet = s.toInt(&isNumber);
        if (!isNumber) throw common::ConvertError::notInteger(s);
        // Each sheet's messages are gathered separately and then copied out with the prefix.
        sheetErrors.clear();
        CheckControl->PcheckSheetNew(cell, sheet, sheetErrors);
        for (const QString &line : sheetErrors) {
            // Template 13 and the message X give "13/X"; fillTree splits on the first slash, so
            // slashes inside a message survive.
            errors << QString::number(templateNo) + QLatin1Char('/') + line;
            ok = false;
        }
    }
    // True only when no sheet produced a message.
    return ok;
}

// Templates that share a layout share a title, so 1, 5 and 9 fall under one heading; unlisted
// numbers give an empty title.
QString TShowInvError::categoryTitle(int n) {
    switch (n) {
    case 1: case 5: case 9: return QStringLiteral("结算币种为人民币，开票模板为通用模板");
    case 2: case 6: case 10: return QStringLiteral("结算币种为外币，开票模板为通用模板");
    case 3: case 7: case 11: return QStringLiteral("结算币种为人民币，开票模板为运输业模板");
    case 4: case 8: case 12: return QStringLiteral("结算币种为外币，开票模板为运输业模板");
    case 13: return QStringLiteral("结算币种为人民币，开票模板为流动办模板");
    case 14: return QStringLiteral("结算币种为人民币，开票模板为房管局模板");
    case 18: return QStringLiteral("开票模板为手工票模板");
    case 20: return QStringLiteral("销售不动产发票开具");
    case 21: return QStringLiteral("开票模板为拍卖服务");
    case 22: return QStringLiteral("开票模板为车辆（船舶）交易服务");
    case 101: return QStringLiteral("网络违约金开具");
    case 102: return QStringLiteral("网络存根联补录");
    case 103: return QStringLiteral("网络发票冲销");
    default: return {};
    }
}

void TShowInvError::fillTree(QTreeWidget *tree, const QStringList &errors) {
    auto *top = new QTreeWidgetItem(tree, QStringList{QStringLiteral("发票错误信息")});
    // Keyed by title, so each category node is created once and later lines of the same category
    // join it.
    std::map<QString, QTreeWidgetItem *> categories;
    for (const QString &line : errors) {
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        // A line without a slash is read whole as the number and gives an empty child text.
        const QString numberText = slash < 0 ? line : line.left(slash);
        bool ok = false;
        const int n = numberText.trimmed().toInt(&ok);
        // A prefix that is not an integer throws ConvertError and stops the filling midway; nodes
        // already added stay in the tree.
        if (!ok) throw common::ConvertError::notInteger(numberText);
        const QString title = categoryTitle(n);
        // Lines from templates with no title are left out of the tree.
        if (title.isEmpty()) continue;
        QTreeWidgetItem *&cat = categories[title];
        if (!cat) cat = new QTreeWidgetItem(top, QStringList{title});
        // Items created with a parent belong to the tree, so no pointer to them is kept apart from
        // the category map.
        new QTreeWidgetItem(cat, QStringList{slash < 0 ? QString() : line.mid(slash + 1)});
    }
    tree->expandAll();
}

void TShowInvError::ShowCheckError(QStringList &errors) {
    // The tree is cleared and filled before exec(), so the modal dialog opens with every message;
    // if fillTree throws, the dialog is never shown, and it is destroyed when this function
    // returns.
    auto dlg = std::make_unique<common::TFrm_CheckData>(nullptr);
    dlg->RzTVCheck->clear();
    fillTree(dlg->RzTVCheck, errors);
    dlg->exec();
}

}  // namespace qx::invoice
