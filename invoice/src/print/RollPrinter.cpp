// Roll receipt printers: the printer kind question, the black-mark set-up and sample print (raw
// jobs), and printing through a serial port.
#include "qx/Gbk.h"
#include "qx/ui/AreaWindow.h"
#include "qx/Settings.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/invoice/RawPrint.h"
#include "qx/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

// ---------------------------------------------------------------- commands and values

namespace rollprinter {

// Computes the two 16-bit values for the black-mark command from the cut-line-to-mark distance and
// the ticket length, both in mm. Both outputs stay 0 unless None is returned. Example for
// TM-U220B, position 60, height 127: 60 > 55, so value116 = (127 − 5)·1000/176 = 693, and since 60
// < 92, value117 = 5·1000/176 = 28. At a position equal to the reference, both values are 0.
BlackMarkFault blackMarkValues(const QString &model, int position, int height, int &value116, int &value117) {
    value116 = value117 = 0;
    int reference = 0, limit117 = 0;
    bool with117 = true;
    // Models compare case-insensitively, and any other name is refused before a value is derived.
    // Only the A model never sets the second value.
    if (model.compare(QLatin1String("TM-U220A"), Qt::CaseInsensitive) == 0) {
        reference = 55;
        with117 = false;
    } else if (model.compare(QLatin1String("TM-U220B"), Qt::CaseInsensitive) == 0) {
        reference = 55;
        limit117 = 92;
    } else if (model.compare(QLatin1String("TM-U220D"), Qt::CaseInsensitive) == 0) {
        reference = 50;
        limit117 = 87;
    } else {
        return BlackMarkFault::Model;
    }
    // Millimetres to motor units of 0.176 mm, in whole numbers (cut toward zero).
    auto units = [](qint64 mm) { return mm * 1000 / 176; };
    // Each value must fit the two bytes it is sent in.
    auto fits = [](qint64 v) { return v >= 0 && v <= 0xFFFF; };
    qint64 v116 = 0, v117 = 0;
    // qint64 arithmetic keeps extreme int inputs from overflowing. Example: model A with position
    // 40 gives 15·1000/176 = 85.
    if (position < reference) {
        v116 = units(qint64(reference) - position);
        if (!fits(v116)) return BlackMarkFault::Position;
    } else if (position > reference) {
        // The ticket length takes part only here: a length that is not positive, or one that
        // makes the value wider than 16 bits, is the length's fault; a mark beyond a sensible
        // length (it would make the printer feed backwards) is the position's.
        v116 = units(qint64(height) - (qint64(position) - reference));
        // Height is checked first, so a non-positive length is reported as the length's fault even
        // when the result is also negative. Example: B with height 10 and position 100 gives 10 −
        // 45 = −35, which becomes −198, a Position fault.
        if (height <= 0 || v116 > 0xFFFF) return BlackMarkFault::Height;
        if (!fits(v116)) return BlackMarkFault::Position;
        // value117 is set only for a position between the reference and the model's limit; at or
        // beyond the limit it stays 0.
        if (with117 && position < limit117) v117 = units(qint64(position) - reference);
    }
    value116 = int(v116);
    value117 = int(v117);
    return BlackMarkFault::None;
}

// Only the maker EPSON, in any case, is accepted. On any refusal both outputs are 0 and the cause
// is not returned, which is why callers run blackMarkValues again to name it.
bool GetBmSet(const QString &maker, const QString &model, int position, int height, int &value116, int &value117) {
    value116 = value117 = 0;
    if (maker.compare(QLatin1String("EPSON"), Qt::CaseInsensitive) != 0) return false;
    return blackMarkValues(model, position, height, value116, value117) == BlackMarkFault::None;
}

// Fills a fixed 15-byte template: value116 goes low byte first into bytes 10 and 11, and value117
// into 13 and 14, so 693 becomes 181 then 2. blackMarkValues keeps both values within 0 to 65535,
// so they fit.
QByteArray blackMarkCommand(int value116, int value117) {
    QByteArray c("\x1D\x28\x45\x0A\x00\x05\x03\x05\x00\x74\x85\x00\x75\x00\x00", 15);
    c[10] = char(value116 % 256);
    c[11] = char(value116 / 256);
    c[13] = char(value117 % 256);
    c[14] = char(value117 / 256);
    return c;
}

// The command sits between fixed leading and trailing chunks, and the four chunks go out in this
// order as one raw job.
QList<QByteArray> blackMarkJob(const QByteArray &command) {
    return {QByteArray("\x0D\x1B\x40", 3), QByteArray("\x1D\x28\x45\x03\x00\x01\x49\x4E", 8), command,
            QByteArray("\x1D\x28\x45\x04\x00\x02\x4F\x55\x54", 9)};
}

// Fixed set-up chunks come first, then five GBK-encoded sample lines each preceded by a feed
// chunk, then a closing chunk and the escpos cut sequences.
QList<QByteArray> samplePrintJob() {
    QList<QByteArray> w{QByteArray("\x1B\x40", 2),     QByteArray("\x1B\x55\x00", 3), QByteArray("\x1B\x33\x10", 3),
                        QByteArray("\x1C\x26", 2),     QByteArray("\x1C\x21\x00", 3), QByteArray("\x1B\x64\x09", 3)};
    for (int i = 0; i < 5; ++i) {
        w << QByteArray("\x1B\x64\x02", 3) << gbk::encode(QStringLiteral("爱普生中国有限公司"));
    }
    w << QByteArray("\x1B\x64\x01", 3) << QByteArray("\x1C\x2E", 2) << escpos::ToCutter << escpos::PartialCut;
    return w;
}

// Only the six listed names are looked up, after trimming and upper-casing (so " com2 " becomes
// COM2). The device comes from the RollPrinter settings under that name, and an unknown or unset
// name gives an empty string.
QString portDevice(const QString &portName) {
    static const QStringList known{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                   QStringLiteral("COM4"), QStringLiteral("LPT1"), QStringLiteral("LPT2")};
    const QString name = portName.trimmed().toUpper();
    if (!known.contains(name)) return {};
    return Settings::value(QStringLiteral("RollPrinter"), name).trimmed();
}

// An empty device stops before anything is opened. The line is fixed at 9600 baud, 8 data bits, no
// parity, one stop bit and no flow control. A setting the port refuses closes it and returns
// false.
bool openPort(QSerialPort &port, const QString &portName) {
    const QString device = portDevice(portName);
    if (device.isEmpty()) return false;
    port.setPortName(device);
    // plain read: a printer's device, no file of the program
    if (!port.open(QIODevice::ReadWrite)) return false;
    const bool ok = port.setBaudRate(QSerialPort::Baud9600) && port.setDataBits(QSerialPort::Data8) &&
                    port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
                    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) port.close();
    port.setReadBufferSize(4096);
    return ok;
}

