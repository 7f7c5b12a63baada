#pragma once
// Print settings of the invoices:
//   - the print offsets of each form template (Tfm_Invoice_PrintSet_Bun): a sample invoice in a
//     frame that stands for the paper; the operator drags the frame or types a left and a top
//     offset (whole numbers, 0 to 38 when saved), tries a test print and saves the pair tenfold in
//     ZPT_LEFT / ZPT_TOP of ZN_PRINTTEMPLATE; the invoice print hands the stored pair to the print
//     margins as (top, left, 9, 19), as the test print here does;
//   - the printer kind question (Tfrm_PrintSet_Sel) and the set-up of the black-mark roll
//     printers (Tfrm_JSJDPrintSet): the model and distances stored as invoice-side settings, the
//     black-mark position written into the printer's customised values, a sample print; all
//     printer commands go out as raw jobs ("test doc");
//   - the serial port of a roll printer: the port names of the settings ("COM1".., "LPT1"..)
//     name Linux devices through the section [RollPrinter] of QxClient.ini.
#include "qx/invoice/InvoiceList.h"

#include <QByteArray>
#include "qx/ui/FormDialog.h"
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSerialPort;
class QSpinBox;

namespace qx::cellview {
class TCell;
}
namespace qx::common {
class TCellPos;
}

