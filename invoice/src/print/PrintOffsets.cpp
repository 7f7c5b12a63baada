// The print-offset form: a sample invoice of each form template in a frame that the operator
// drags or places by number, a test print and the saved offsets.
#include "sheet/InvoiceListSheet.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"

#include <QComboBox>
#include <QScrollArea>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// Every sample value is written to the first sheet.
constexpr int kSheet = 0;
const QString kNoTemplate = QStringLiteral("现在尚不存在此类模板！请联系所在分局");
const QString kSampleNumber22 = QStringLiteral("1234567890123456789012");
const QString kSampleNumber22b = QStringLiteral("9876543210987654321098");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// ---- the samples of the positional layouts (001 to 008, 013, 014)

struct SampleLayout {
    bool foreign;        // rate and currency at (4,18), (11,18)
    int freightRow;      // batch, date, bill; the ports in the row below (0: none)
    bool office;         // 013/014: second party, address, item rows 13 and 14
    // Rows of the footer lines; column 11 of amountRow holds the total that is read back for the
    // 2D code after recalculation.
    int payeeRow, bankRow, payRow, officeRow, remarkRow, issuerRow, amountRow;
};

// Templates 1 to 12 share four layouts in groups: 1, 5 and 9 use rmb, 2, 6 and 10 use wb, and so
// on, while 13 and 14 have their own. Any other number gets nullptr, and fillPrintSample then
// tries the named layouts.
const SampleLayout *sampleLayout(int templateNo) {
    // Fields in order: foreign, freightRow, office, then the payee, bank, pay, office, remark,
    // issuer and amount rows. Remark (column 4) and issuer (column 11) share a row except in t014.
    static const SampleLayout rmb{false, 0, false, 18, 19, 20, 21, 22, 22, 17};
    static const SampleLayout wb{true, 0, false, 20, 21, 22, 23, 24, 24, 19};
    // With freightRow 18, template 3 writes batch, date and bill in row 18 and the ports in row
    // 19, which pushes the footer to rows 20 to 24.
    static const SampleLayout hyRmb{false, 18, false, 20, 21, 22, 23, 24, 24, 17};
    static const SampleLayout hyWb{true, 20, false, 22, 23, 24, 25, 26, 26, 19};
    static const SampleLayout t013{false, 0, true, 21, 22, 23, 24, 25, 25, 18};
    static const SampleLayout t014{false, 0, true, 19, 20, 21, 22, 24, 23, 18};
    switch (templateNo) {
    case 1: case 5: case 9: return &rmb;
    case 2: case 6: case 10: return &wb;
    case 3: case 7: case 11: return &hyRmb;
    case 4: case 8: case 12: return &hyWb;
    case 13: return &t013;
    case 14: return &t014;
    default: return nullptr;
    }
}