// A short write fails at once; otherwise the call waits until the output queue drains. Each wait
// allows 2000 ms per byte plus 50, so 300 bytes give 600050 ms, and any wait that times out
// returns false.
bool writeAll(QSerialPort &port, const QByteArray &bytes) {
    if (port.write(bytes) != bytes.size()) return false;
    const int timeout = 2000 * int(bytes.size()) + 50;
    while (port.bytesToWrite() > 0)
        if (!port.waitForBytesWritten(timeout)) return false;
    return true;
}

}  // namespace rollprinter

// ---------------------------------------------------------------- serial roll printing

namespace {

// What the roll sheet (template 009) holds: code (3,24), number (3,25), date (3,9), payer (4,7),
// item rows 11 to 15 (2 class, 3 settlement item, 5 unit, 6 price, 7 quantity, 8 amount), total (4,17).
struct RollItem {
    // The cell texts, already trimmed, in the order they are printed.
    QString cls, item, unit, price, qty, amount;
};
// A row is skipped only when both its class and item cells are blank. A row with either one filled
// is kept even if its other cells are empty.
QList<RollItem> rollItems(const cellview::TCell &c) {
    QList<RollItem> items;
    for (int row = 11; row <= 15; ++row) {
        auto t = [&](int col) { return c.GetCellString(col, row, 0).trimmed(); };
        if (t(2).isEmpty() && t(3).isEmpty()) continue;
        items.push_back({t(2), t(3), t(5), t(6), t(7), t(8)});
    }
    return items;
}

// Builds the whole job: the prefix, one GBK-encoded line per text line ended by a newline, then a
// feed and the cutter sequences. With table set, each item is one space-joined row under a header;
// otherwise each item takes six labelled lines.
QByteArray rollText(const cellview::TCell &c, bool table) {
    auto t = [&](int col, int row) { return c.GetCellString(col, row, 0).trimmed(); };
    QStringList lines{QStringLiteral("发票代码:") + t(3, 24), QStringLiteral("发票号码:") + t(3, 25),
                      QStringLiteral("开票日期:") + t(3, 9), QStringLiteral("付款方:") + t(4, 7)};
    const QList<RollItem> items = rollItems(c);
    if (table) {
        lines << QStringLiteral("项目分类 结算项目 单位 单价 数量 结算金额");
        for (const RollItem &i : items)
            lines << QStringList{i.cls, i.item, i.unit, i.price, i.qty, i.amount}.join(QLatin1Char(' '));
    } else {
        for (const RollItem &i : items)
            lines << QStringLiteral("项目分类:") + i.cls << QStringLiteral("结算项目:") + i.item
                  << QStringLiteral("单位:") + i.unit << QStringLiteral("单价:") + i.price
                  << QStringLiteral("数量:") + i.qty << QStringLiteral("结算金额:") + i.amount;
    }
    lines << QStringLiteral("合计:") + t(4, 17);
    QByteArray bytes("\x1B\x40\x1C\x26", 4);  // initialise, Chinese characters
    for (const QString &line : lines) bytes += gbk::encode(line) + '\n';
    bytes += QByteArray("\x1B\x64\x03", 3) + escpos::ToCutter + escpos::PartialCut;
    return bytes;
}

// The port name comes from the PrintPort setting, and a database error stops before any port is
// opened and shows its cause. openPort and writeAll failures share one generic message, and
// writeAll runs only if the port opened.
bool printSerial(const cellview::TCell &c, db::Connection &conn, bool table) {
    QSerialPort port;
    QString name;
    try {
        name = TInvoiceCommonClass::GetSystemSetInfo(conn, QStringLiteral("PrintPort"));
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("打印异常!"), e));
        return false;
    }
    const bool ok = rollprinter::openPort(port, name) && rollprinter::writeAll(port, rollText(c, table));
    if (!ok) ui::dialogs().showMessage(QStringLiteral("打印异常!"));
    return ok;
}

}  // namespace