namespace qx::invoice {

// ---------------------------------------------------------------- print offsets

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TdxFcDragHandler = std::function<void(int x, int y, TDragState state)>;

// Fills the sample invoice of a template into sheet 0 (nothing for a template without a sample);
// `now` is the sample's issue time, `dotName` the invoicing point of template 020; the templates
// with named cells (020, 021, 022) are written through `namedPositions`. Answers the
// two-dimensional code text of the sample ("" when none was built).
QString fillPrintSample(cellview::TCell &cell, int templateNo, const QDateTime &now, common::TCellPos *namedPositions,
                        const QString &dotName = QString());

class Tfm_Invoice_PrintSet_Bun : public QWidget {
    Q_OBJECT
public:
    Tfm_Invoice_PrintSet_Bun(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    ~Tfm_Invoice_PrintSet_Bun() override;

    // The frame's place in the design.
    static constexpr int kDesignLeft = 184, kDesignTop = 32, kFrameWidth = 1100, kFrameHeight = 900;

    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    QString CellFileName;
    QString DimCodeText;
    std::unique_ptr<common::TCellPos> CellPos;
    int DragStartX = 0, DragStartY = 0;
    QWidget *DragControl = nullptr;
    TdxFcDragHandler DragHandler;

    QWidget *PN_CONTAINER = nullptr;
    QFrame *r2 = nullptr;
    cellview::TCell *cell_bb = nullptr;
    QComboBox *cmbType = nullptr;
    QComboBox *cmb_code = nullptr;  // hidden: the template number of each entry of cmbType
    QSpinBox *edtLeft = nullptr;
    QSpinBox *edtTop = nullptr;
    QPushButton *RzBitBtn4 = nullptr;  // "保存"
    QPushButton *RzBitBtn7 = nullptr;  // "退出"
    QPushButton *btn_Print = nullptr;  // "测试打印"

    void FormCreate();
    void cmbTypeChange();
    void edtLeftChange();
    void edtTopChange();
    void RzBitBtn4Click();
    void RzBitBtn7Click();
    void btn_PrintClick();
    void CellInit();
    void SetPrintMode();

    // The mouse over the sheet, relayed to the frame: the positions are the pointer's, in screen
    // coordinates.
    void r2MouseDown(const QPoint &globalPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void r2MouseMove(const QPoint &globalPos);
    void r2MouseUp(const QPoint &globalPos);
    void InitDrag(int x, int y, TdxFcDragHandler handler);
    void CallDragHandler(int x, int y, TDragState state);
    void DragMove(int x, int y, TDragState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchSheet(QObject *object);
    [[nodiscard]] bool inActiveArea(const QPoint &framePos) const;
    bool syncing_ = false;
    // A template picked from the list: asks about offsets not saved for the one shown first.
    void templatePicked(int index);
    int shownIndex_ = -1;  // the entry of cmbType whose template is shown
};

// ---------------------------------------------------------------- roll printers

namespace rollprinter {
// Which input a black-mark computation cannot take: the model, the mark position or the ticket
// length (the length takes part only for a position beyond the model's reference).
enum class BlackMarkFault { None, Model, Position, Height };
// The black-mark values of a model (Epson) for the position and ticket length in mm, and the
// field at fault when a value would be negative or wider than 16 bits (values then 0).
BlackMarkFault blackMarkValues(const QString &model, int position, int height, int &value116, int &value117);
// Black-mark values (customised settings 116 and 117 of the printer, in motor units of 0.176 mm)
// for the maker, model, position P and ticket length H in mm. False for another maker or model,
// and for a value that would be negative or wider than 16 bits.
[[nodiscard]] bool GetBmSet(const QString &maker, const QString &model, int position, int height, int &value116,
              int &value117);
// The customised-value command (GS ( E, function 5) with the black-mark values of the settings.
QByteArray blackMarkCommand(int value116, int value117);
// The writes of the black-mark job and of the sample print.
QList<QByteArray> blackMarkJob(const QByteArray &command);
QList<QByteArray> samplePrintJob();
// The Linux device of a port name of the settings ("" for a name the settings do not know).
QString portDevice(const QString &portName);
// Opens the port named by a port name of the settings at 9600 baud, 8 data bits, no parity, one
// stop bit; false when it cannot be opened.
[[nodiscard]] bool openPort(QSerialPort &port, const QString &portName);
// Writes everything, waiting 2000 ms per byte plus 50 ms; false when not all was written.
[[nodiscard]] bool writeAll(QSerialPort &port, const QByteArray &bytes);
}  // namespace rollprinter

class Tfrm_PrintSet_Sel : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfrm_PrintSet_Sel(QWidget *owner = nullptr);
    int *Answer = nullptr;  // the caller's integer: 1 ordinary printer, 0 roll printer
    QRadioButton *rb_commPrinter = nullptr;
    QRadioButton *rb_JSPrinter = nullptr;
    QPushButton *btn_OK = nullptr;
    QPushButton *btn_Cancel = nullptr;
    void btn_OKClick();
    void btn_CancelClick();
};

class Tfrm_JSJDPrintSet : public ui::FormDialog {
    Q_OBJECT
public:
    Tfrm_JSJDPrintSet(QWidget *owner, common::TInvoiceTrans *invoiceTrans);
    common::TInvoiceTrans *InvoiceTrans = nullptr;

    QPushButton *btn_SamplePrint = nullptr;  // "演示打印"
    QPushButton *btn_SavePort = nullptr;     // "保存设置"
    QPushButton *Button2 = nullptr;          // "退出"
    QRadioButton *rb_TM_U220A = nullptr, *rb_TM_U220B = nullptr, *rb_TM_U220D = nullptr;
    QLineEdit *edt_Pos = nullptr;
    QLineEdit *edt_Height = nullptr;
    // Hidden controls.
    QWidget *grpPort = nullptr;
    QComboBox *cb_COM = nullptr;
    QComboBox *cb_Port = nullptr;
    QRadioButton *rb_serialPort = nullptr, *rb_parallelPort = nullptr;
    QPushButton *btn_PrintSelf = nullptr;  // "打印自检页"
    QPushButton *btn_BMSet = nullptr;      // "设置黑标位"
    QRadioButton *rb_76 = nullptr, *rb_58 = nullptr;
    QCheckBox *chk_Alter = nullptr;

    // Shows the stored settings; false when they cannot be read (said with the cause): the form
    // is then not shown.
    [[nodiscard]] bool PFormInit();
    void btn_SamplePrintClick();
    void btn_SavePortClick();
    void btn_BMSetClick();
    void Button2Click() { reject(); }
    void SetMainStatu();
    void SetSubStatu();
    void btn_PrintSelfClick();
    QString model() const;
    static QString getDefaultPrintName();
    [[nodiscard]] static bool fbSetBM(const QString &maker, const QString &model, int position, int height, QByteArray &command);
    // Writes a text to the open serial port after purging its output: true when bytes were written.
    [[nodiscard]] bool Send_Char(QSerialPort &port, const QString &text);

private:
    bool flag_ = true;
};

// The caller of the printer settings: the kind question, then the offsets form (answered, not
// shown) or the roll-printer set-up (shown modally; null answered).
QWidget *OpenPrintSettings(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

}  // namespace qx::invoice