// Writes the header, two item rows, the optional foreign and freight lines and the footer into
// fixed cells, then recalculates. It builds the 2D code text from cells read back, draws the code
// and returns the text for the caller to keep.
QString fillPositional(cellview::TCell &c, int templateNo, const SampleLayout &l, const QDateTime &now) {
    auto s = [&](int col, int row, const QString &v) { c.SetCellString(col, row, kSheet, v); };
    auto d = [&](int col, int row, double v) { c.SetCellDouble(col, row, kSheet, v); };
    c.SetCellDateTime(3, 6, kSheet, now.toString(kDateTimeFormat));
    s(7, 6, QStringLiteral("XXX行业"));
    s(4, 7, QStringLiteral("000000000000"));
    s(4, 8, QStringLiteral("00000000"));
    s(4, 9, QStringLiteral("XXX股份有限公司"));
    s(11, 9, kSampleNumber22);
    // 013 and 014 carry a second party and an address, with their items in rows 13 and 14. The
    // other layouts use rows 11 and 12, with two item groups side by side in columns 2 to 7 and 9
    // to 12.
    if (l.office) {
        s(4, 10, templateNo == 13 ? QStringLiteral("YYY收款人") : QStringLiteral("YYY股份有限公司"));
        s(11, 10, kSampleNumber22b);
        s(4, 11, QStringLiteral("XXX市XXX区XXX路1号"));
        const double settle[] = {1542309.41, 514223.41}, amount[] = {3123.35, 42333.35};
        for (int i = 0; i < 2; ++i) {
            const int row = 13 + i, n = i + 1;
            s(2, row, QStringLiteral("XXX项目分类%1").arg(n));
            s(5, row, QStringLiteral("XXX结算项目%1").arg(n));
            d(8, row, settle[i]);
            s(9, row, QStringLiteral("2011-1-27"));
            d(11, row, amount[i]);
        }
        if (templateNo == 13) {
            d(11, 19, 4122.35);
            s(4, 20, QStringLiteral("87234234234"));
            d(11, 20, 0.032);
        } else {
            s(4, 23, QStringLiteral("XXX性质"));
        }
    } else {
        // UTF-8 literals, hence QString::fromUtf8; the source must stay UTF-8 encoded.
        const char *units[] = {"千克", "吨"};
        const double price[] = {28.6, 41.71}, qty[] = {12, 3}, repPrice[] = {35.66, 13.22}, repQty[] = {13, 4};
        for (int i = 0; i < 2; ++i) {
            const int row = 11 + i, n = i + 1;
            s(2, row, QStringLiteral("XXX项目分类%1").arg(n));
            s(4, row, QStringLiteral("XXX结算项目%1").arg(n));
            s(5, row, QString::fromUtf8(units[i]));
            d(6, row, price[i]);
            d(7, row, qty[i]);
            s(9, row, QStringLiteral("XXX代收代付项目%1").arg(n));
            s(10, row, QString::fromUtf8(units[i]));
            d(11, row, repPrice[i]);
            d(12, row, repQty[i]);
        }
    }
    if (l.foreign) {
        d(4, 18, 6.8);
        s(11, 18, QStringLiteral("美元"));
    }
    // A freightRow of 0 means no freight lines; otherwise the ports take the next row.
    if (l.freightRow) {
        s(5, l.freightRow, QStringLiteral("857次列车"));
        c.SetCellDateTime(9, l.freightRow, kSheet, now.toString(QStringLiteral("yyyy-MM-dd")));
        s(12, l.freightRow, QStringLiteral("123456"));
        s(3, l.freightRow + 1, QStringLiteral("XXX货运港1"));
        s(8, l.freightRow + 1, QStringLiteral("XXX货运港2"));
        s(12, l.freightRow + 1, QStringLiteral("XXX货运港3"));
    }
    s(4, l.payeeRow, QStringLiteral("XXX收款方"));
    s(11, l.payeeRow, QStringLiteral("3333333333333333"));
    s(4, l.bankRow, QStringLiteral("XXX银行"));
    s(11, l.bankRow, QStringLiteral("123456789012"));
    s(4, l.payRow, QStringLiteral("XXX付款方式"));
    s(11, l.payRow, QStringLiteral("XXX开票点"));
    s(4, l.officeRow, QStringLiteral("XXX分局"));
    s(11, l.officeRow, QStringLiteral("123"));
    s(4, l.remarkRow, QStringLiteral("XXX备注说明"));
    s(11, l.issuerRow, QStringLiteral("发票员X"));
    // Recalculated before reading, so the amount cell holds its computed total when the code text
    // is built.
    c.CalculateAll();
    const QString text = TInvoiceCommonClass::Encode2DCode(
        c.GetCellString(4, 7, kSheet), c.GetCellString(4, 8, kSheet), now.toString(kDateTimeFormat),
        c.GetCellString(11, l.amountRow, kSheet), c.GetCellString(11, 9, kSheet),
        c.GetCellString(11, l.payeeRow, kSheet), c.GetCellString(4, 9, kSheet), c.GetCellString(4, l.payeeRow, kSheet));
    // Whatever create2DCode reports is handed to sheet::sayWhenNoCode; the text is returned either
    // way.
    sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCode(text, c));
    return text;
}