// JSJD1 prints the items as labelled lines and JSJD3 as a table. Both read the sheet in Cell_BB
// and use the transaction's connection.
bool Tfm_InvoiceMakeOutParent::PrintInvoice_JSJD1() { return printSerial(*Cell_BB, InvoiceTrans->Connection(), false); }
bool Tfm_InvoiceMakeOutParent::PrintInvoice_JSJD3() { return printSerial(*Cell_BB, InvoiceTrans->Connection(), true); }

// ---------------------------------------------------------------- the printer kind question

Tfrm_PrintSet_Sel::Tfrm_PrintSet_Sel(QWidget *owner)
    : ui::FormDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    ui::keepsNoInput(this, "a choice that opens the next window");
    setWindowTitle(QStringLiteral("请选择打印机"));
    auto *layout = new QVBoxLayout(this);
    auto *page = new QGroupBox(QStringLiteral("请选择打印机"), this);
    auto *pl = new QVBoxLayout(page);
    auto *text = new QLabel(QStringLiteral("　　如果您要打印的发票为通用机打发票, 请选择\n普通打印机, 如果为带黑标的卷式机打票,请选择\n卷式打印机．"),
                            page);
    pl->addWidget(text);
    // The kind of printer picks the window that opens next.
    ui::notInput(page);
    rb_commPrinter = new QRadioButton(QStringLiteral("普通打印机"), page);
    rb_JSPrinter = new QRadioButton(QStringLiteral("卷式打印机"), page);
    // The ordinary printer is preselected, so OK without a change opens the ordinary settings.
    rb_commPrinter->setChecked(true);
    pl->addWidget(rb_commPrinter);
    pl->addWidget(rb_JSPrinter);
    layout->addWidget(page);
    auto *buttons = new QHBoxLayout;
    btn_OK = new QPushButton(QStringLiteral("确定"), this);
    btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    layout->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { btn_CancelClick(); });
}

void Tfrm_PrintSet_Sel::btn_OKClick() {
    // Answer is written only when the caller set it: 1 for the ordinary printer, 0 for the roll
    // printer. Cancel leaves it untouched.
    if (Answer) *Answer = rb_commPrinter->isChecked() ? 1 : 0;
    accept();
}

void Tfrm_PrintSet_Sel::btn_CancelClick() { reject(); }

// ---------------------------------------------------------------- the roll-printer set-up

