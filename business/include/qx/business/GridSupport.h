#pragma once
// What every grid return shares besides its base form: the one reading and rounding rule of a grid
// amount, the writing of a pair of line files, the reader of a layout file without a widget, the
// table of line codes each return may use in the declaration export, and the editor of a grid
// (which cells open an editor, which keys it takes, the end of an edit, drop-down choices).
#include "qx/Decimal.h"
#include "qx/WriteFailure.h"
#include "qx/ui/AreaWindow.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <exception>
#include <QList>
#include <QStringList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

class QDateEdit;
class QHBoxLayout;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace qx::business {

// ---- amounts of a grid
// A cell's text as a number: 0 when it is blank after trimming or is "." after trimming, else the
// text as a decimal number; raises common::ConvertError for any other text.
double gridAmount(const QString &text);
// True when the text converts as a decimal number (an empty text, "-" and "." do not).
bool isGridNumber(const QString &text);
// A computed amount as the grids write it: "0.00", halves away from zero, "-" in front.
QString gridAmountText(double value);

// A cell's text as an exact decimal, by the same rule as gridAmount: 0 when blank or ".", else
// the number as typed (ConvertError for a text that is no number, or one of more digits than
// Decimal::MaxDigits).
Decimal gridDecimal(const QString &text);
// An exact amount rounded once, half away from zero, and written with two decimals.
QString gridAmountText(const Decimal &value);
// A typed amount as it shows beside the computed ones: a number typed with fewer than two
// decimals gets them ("2000000" is "2000000.00", ".5" is "0.50"); any other text stays as typed,
// a third decimal included ("16.495"). The value is never changed.
QString typedAmountText(const QString &text);

// ---- line files
// The lines of a GBK line file without their line ends (CR LF or LF); nothing when the file does
// not exist or cannot be read. A file too large, with too many lines (common::kMaxLineFileLines),
// a line too long or bytes that are not GBK is refused with a message naming the file (and the line)
// and saying that it cannot be read (a return's file is opened or exported, never imported).
[[nodiscard]] std::optional<QStringList> readLineFile(const QString &path);
// The lines of a file a form saved and shows again when it opens (a return's value file, one value
// a line), of which its window reads the first `lines`: nothing when there is no such file
// (nothing saved yet). A file that is there and is refused as readLineFile refuses it, or is
// shorter than its own shape (empty, its last line without its line end, fewer than `lines`
// lines, or one of those lines blank: a value missing), raises qx::ReadError with the words naming
// the file and the cause: the form stops in its activation, so that it never shows an empty or
// partial return that would be saved over the one it could not read. The first `dateLines` of
// those lines hold the dates the window shows (its period): one that is no "yyyymmdd" date is
// refused the same way, as the window would show the picker's date and save it over the line. A
// line that is no number is handed out as it stands; lines after the first `lines` are no part of
// the return.
[[nodiscard]] std::optional<QStringList> readSavedLines(const QString &path, int lines, int dateLines = 0);
// A line file whose lines after its head line are the rows of a window's table (an item, a
// branch): the head line and the rows' lines. Blank lines (empty after trimming) make no row, and
// the first line that is not blank is the head.
struct RowLines {
    QString head;
    QStringList rows;
};
// Reads such a file as readLineFile does, holding at most `maxRows` rows: a file of more is
// refused as the reader passes the bound, with a message naming the file. Nothing when the file
// does not exist, or when it is refused (the refusal said).
[[nodiscard]] std::optional<RowLines> readRowLines(const QString &path, int maxRows);
// The same for a file a form saved and shows again when it opens, whose head line holds
// `headFields` fields and each row line `rowFields` (comma separated, after the line's marker): a
// refused file, and one shorter than that shape (no head line, its last line without its line
// end, a line with fewer fields, a head field of `headDateFields` (counted from 0) that is no
// "yyyymmdd" date), raises qx::ReadError as readSavedLines does. Fields beyond them are no part of
// the record.
[[nodiscard]] std::optional<RowLines> readSavedRowLines(const QString &path, int maxRows, int headFields, int rowFields,
                                                        const QList<int> &headDateFields = {});
// The first `shown` of `lines`, one a line, and after them how many more there are.
QString someLinesText(const QStringList &lines, int shown);
// The date of a "yyyymmdd" text; invalid when it is none.
QDate dateOfLine(const QString &line);
// GBK lines, each ended by `eol`.
QByteArray gbkLines(const QStringList &lines, const char *eol);
// The message of a failed save: `message` with, when the save failed writing a file or the
// database, the cause after it (see qx::withCause). A save resets qx::lastWriteCause() first.
QString failedSaveText(const QString &message);
// The grid's refusal of a typed number, with the text that was typed as its cause: what a check
// or a save says when an amount it reads is no number.
QString typedAmountRefusal(const std::exception &e);
// Says typedAmountRefusal(e) (title "系统信息", warning icon).
void sayTypedAmountRefused(const std::exception &e);

// One line file of a save: where it goes and what it holds.
struct LineFile {
    QString path;
    QByteArray bytes;
};
// Writes the files of one save as a unit, so that a failure or a kill at any step leaves all old
// or all new: each is staged beside its target and all are recorded in taxdb (db::PendingSave)
// before any is renamed; files whose renames a kill interrupted are finished when the data are
// opened again. False with `error` set (the cause in the operator's words where one is known, also
// left in qx::lastWriteCause()) when the files were not written, a failure before the record
// leaving every file as it was, or when a rename after the commit failed: the save has then failed
// too, and the files are finished when the data are opened again.
[[nodiscard]] bool writeLineFiles(const std::vector<LineFile> &files, QString *error = nullptr);
// The same for the two files of one return (its value file and its line-code file).
[[nodiscard]] bool writeFilePair(const QString &firstPath, const QByteArray &first, const QString &secondPath,
                   const QByteArray &second, QString *error = nullptr);

// ---- layout files
// The content of a grid layout file (see TFrm_Prent): row count text, period line codes, the
// caption of every row, the line codes of the rows and the calculation texts.
struct GridLayout {
    QString SumRows;
    int rows = 0;
    QString QRLine, ZRLine;
    QStringList captions;
    QStringList lineCodes;
    QStringList calculations;
};
// Reads a layout file whole, or raises qx::ReadError ("报表格式文件【<name>】不能读取！" with the
// cause) when it cannot be had: no name, no such file, a file that cannot be read, no XML, or an
// "SZ" element whose row count is blank, no number or out of range. A form never shows a part of
// a layout: the rows it would save would not be its return's.
[[nodiscard]] GridLayout readGridLayout(const QString &path);

// ---- line codes of the declaration export
// The rows of the export's value file a return's lines may use, by the return's code. Rows 1 to
// 11 and 520 are the export's own; a layout's codes lie inside its return's blocks, and the
// blocks of different returns never meet, so two returns exported together never write one row.
struct LineCodeBlock {
    const char *code;
    int first;
    int last;
};
const std::vector<LineCodeBlock> &lineCodeAllocation();
// Whether `code` is a row of one of the blocks of return `returnCode`.
[[nodiscard]] bool lineCodeAllowed(const QString &returnCode, int code);

// ---- the frame of a grid return: tab sheet, tool bar, period pickers, status bar
struct GridFrame {
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet = nullptr;
    QVBoxLayout *page = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QHBoxLayout *periodRow = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QWidget *form = nullptr;