// Sample for templates 21 and 22, whose cells are reached by name through pos. Template 21 gets
// one auction good with six equal amounts; 22 gets three unit lines, a deal amount, and traffic
// and payer text. The code text uses the sample literals directly, except for the total read from
// JEXJXX after recalculation and an empty fifth field.
QString fillNamed(common::TCellPos &pos, int templateNo, const QDateTime &now, cellview::TCell &c) {
    pos.SetCellDateTime(QStringLiteral("INVOICEDATE"), now.toString(kDateTimeFormat));
    const std::pair<const char *, QString> texts[] = {
        {"ZICINVOICECODE", QStringLiteral("000000000000")}, {"CULSTARTNUM", QStringLiteral("00000000")},
        {"BUYERNAME", QStringLiteral("XXX买方公司")},        {"SELLERNAME", QStringLiteral("YYY卖方公司")},
        {"BUYERIDENTIFYID", kSampleNumber22},               {"SELLERIDENTIFYID", kSampleNumber22},
        {"RECVID", kSampleNumber22},                        {"RECVNAME", QStringLiteral("XXX股份有限公司")},
        {"BANKNAME", QStringLiteral("XXX银行")},             {"BANKID", QStringLiteral("123456789012")},
        {"PAYTYPENAME", QStringLiteral("XXX付款方式")},      {"DOTNAME", QStringLiteral("XXX开票点")},
        {"BTOID", QStringLiteral("123")},                   {"BTONAME", QStringLiteral("XXX分局")},
        {"REMARK", QStringLiteral("XXX备注说明")},           {"USERNAME", QStringLiteral("发票员X")}};
    // The names are ASCII, so fromLatin1 gives them exactly.
    for (const auto &[name, value] : texts) pos.SetCellString(QString::fromLatin1(name), value);
    if (templateNo == 21) {
        pos.SetCellString(QStringLiteral("GOODINFO"), QStringLiteral("拍卖物品1"));
        for (const char *name : {"YJ1", "SXF1", "ZF1", "YJ2", "SXF2", "ZF2"})
            pos.SetCellDouble(QString::fromLatin1(name), 3123.35);
    } else {
        for (int i = 1; i <= 3; ++i) {
            pos.SetCellString(QStringLiteral("DW%1").arg(i), QStringLiteral("单位%1").arg(i));
            pos.SetCellDouble(QStringLiteral("DJ%1").arg(i), 2311.3);
            pos.SetCellDouble(QStringLiteral("SL%1").arg(i), 2);
            pos.SetCellDouble(QStringLiteral("JSJE%1").arg(i), 4000);
        }
        pos.SetCellDouble(QStringLiteral("DEALJEXX"), 4300.23);
        pos.SetCellString(QStringLiteral("TRAFFICINFO"), QStringLiteral("XXX车辆YYY船舶"));
        pos.SetCellString(QStringLiteral("PAYERTYPENAME"), QStringLiteral("买方"));
    }
    c.CalculateAll();
    const QString payerName = QStringLiteral("XXX买方公司 YYY卖方公司");
    const QString text = TInvoiceCommonClass::Encode2DCode(
        QStringLiteral("000000000000"), QStringLiteral("00000000"), now.toString(kDateTimeFormat),
        pos.GetCellString(QStringLiteral("JEXJXX")), QString(), kSampleNumber22, payerName,
        QStringLiteral("XXX股份有限公司"));
    sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCode(text, c));
    return text;
}