Tfrm_JSJDPrintSet::Tfrm_JSJDPrintSet(QWidget *owner, common::TInvoiceTrans *invoiceTrans)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans) {
    setWindowTitle(QStringLiteral("卷式打印机设置"));
    auto *layout = new QVBoxLayout(this);
    auto *models = new QGroupBox(QStringLiteral("打印机型号"), this);
    auto *ml = new QHBoxLayout(models);
    rb_TM_U220A = new QRadioButton(QStringLiteral("爱普生TM-U220A"), models);
    rb_TM_U220B = new QRadioButton(QStringLiteral("爱普生TM-U220B"), models);
    rb_TM_U220D = new QRadioButton(QStringLiteral("爱普生TM-U220D"), models);
    rb_TM_U220A->setChecked(true);
    for (QRadioButton *r : {rb_TM_U220A, rb_TM_U220B, rb_TM_U220D}) ml->addWidget(r);
    layout->addWidget(models);

    auto *mark = new QGroupBox(QStringLiteral("设置切(撕)纸位于黑标的相对偏移"), this);
    auto *fl = new QFormLayout(mark);
    edt_Pos = new QLineEdit(mark);
    edt_Height = new QLineEdit(mark);
    auto hint = [mark](const QString &t) {
        auto *l = new QLabel(t, mark);
        l->setStyleSheet(QStringLiteral("color: red"));
        return l;
    };
    fl->addRow(QStringLiteral("切(撕)纸线到黑标上沿距离(mm)"), edt_Pos);
    fl->addRow(QString(), hint(QStringLiteral("A,B,D型参考值可填55")));
    fl->addRow(QStringLiteral("单张票据长度(mm)"), edt_Height);
    fl->addRow(QString(), hint(QStringLiteral("A,B型参考值可填127,D型可填175")));
    rb_76 = new QRadioButton(QStringLiteral("76mm"), mark);
    rb_58 = new QRadioButton(QStringLiteral("58mm"), mark);
    rb_76->setChecked(true);
    btn_BMSet = new QPushButton(QStringLiteral("设置黑标位"), mark);
    chk_Alter = new QCheckBox(QStringLiteral("修改"), mark);
    // These four controls are laid out but hidden, and SetSubStatu still enables or disables them.
    for (QWidget *w : std::initializer_list<QWidget *>{rb_76, rb_58, btn_BMSet, chk_Alter}) {
        fl->addRow(w);
        w->hide();
    }
    layout->addWidget(mark);

    grpPort = new QGroupBox(QStringLiteral("端口"), this);
    auto *pl = new QHBoxLayout(grpPort);
    rb_serialPort = new QRadioButton(QStringLiteral("串口"), grpPort);
    rb_parallelPort = new QRadioButton(QStringLiteral("并口LPT1"), grpPort);
    cb_COM = new QComboBox(grpPort);
    cb_Port = new QComboBox(grpPort);
    btn_PrintSelf = new QPushButton(QStringLiteral("打印自检页"), grpPort);
    for (QWidget *w : std::initializer_list<QWidget *>{rb_serialPort, rb_parallelPort, cb_COM, cb_Port, btn_PrintSelf,
                                                       new QLabel(QStringLiteral("暂时只支持串口COM1,COM2端口"), grpPort)})
        pl->addWidget(w);
    // The port group is hidden, yet cb_COM's text is what saving stores and what the self-test
    // opens, so PFormInit must fill it.
    grpPort->hide();
    layout->addWidget(grpPort);

    auto *buttons = new QHBoxLayout;
    btn_SamplePrint = new QPushButton(QStringLiteral("演示打印"), this);
    btn_SavePort = new QPushButton(QStringLiteral("保存设置"), this);
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    buttons->addStretch(1);
    for (QPushButton *b : {btn_SamplePrint, btn_SavePort, Button2}) buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(btn_SamplePrint, &QPushButton::clicked, this, [this] { btn_SamplePrintClick(); });
    connect(btn_SavePort, &QPushButton::clicked, this, [this] { btn_SavePortClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    ui::offerSave(this, btn_SavePort, [this] { btn_SavePortClick(); });
    connect(btn_BMSet, &QPushButton::clicked, this, [this] { btn_BMSetClick(); });
    connect(btn_PrintSelf, &QPushButton::clicked, this, [this] { btn_PrintSelfClick(); });
    // Only rb_serialPort's toggle drives the combo boxes. The two port buttons share grpPort and
    // so exclude each other, which lets this one signal cover both.
    connect(rb_serialPort, &QRadioButton::toggled, this, [this] { SetMainStatu(); });
    connect(chk_Alter, &QCheckBox::toggled, this, [this] { SetSubStatu(); });
}

// A is the fallback, so this always names one of the three models blackMarkValues accepts.
QString Tfrm_JSJDPrintSet::model() const {
    if (rb_TM_U220B->isChecked()) return QStringLiteral("TM-U220B");
    if (rb_TM_U220D->isChecked()) return QStringLiteral("TM-U220D");
    return QStringLiteral("TM-U220A");
}

void Tfrm_JSJDPrintSet::SetMainStatu() {
    const bool serial = rb_serialPort->isChecked();
    cb_COM->setEnabled(serial);
    cb_Port->setEnabled(serial);
}

void Tfrm_JSJDPrintSet::SetSubStatu() {
    const bool on = chk_Alter->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{rb_76, rb_58, edt_Pos, edt_Height, btn_BMSet}) w->setEnabled(on);
}

// Returns false without touching any control when a read fails, and OpenPrintSettings then does
// not show the window.
bool Tfrm_JSJDPrintSet::PFormInit() {
    // The stored settings are read before any is shown: settings that cannot be read are never
    // shown as blank ones the operator would save over them.
    QString port, type, pos, height;
    try {
        db::Connection &conn = InvoiceTrans->Connection();
        port = TInvoiceCommonClass::GetSystemSetInfo(conn, QStringLiteral("PrintPort"));
        type = TInvoiceCommonClass::GetSystemSetInfo(conn, QStringLiteral("PrintType"));
        pos = TInvoiceCommonClass::GetSystemSetInfo(conn, QStringLiteral("PrintPos"));
        height = TInvoiceCommonClass::GetSystemSetInfo(conn, QStringLiteral("PrintHeight"));
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("打印设置读取失败！"), e));
        return false;
    }
    rb_serialPort->setChecked(true);
    SetMainStatu();
    cb_COM->clear();
    cb_COM->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
                      QStringLiteral("LPT1"), QStringLiteral("LPT2")});
    // A stored port not among the six gives index −1, which leaves no entry selected and an empty
    // current text.
    cb_COM->setCurrentIndex(cb_COM->findText(port));
    cb_Port->clear();
    cb_Port->addItems({QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
    // The speed always starts at 9600. The model is then chosen from PrintType, and anything other
    // than TM-U220B or TM-U220D, including an empty value, selects A.
    cb_Port->setCurrentText(QStringLiteral("9600"));
    (type == QLatin1String("TM-U220B")   ? rb_TM_U220B
     : type == QLatin1String("TM-U220D") ? rb_TM_U220D
                                         : rb_TM_U220A)
        ->setChecked(true);
    edt_Pos->setText(pos);
    edt_Height->setText(height);
    // The modify box starts checked, so by default a save sends the black-mark command again and
    // stores the position and length.
    chk_Alter->setChecked(true);
    SetSubStatu();
    return true;
}

QString Tfrm_JSJDPrintSet::getDefaultPrintName() {
    return QString();  // the raw-job layer prints to the default destination itself
}

// The maker, model and measurements go through GetBmSet, and command is assigned only on success.
bool Tfrm_JSJDPrintSet::fbSetBM(const QString &maker, const QString &model, int position, int height,
                                QByteArray &command) {
    int v116 = 0, v117 = 0;
    if (!rollprinter::GetBmSet(maker, model, position, height, v116, v117)) return false;
    command = rollprinter::blackMarkCommand(v116, v117);
    return true;
}

// Both fields are parsed as integers after trimming, so blank or non-numeric text fails. Each
// refusal clears flag_, which btn_SavePortClick reads to decide whether to store anything. On
// success flag_ is not touched.
void Tfrm_JSJDPrintSet::btn_BMSetClick() {
    bool ok = false;
    const int position = edt_Pos->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::dialogs().showMessage(QStringLiteral("切撕纸线到黑标上沿距离填写不正确!"));
        flag_ = false;
        return;
    }
    const int height = edt_Height->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::dialogs().showMessage(QStringLiteral("单张票据长度填写不正确!"));
        flag_ = false;
        return;
    }
    // The values are computed before anything goes to the printer: a refused position never
    // leaves the printer in its user setting mode.
    QByteArray command;
    if (!fbSetBM(QStringLiteral("EPSON"), model(), position, height, command)) {
        // The message names the field whose value the printer cannot take.
        int v116 = 0, v117 = 0;
        // model() always names a known model, so the fault here is either Height or, in every
        // other case, the position's.
        ui::dialogs().showMessage(rollprinter::blackMarkValues(model(), position, height, v116, v117) ==
                                          rollprinter::BlackMarkFault::Height
                                      ? QStringLiteral("单张票据长度填写不正确!")
                                      : QStringLiteral("切撕纸线到黑标上沿距离填写不正确!"));
        flag_ = false;
        return;
    }
    // SendRawJob shows its own failure message, and its result does not reach flag_.
    SendRawJob(rollprinter::blackMarkJob(command));
}