    QToolButton *addTool(const QString &name, const QString &caption, const QString &hint = QString());
    // The tool bar of a return: "查询" (never shown), "保存", "退出".
    void addReturnTools(QToolButton *&search, QToolButton *&save, QToolButton *&close);
    // A label and a long-date picker in the period row.
    QDateEdit *addPicker(const QString &label, const QString &name);
};
// Builds the frame into `form` (whose layout it sets); the tab takes the form's caption with a
// blank on each side whenever the caption changes.
GridFrame makeGridFrame(QWidget *form, const QString &tabName);

// A grid with these column headings, columns and rows not movable.
QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &headings);
// The grid's own text cell (column and row from 1); empty when the cell has no item.
QString gridCell(const QTableWidget *grid, int col, int row);
// Sets a cell's text, making its item when needed; `editable` decides the new item's flag.
void setGridCell(QTableWidget *grid, int col, int row, const QString &text, bool editable);

// ---- editing a grid
// The editor of a grid. Hooks (columns and rows from 1):
//  - editable: whether the cell opens an editor (none when unset);
//  - keyPress: sees every typed character first and drops it by setting it to a null character;
//  - endEdit: runs after the typed text went into the cell;
//  - choices: a non-empty list makes the editor a drop-down of those texts.
// An edit that leaves the cell's text as it was (an editor opened and left untouched) changes
// nothing and runs no hook; one that changes it counts as the operator's input of the form.
class GridEditDelegate : public QStyledItemDelegate, public ui::OpenEdit {
public:
    explicit GridEditDelegate(QTableWidget *grid);

    std::function<bool(int col, int row)> editable;
    std::function<void(int col, QChar &key)> keyPress;
    std::function<void(int col, int row)> endEdit;
    std::function<QStringList(int col, int row)> choices;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // Ends an open edit, keeping the typed text (the end-of-edit hook runs, and then what it left
    // for after the edit); false when the end of the edit refused the text (refuseGridNumber).
    bool commitOpen();
    bool commitOpenEdit() override { return commitOpen(); }
    // The end of the edit refuses the typed text: `refusal` says so, as afterEdit runs it, and
    // the next commitOpen answers false (whoever asks next, a close or a save, waits for it).
    void refuseAfterEdit(std::function<void()> refusal);
    // Runs `action` once the edit that is ending has closed its editor: at once when no edit is
    // ending, else on the grid's next turn or at the end of commitOpen, whichever comes first. An
    // end-of-edit hook that moves the current cell leaves it here (done while the grid still
    // holds the editor, it would close the editor a second time), and the message that goes with
    // it, so that the message follows the edit.
    void afterEdit(std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runAfterEdit();

    QTableWidget *grid_;
    mutable QPointer<QWidget> current_;
    mutable int currentCol_ = 0;
    mutable bool ending_ = false;
    bool refused_ = false;
    std::vector<std::function<void()>> afterEdit_;
};

// Refuses the text of a cell that is no number, once the edit has closed its editor: an editor
// the end of the edit opened on another cell is closed untouched, the row is marked and
// "无效的数字,请重新输入" shown. The caller puts the replacement into the cell itself, at once.
void refuseGridNumber(QTableWidget *grid, int row);

// The key rules of the amount cells: digits, "." and (when `minus`) "-", and the editing keys
// Backspace, Tab and Enter; any other character is dropped.
void numberKeyFilter(QChar &key, bool minus = true);

}  // namespace qx::business