// The real-estate sample (template 020), written into the template's named cells. The code is made
// from the sample's own cells once they are all written, as the other samples' codes are, and
// drawn into the code cell of the map.
QString fillRealEstate(common::TCellPos &pos, const QDateTime &now, const QString &dotName, cellview::TCell &c) {
    pos.SetCellString(QStringLiteral("RRIRINDEXID"), QStringLiteral("123456"));
    pos.SetCellString(QStringLiteral("PAYTYPENAME"), QStringLiteral("现金"));
    pos.SetCellDateTime(QStringLiteral("INVOICEDATE"), now.toString(kDateTimeFormat));
    pos.SetCellString(QStringLiteral("ZICINVOICECODE"), QStringLiteral("000000000000"));
    pos.SetCellString(QStringLiteral("CULSTARTNUM"), QStringLiteral("00000000"));
    // dotName comes from the caller; the form passes its transaction's dot name, or an empty
    // string when it has no transaction.
    pos.SetCellString(QStringLiteral("DOTNAME"), dotName);
    const std::pair<const char *, QString> texts[] = {
        {"PAYNAME", QStringLiteral("XXX股份有限公司")},
        {"PAYID", kSampleNumber22b},
        {"RECVID", kSampleNumber22b},
        {"RECVNAME", QStringLiteral("YYY股份有限公司")},
        {"RRIRNAME", QStringLiteral("XXX项目")},
        {"RRIRID", QStringLiteral("100000001")},
        {"RRIRHDOORID", QStringLiteral("4001-23-4")},
        {"RRIRHAREATYPENAME", QStringLiteral("建筑面积")},
        {"RRIRHPRICETYPENAME", QStringLiteral("预售定金")},
        {"RRIRHREMARK1", QStringLiteral("00000001，100000；00000002，20000000；总房款500000 累计已交300000")},
        {"RRIRHREMARK", QStringLiteral("XXX备注说明")},
        {"BTONAME", QStringLiteral("XXX税务局")},
        {"BTOID", QStringLiteral("00000")},
        {"USERNAME", QStringLiteral("操作员1")}};
    for (const auto &[name, value] : texts) pos.SetCellString(QString::fromLatin1(name), value);
    pos.SetCellDouble(QStringLiteral("RRIRHAREA"), 100);
    pos.SetCellDouble(QStringLiteral("CULSFOOTSUMRMB"), 230000.21);
    c.CalculateAll();
    const QString text = TInvoiceCommonClass::Encode2DCode(
        pos.GetCellString(QStringLiteral("ZICINVOICECODE")), pos.GetCellString(QStringLiteral("CULSTARTNUM")),
        now.toString(kDateTimeFormat), pos.GetCellString(QStringLiteral("CULSFOOTSUMRMBXX")),
        pos.GetCellString(QStringLiteral("PAYID")), pos.GetCellString(QStringLiteral("RECVID")),
        pos.GetCellString(QStringLiteral("PAYNAME")), pos.GetCellString(QStringLiteral("RECVNAME")));
    int col = 0, row = 0, sheet = 0;
    // The code is drawn only when the position map has a CULBANKCODE cell; otherwise nothing is
    // drawn, but the text is still returned.
    if (pos.GetPos(QStringLiteral("CULBANKCODE"), col, row, sheet))
        sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCodeForWP(text, col, row, sheet, c));
    return text;
}

// The form templates whose offsets can be set: neither the roll template nor its like (009 to
// 012) nor the hand-written one (018); in template number order.
struct OfferedTemplate {
    QString id, name, file;
};
// Reads every remaining template row; FormCreate then drops those whose file is missing or whose
// name fails the path checks.
std::vector<OfferedTemplate> printTemplatesOffered(db::Connection &conn) {
    db::Query q(conn, QStringLiteral("select t.ZPT_ID, t.ZPT_NAME, t.ZPT_CELLNAME from ZN_PRINTTEMPLATE t where "
                                     "t.ZPT_ID not in ('009','010','011','012','018') order by t.ZPT_ID asc"));
    q.open();
    std::vector<OfferedTemplate> out;
    for (; !q.eof(); q.next())
        out.push_back({q.text(QStringLiteral("ZPT_ID")), q.text(QStringLiteral("ZPT_NAME")),
                       q.text(QStringLiteral("ZPT_CELLNAME"))});
    return out;
}

}  // namespace

// Layout templates are tried first. Template 20 with a position map gets the real-estate sample,
// and 21 and 22 get the named one. Any other number, or 20 to 22 without a map, writes nothing and
// returns an empty text.
QString fillPrintSample(cellview::TCell &cell, int templateNo, const QDateTime &now, common::TCellPos *namedPositions,
                        const QString &dotName) {
    if (const SampleLayout *l = sampleLayout(templateNo)) return fillPositional(cell, templateNo, *l, now);
    if (templateNo == 20 && namedPositions) return fillRealEstate(*namedPositions, now, dotName, cell);
    if ((templateNo == 21 || templateNo == 22) && namedPositions) return fillNamed(*namedPositions, templateNo, now, cell);
    return {};
}

// ---------------------------------------------------------------- the form