void Tfrm_JSJDPrintSet::btn_SavePortClick() {
    // flag_ is set before the black-mark step so that only a refusal there clears it. The write
    // cause is reset so the closing message shows only this save's cause.
    flag_ = true;
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        // With modify checked, the printer receives the command before anything is stored.
        if (chk_Alter->isChecked()) btn_BMSetClick();
        if (flag_) {
            // The settings are stored together: one that cannot be stored keeps all as they were.
            db::Connection &c = InvoiceTrans->Connection();
            // Leaving this scope without commit, by a false result or an exception, does not
            // commit the transaction.
            db::Transaction t(c);
            bool stored = true;
            // Position and length are stored only with modify checked. The && chain stops at the
            // first setting that fails, leaving the later ones unwritten.
            if (chk_Alter->isChecked())
                stored = TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("PrintPos"), edt_Pos->text().trimmed()) &&
                         TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("PrintHeight"), edt_Height->text().trimmed());
            stored = stored && TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("PrintPort"), cb_COM->currentText()) &&
                     TInvoiceCommonClass::SetSystemSetInfo(c, QStringLiteral("PrintType"), model());
            if (stored) {
                t.commit();
                ui::unsavedInputOf(this).saved();
                ui::dialogs().showMessage(QStringLiteral("保存设置成功"));
                return;
            }
        }
    } catch (const std::exception &e) {
        // The exception carries the cause, a read's as well as a write's.
        ui::dialogs().showMessage(db::failureText(e, QStringLiteral("保存设置失败")));
        return;
    }
    // Reached when the black-mark inputs were refused, after their own message, or when a setting
    // was not stored.
    ui::dialogs().showMessage(qx::withCause(QStringLiteral("保存设置失败"), qx::lastWriteCause()));
}

