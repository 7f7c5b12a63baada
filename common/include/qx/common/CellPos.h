#pragma once
// Named cell positions: a form addresses the cells of a sheet (the sheet control, or a workbook
// without a screen: any cell::SheetOps) by data names instead of coordinates. The names come
// from a position map cellpos/<map file> in the program folder:
//
//   <Map>
//     <Baseposes> <Pos Dataname="PAYNAME" Col="4" Row="9" Sheet="0" Caption="付款方名称"/> ... </Baseposes>
//     <Mxposes>   <Pos Dataname="ITEMNAME" Col="2" Startrow="11" Sheet="0"/> ... </Mxposes>
//   </Map>
//
// Baseposes and Mxposes are the first children of the document element with those names in any
// case; Pos and the attribute names match exactly. Data names compare exactly (case included)
// and the first entry of a name wins; an entry whose numbers do not read maps nothing. Columns
// and rows count from 1, sheets from 0. Maps are UTF-8, or GBK when their declaration says so.
//
// A map that cannot be had is never taken as an empty one: the constructor raises qx::ReadError
// with the cause when the map is missing, unreadable, larger than 8 MiB or no XML, or when its
// name is not a plain file name (a name from data never leaves cellpos/); the form that needed it
// says its failure with that cause and does not open. Getters of a name the map lacks (or without
// a control) answer "" or 0; setters do nothing. Each call searches the loaded map again.
#include <QDateTime>
#include <QString>

#include <memory>

namespace qx::cell {
class SheetOps;
}

namespace qx::common {

class TCellPos {
public:
    // Loads cellpos/<mapFile>, or raises qx::ReadError; `cell` (not owned) may be null and bound
    // later with SetCellBB.
    TCellPos(const QString &mapFile, cell::SheetOps *cell = nullptr);
    ~TCellPos();
    TCellPos(const TCellPos &) = delete;
    TCellPos &operator=(const TCellPos &) = delete;

    // Later calls address this control; the map stays.
    void SetCellBB(cell::SheetOps *cell) { cell_ = cell; }
    cell::SheetOps *CellBB() const { return cell_; }

    // The Baseposes entry of the name.
    bool GetPos(const QString &name, int &col, int &row, int &sheet) const;
    // The Mxposes entry of the name, on row Startrow + index - 1 (index 1 is the first line).
    bool GetPosByIdx(const QString &name, int index, int &col, int &row, int &sheet) const;

    // Readers: an unmapped name (or no control) reads "" / 0.
    QString GetCellString(const QString &name) const;
    QString GetCellStringByIndex(const QString &name, int index) const;
    double GetCellDouble(const QString &name) const;
    double GetCellDoubleByIndex(const QString &name, int index) const;
    // The cell's text read as a whole number; raises ConvertError when a mapped cell's text is
    // not one (an empty cell too).
    int GetCellInteger(const QString &name) const;
    int GetCellIntegerByIndex(const QString &name, int index) const;
    // The cell's number taken as a date-time (days since 1899-12-30); an unmapped name reads
    // 1899-12-30 00:00, as the number 0 does.
    QDateTime GetCellDateTime(const QString &name) const;
    // The entry's Caption (no control needed).
    QString GetCellCaption(const QString &name) const;

    // Setters do nothing for an unmapped name or without a control.
    void SetCellString(const QString &name, const QString &text);
    void SetCellDouble(const QString &name, double value);
    void SetCellInteger(const QString &name, int value);              // written as a number
    void SetCellDateTime(const QString &name, const QString &text);   // "YYYY-MM-DD[ HH:MM:SS]"
    void SetCellLimitText(const QString &name, int length);
    // Items separated by line feeds; drop-list style 4.
    void SetDropListCell(const QString &name, const QString &items);
    // Declares the cell of `codeName` the one that holds the code of the name in the drop cell of
    // `name` (SheetOps::SetDropCodeCell); nothing when either is unmapped or they lie on two sheets.
    void SetDropCodeCell(const QString &name, const QString &codeName);
    void SetCellMinus(const QString &name, int flag);
    void SetCellInput(const QString &name, int type);
    void SetCellBackColor(const QString &name, int colorIndex);
    void SetFormula(const QString &name, const QString &formula);     // "" removes it
    void SetCellStringByIndex(const QString &name, const QString &text, int index);
    void SetCellDoubleByIndex(const QString &name, double value, int index);
    void SetCellIntegerByIndex(const QString &name, int value, int index);

    // The path a map file name stands for, or "" when it is not a plain file name.
    static QString mapPath(const QString &mapFile);

private:
    struct Map;
    std::unique_ptr<Map> map_;
    cell::SheetOps *cell_ = nullptr;
};

}  // namespace qx::common