Tfm_Invoice_PrintSet_Bun::Tfm_Invoice_PrintSet_Bun(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : QWidget(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    // Closing with 退出 destroys the form, and CellPos goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("发票打印设置"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PN_CONTAINER = new QWidget(this);
    PN_CONTAINER->setObjectName(QStringLiteral("PN_CONTAINER"));
    PN_CONTAINER->setAutoFillBackground(true);
    QPalette pal = PN_CONTAINER->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    PN_CONTAINER->setPalette(pal);
    // Large enough to show the frame at its design position plus a 40-pixel margin; the scroll
    // area handles smaller windows.
    PN_CONTAINER->setMinimumSize(kDesignLeft + kFrameWidth + 40, kDesignTop + kFrameHeight + 40);
    // The frame's position inside PN_CONTAINER is what the offset edits show: they start at its
    // design position, and moving either one moves the other.
    r2 = new QFrame(PN_CONTAINER);
    r2->setObjectName(QStringLiteral("r2"));
    r2->setFrameShape(QFrame::Box);
    r2->setLineWidth(1);
    r2->setGeometry(kDesignLeft, kDesignTop, kFrameWidth, kFrameHeight);
    auto *frameLayout = new QVBoxLayout(r2);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    cell_bb = new cellview::TCell(r2);
    cell_bb->setObjectName(QStringLiteral("cell_bb"));
    cell_bb->setCursor(Qt::PointingHandCursor);
    frameLayout->addWidget(cell_bb);
    // The paper keeps its size and scrolls in a smaller area, so the form fits a 1024 x 768
    // screen.
    auto *paper = new QScrollArea(this);
    paper->setObjectName(QStringLiteral("paperScroll"));
    paper->setWidgetResizable(true);
    paper->setWidget(PN_CONTAINER);
    outer->addWidget(paper, 1);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    cmbType = new QComboBox(bar);
    cmbType->setMinimumWidth(220);
    cmb_code = new QComboBox(bar);
    // Hidden list kept index-aligned with cmbType: item i holds the template id of name i, since
    // both are filled together.
    cmb_code->hide();
    auto spin = [bar] {
        auto *s = new QSpinBox(bar);
        // Wide range so that dragging never clamps; saving accepts only 0 to 38.
        s->setRange(-99999, 99999);
        s->setValue(0);
        return s;
    };
    edtLeft = spin();
    edtTop = spin();
    RzBitBtn4 = new QPushButton(QStringLiteral("保存"), bar);
    RzBitBtn7 = new QPushButton(QStringLiteral("退出"), bar);
    btn_Print = new QPushButton(QStringLiteral("测试打印"), bar);
    barLayout->addWidget(new QLabel(QStringLiteral("发票类型"), bar));
    barLayout->addWidget(cmbType);
    barLayout->addWidget(cmb_code);
    barLayout->addWidget(new QLabel(QStringLiteral("左边距"), bar));
    barLayout->addWidget(edtLeft);
    barLayout->addWidget(new QLabel(QStringLiteral("上边距"), bar));
    barLayout->addWidget(edtTop);
    barLayout->addStretch(1);
    barLayout->addWidget(btn_Print);
    barLayout->addWidget(RzBitBtn4);
    barLayout->addWidget(RzBitBtn7);
    outer->addWidget(bar);

    connect(cmbType, &QComboBox::currentIndexChanged, this, [this](int index) { templatePicked(index); });
    connect(edtLeft, &QSpinBox::valueChanged, this, [this] { edtLeftChange(); });
    connect(edtTop, &QSpinBox::valueChanged, this, [this] { edtTopChange(); });
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { RzBitBtn7Click(); });
    connect(btn_Print, &QPushButton::clicked, this, [this] { btn_PrintClick(); });
    ui::offerSave(this, RzBitBtn4, [this] { RzBitBtn4Click(); });
    // The template list picks the sheet whose offsets are shown.
    ui::notInput(cmbType);
    // Runs after every widget exists and all signals are connected.
    FormCreate();
}

Tfm_Invoice_PrintSet_Bun::~Tfm_Invoice_PrintSet_Bun() = default;