void Tfrm_JSJDPrintSet::btn_SamplePrintClick() { SendRawJob(rollprinter::samplePrintJob()); }

// Opens the port named by cb_COM through the same mapping that printing uses and sends a fixed
// sequence. The port closes when it leaves scope.
void Tfrm_JSJDPrintSet::btn_PrintSelfClick() {
    QSerialPort port;
    if (!rollprinter::openPort(port, cb_COM->currentText())) {
        ui::dialogs().showMessage(QStringLiteral("打开端口失败,请查看是否已在该端口连接打印机!"));
        return;
    }
    // A self-test the printer did not take is said as every roll print that fails is.
    if (!rollprinter::writeAll(port, QByteArray("\x0D\x1B\x40", 3) + QByteArray("\x1D\x28\x41\x02\x00\x01\x02", 7)))
        ui::dialogs().showMessage(qx::withCause(QStringLiteral("打印异常!"), qx::WriteCause::DeviceError));
}

// Drops anything still queued for output, then sends the text in GBK. Text that encodes to nothing
// returns false without writing.
bool Tfrm_JSJDPrintSet::Send_Char(QSerialPort &port, const QString &text) {
    port.clear(QSerialPort::Output);
    const QByteArray bytes = gbk::encode(text);
    return !bytes.isEmpty() && rollprinter::writeAll(port, bytes);
}

// ---------------------------------------------------------------- the caller

QWidget *OpenPrintSettings(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight) {
    // Stays −1 if the chooser never writes Answer.
    int answer = -1;
    {
        // The chooser is destroyed at the end of its own scope, before the next window opens.
        Tfrm_PrintSet_Sel chooser;
        chooser.Answer = &answer;
        if (chooser.exec() != QDialog::Accepted) return nullptr;
    }
    // Answer 1 returns the ordinary settings window without a parent. Every other path runs the
    // roll set-up modally here and returns nullptr.
    if (answer == 1) return new Tfm_Invoice_PrintSet_Bun(nullptr, invoiceTrans, userRight);
    Tfrm_JSJDPrintSet setUp(owner, invoiceTrans);
    // A failed settings read ends here without showing the window.
    if (!setUp.PFormInit()) return nullptr;
    setUp.exec();
    return nullptr;
}

}  // namespace qx::invoice