// Watches the object and each widget below it, so mouse events on any part of the sheet reach
// eventFilter; children added later are caught by ChildAdded.
void Tfm_Invoice_PrintSet_Bun::watchSheet(QObject *object) {
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType()) watchSheet(child);
}

void Tfm_Invoice_PrintSet_Bun::FormCreate() {
    cell_bb->LocalizeControl(2052);
    // The sheet covers the frame: its mouse is relayed to the frame.
    watchSheet(cell_bb);
    // Blocked so that filling the list and selecting index 0 do not call templatePicked;
    // cmbTypeChange is called directly at the end.
    const QSignalBlocker block(cmbType);
    for (const auto &[id, name, file] : printTemplatesOffered(InvoiceTrans->Connection())) {
        const auto path = safeJoin(programPath(QStringLiteral("cll")), file);
        // The name and the id are skipped together, keeping the two lists aligned.
        if (!path || !isSafeFileName(file) || !QFileInfo(*path).isFile()) continue;
        cmbType->addItem(name);
        cmb_code->addItem(id);
    }
    {
        // The edits start at the frame's design position without moving it; cmbTypeChange replaces
        // them with stored offsets where there are any.
        const QSignalBlocker l(edtLeft), t(edtTop);
        edtLeft->setValue(r2->x());
        edtTop->setValue(r2->y());
    }
    if (cmbType->count() > 0) {
        cmbType->setCurrentIndex(0);
        shownIndex_ = 0;
        cmbTypeChange();
    }
}

void Tfm_Invoice_PrintSet_Bun::templatePicked(int index) {
    if (index != shownIndex_ && ui::unsavedInputOf(this).pending()) {
        // Offsets typed for the template shown are saved for it or dropped before another one
        // shows; 取消 keeps the template and the offsets.
        {
            const QSignalBlocker block(cmbType);
            // Put back before asking, so the list matches the sheet and offsets on screen while
            // the question is open; the new index is applied only when replacing is allowed.
            cmbType->setCurrentIndex(shownIndex_);
        }
        if (!ui::mayReplaceInput(this)) return;
        const QSignalBlocker block(cmbType);
        cmbType->setCurrentIndex(index);
    }
    shownIndex_ = index;
    cmbTypeChange();
    // The offsets shown are the new template's, as stored.
    ui::unsavedInputOf(this).saved();
}

// Loads the picked template's file, fills its sample and shows its stored offsets. A failed id
// lookup or a missing file returns before the shown sheet is closed, so that sheet stays; a failed
// open stops the form.
void Tfm_Invoice_PrintSet_Bun::cmbTypeChange() {
    if (cmbType->currentText().trimmed().isEmpty()) return;
    // Moves the hidden id list to the same index, so cmb_code's text is the picked template's id.
    cmb_code->setCurrentIndex(cmbType->currentIndex());
    const QString id = cmb_code->currentText().trimmed();
    try {
        CellFileName = TInvoiceCommonClass::GetCellFileName(id);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return;
    }
    const auto path = safeJoin(programPath(QStringLiteral("cll")), CellFileName);
    if (!path || !isSafeFileName(CellFileName) || !QFileInfo(*path).isFile()) {
        ui::dialogs().warn(kNoTemplate);
        return;
    }
    cell_bb->closefile();
    const int r = cell_bb->OpenFile(*path, QString());
    // OpenFile reports success as 1; anything else stops the form with the sheet's own failure
    // text.
    if (r != 1) {
        ui::stopForm(this, cell_bb->OpenFailureText());
        return;
    }
    CellInit();
    SetPrintMode();
    // Offsets that cannot be read are neither shown nor saved as the template's: the editors and
    // the save stay off until a template's offsets are read.
    int left = 0, top = 0;
    bool stored = false;
    const bool read = common::sayingFailure(QStringLiteral("读取打印位置失败！"), [&] {
        stored = TInvoiceCommonClass::GetPrintProp(left, top, id, InvoiceTrans->Connection());
    });
    for (QWidget *w : std::initializer_list<QWidget *>{edtLeft, edtTop, RzBitBtn4}) w->setEnabled(read);
    // Offsets are stored tenfold: a stored 155 shows as 15, because integer division drops the
    // rest. Setting the edits moves the frame through edtLeftChange and edtTopChange. With nothing
    // stored, the edits keep the values they had.
    if (stored) {
        edtLeft->setValue(left / 10);
        edtTop->setValue(top / 10);
    }
}

void Tfm_Invoice_PrintSet_Bun::CellInit() {
    // Template ids are zero-padded text, so "020" gives 20.
    const int n = cmb_code->currentText().trimmed().toInt();
    // Dropped first so that a map made for the previous file is never used with this one.
    CellPos.reset();
    if (n == 20 || n == 21 || n == 22)
        CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(CellFileName), cell_bb);
    DimCodeText = fillPrintSample(*cell_bb, n, TInvoiceCommonClass::now(), CellPos.get(),
                                  InvoiceTrans ? InvoiceTrans->INVOICE_DOTNAME : QString());
}

void Tfm_Invoice_PrintSet_Bun::SetPrintMode() { cell::showAsForm(*cell_bb, cell::kPrintDisplay); }

// While DragMove writes the edits, syncing_ is set, and the frame, already moved, is left alone.
void Tfm_Invoice_PrintSet_Bun::edtLeftChange() {
    if (!syncing_) r2->move(edtLeft->value(), r2->y());
}
void Tfm_Invoice_PrintSet_Bun::edtTopChange() {
    if (!syncing_) r2->move(r2->x(), edtTop->value());
}

void Tfm_Invoice_PrintSet_Bun::RzBitBtn4Click() {
    if (cmbType->currentText().isEmpty()) return ui::dialogs().showMessage(QStringLiteral("类型不能为空！"));
    const int left = edtLeft->value(), top = edtTop->value();
    // Checked on the edits' values before anything is written; a dragged offset outside 0 to 38 is
    // refused here.
    if (left < 0 || left > 38) return ui::dialogs().warn(QStringLiteral("左边距只能录入 0 到 38 范围内的数字"));
    if (top < 0 || top > 38) return ui::dialogs().warn(QStringLiteral("上边距只能录入 0 到 38 范围内的数字"));
    db::Connection &conn = InvoiceTrans->Connection();
    // The id is looked up by the list's current index in the aligned hidden list.
    const QString templateId = cmb_code->itemText(cmbType->currentIndex()).trimmed();
    try {
        db::Transaction t(conn);
        // A template removed since the list was read: nothing is stored for it.
        if (!TInvoiceCommonClass::SetPrintProp(left * 10, top * 10, templateId, conn)) {
            t.rollback();
            return ui::dialogs().showMessage(qx::withCauseText(
                QStringLiteral("保存失败！"), QStringLiteral("打印模板【%1】已不在数据库中").arg(templateId)));
        }
        t.commit();
    } catch (const db::Error &e) {
        // Rolled back: nothing of the offsets was stored.
        return ui::dialogs().showMessage(db::withCause(QStringLiteral("保存失败！"), e));
    }
    // Marked saved only after a commit; every early return keeps the offsets pending.
    ui::unsavedInputOf(this).saved();
    ui::dialogs().showMessage(QStringLiteral("保存成功！"));
}

void Tfm_Invoice_PrintSet_Bun::RzBitBtn7Click() { close(); }

void Tfm_Invoice_PrintSet_Bun::btn_PrintClick() {
    cell_bb->setFocus();
    // The edits' values as they stand, saved or not, in the order the invoice print uses.
    cell_bb->PrintSetMargin(edtTop->value() * 10, edtLeft->value() * 10, 9, 19);
    cell_bb->PrintSetDefaultPrinter();
    try {
        cell_bb->PrintSheet(0, 0);
    } catch (const cellview::PrintError &e) {
        ui::dialogs().warn(db::failureText(e, QStringLiteral("打印机未安装或打印错误！")), ui::titleSystemMessage());
    }
}

// ---- dragging

bool Tfm_Invoice_PrintSet_Bun::inActiveArea(const QPoint &p) const {
    // Inside the frame but not within 50 pixels of its right or bottom edge: for a frame 800 wide,
    // x runs from 0 to 750.
    return p.x() >= 0 && p.x() <= r2->width() - 50 && p.y() >= 0 && p.y() <= r2->height() - 50;
}

// Every event is passed on, so the sheet still handles its own clicks while the frame is dragged.
bool Tfm_Invoice_PrintSet_Bun::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint global = e->globalPosition().toPoint();
        // Not on the template list nor in the 100 pixels above it.
        const QPoint onList = cmbType->mapFromGlobal(global);
        // The exclusion spans the list's width and runs from 100 pixels above its top to its
        // bottom, in the list's own coordinates.
        if (!(onList.x() >= 0 && onList.x() < cmbType->width() && onList.y() >= -100 && onList.y() < cmbType->height()))
            r2MouseDown(global, e->button(), e->modifiers());
        break;
    }
    case QEvent::MouseMove: r2MouseMove(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()); break;
    case QEvent::MouseButtonRelease: r2MouseUp(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()); break;
    case QEvent::ChildAdded:
        // New child widgets are watched too, so parts the sheet creates later also relay the
        // mouse.
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType()) watchSheet(child);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void Tfm_Invoice_PrintSet_Bun::r2MouseDown(const QPoint &globalPos, Qt::MouseButton button,
                                           Qt::KeyboardModifiers modifiers) {
    const QPoint p = r2->mapFromGlobal(globalPos);
    const QPoint inContainer = PN_CONTAINER->mapFromGlobal(globalPos);
    const bool inContainerArea = inContainer.x() >= 0 && inContainer.x() <= PN_CONTAINER->width() &&
                                 inContainer.y() >= 0 && inContainer.y() <= PN_CONTAINER->height();
    // A drag starts only with the left button, without Alt or Ctrl, and with the point inside both
    // the active area and the container.
    if (!inActiveArea(p) || !inContainerArea || button != Qt::LeftButton ||
        (modifiers & (Qt::AltModifier | Qt::ControlModifier)))
        return;
    DragControl = r2;
    // The frame becomes the dragged control, and the handler forwards each drag state to DragMove.
    InitDrag(p.x(), p.y(), [this](int x, int y, TDragState s) { DragMove(x, y, s); });
}

void Tfm_Invoice_PrintSet_Bun::r2MouseMove(const QPoint &globalPos) {
    const QPoint p = r2->mapFromGlobal(globalPos);
    // Moves count only while a drag is under way, between a press that set DragHandler and its
    // release.
    if (inActiveArea(p) && DragHandler) CallDragHandler(p.x(), p.y(), dsDragMove);
}

void Tfm_Invoice_PrintSet_Bun::r2MouseUp(const QPoint &globalPos) {
    const QPoint p = r2->mapFromGlobal(globalPos);
    if (!inActiveArea(p) || !DragHandler) return;
    // The leave state applies the final step, then the drag ends.
    CallDragHandler(p.x(), p.y(), dsDragLeave);
    DragHandler = nullptr;
}

void Tfm_Invoice_PrintSet_Bun::InitDrag(int x, int y, TdxFcDragHandler handler) {
    DragHandler = std::move(handler);
    CallDragHandler(x, y, dsDragEnter);
}

void Tfm_Invoice_PrintSet_Bun::CallDragHandler(int x, int y, TDragState state) {
    if (DragHandler) DragHandler(x, y, state);
}

// Points are in the frame's own coordinates, which shift as it moves, so each step moves it by the
// mouse's motion since the last event. For example, after a press at (100,100), a move to
// (105,100) shifts the frame 5 right, and the pointer is back at (100,100) in the frame's
// coordinates.
void Tfm_Invoice_PrintSet_Bun::DragMove(int x, int y, TDragState state) {
    if (state == dsDragEnter) {
        DragStartX = x;
        DragStartY = y;
        return;
    }
    if (!DragControl) return;
    DragControl->move(DragControl->x() + x - DragStartX, DragControl->y() + y - DragStartY);
    // Set while the edits follow the frame, so their change handlers do not move it a second time.
    syncing_ = true;
    edtLeft->setValue(r2->x());
    edtTop->setValue(r2->y());
    syncing_ = false;
    // Moving the frame with the mouse changes the offsets as typing them does.
    ui::operatorTyped(this);
}

}  // namespace qx::invoice
