#pragma once
// What a cell looks like (style) and what it accepts (input rule).
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qx::cell {

// A colour as 0xAARRGGBB. Alpha 0 (kNoColor) means "not set": no fill for a background, the
// default (black) for text and border lines.
using Rgb = uint32_t;
constexpr Rgb kNoColor = 0;
constexpr Rgb rgb(int r, int g, int b) {
    return 0xFF000000u | (Rgb(r & 0xFF) << 16) | (Rgb(g & 0xFF) << 8) | Rgb(b & 0xFF);
}
constexpr int rgbRed(Rgb c) { return int((c >> 16) & 0xFF); }
constexpr int rgbGreen(Rgb c) { return int((c >> 8) & 0xFF); }
constexpr int rgbBlue(Rgb c) { return int(c & 0xFF); }
constexpr bool hasColor(Rgb c) { return (c >> 24) != 0; }
// "#RRGGBB" for a set colour, "" for kNoColor; parseRgb accepts "#RRGGBB" and "" (kNoColor).
QString rgbToText(Rgb c);
[[nodiscard]] bool parseRgb(const QString &text, Rgb *out);

struct Font {
    QString family = QStringLiteral("宋体");   // the widget maps it to an installed font
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Rgb color = kNoColor;                     // kNoColor: black
    bool operator==(const Font &) const = default;
};

enum class HAlign : uint8_t { General = 0, Left = 1, Center = 2, Right = 3 };  // General: numbers right, text left
enum class VAlign : uint8_t { Center = 0, Top = 1, Bottom = 2 };

enum class LineStyle : uint8_t { None = 0, Thin = 1, Medium = 2, Thick = 3, Dashed = 4, Dotted = 5, Double = 6 };
struct BorderLine {
    LineStyle style = LineStyle::None;
    Rgb color = kNoColor;                     // kNoColor: black
    bool operator==(const BorderLine &) const = default;
};

// Number types (SetCellNumType). A cell of type Date shows its number with its date style.
enum class NumType : uint8_t {
    General = 0,    // numbers in general form (or with `decimals` when decimals >= 0), text as text
    Number = 1,     // fixed decimals
    Currency = 2,   // fixed decimals, thousands separated by ","
    Date = 3,       // the date style
    Percent = 4,    // value x 100, decimals, "%"
    Text = 5,       // shown and kept as typed text
};

// Date styles (SetCellDateStyle). 0 = none; a number cell with a date style shows a date.
//  1 "2024年3月5日"   2 "2024-03-05"   3 "2024-03-05 14:30:00"   4 "2024年03月"   5 "2024/03/05"
//  6 "14:30:00"       22 "2024-03-05", chosen from a calendar (the widget lets no key but Tab,
//  Enter and Delete type into it)
namespace DateStyle {
constexpr int None = 0, ChineseDate = 1, IsoDate = 2, IsoDateTime = 3, ChineseMonth = 4, SlashDate = 5,
              Time = 6, PickedDate = 22;
}
bool isKnownDateStyle(int style);

struct CellStyle {
    Font font;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Center;
    bool wrap = false;                        // wrap text in the cell
    BorderLine left, top, right, bottom;      // a shared edge may be set on either neighbour
    Rgb background = kNoColor;
    NumType numType = NumType::General;
    int decimals = -1;                        // 0..15 fixed places; -1 the number type's default
                                              // (General: up to 15 significant digits; Number,
                                              // Currency, Percent: 2)
    int dateStyle = DateStyle::None;
    bool operator==(const CellStyle &) const = default;
};

// Input types (SetCellInput): 0 as written (editable), 1 editable, 2 editable again after a
// lock, 5 locked. Only 5 refuses typing.
namespace InputType {
constexpr int AsWritten = 0, Editable = 1, EditableAgain = 2, Locked = 5;
}
// Sign rules (SetCellMinus): 0 the value must be >= 0, 1 any sign, 5 the value must be <= 0.
namespace SignRule {
constexpr int NotNegative = 0, AnySign = 1, NotPositive = 5;
}
// Data types (GetCellDataType): 1 text cell, 2 numeric cell. 0 in an input rule = decided by the
// cell's number type and value (see Workbook::cellDataType).
namespace DataType {
constexpr int Auto = 0, Text = 1, Number = 2;
}
// Drop-list styles: 4 a list to choose from only (the callers look codes up from the chosen
// name), 6 a list to choose from that also takes typed text.
namespace DropStyle {
constexpr int None = 0, ChooseOnly = 4, ChooseOrType = 6;
}

struct InputRule {
    int inputType = InputType::AsWritten;
    int sign = SignRule::AnySign;
    int limitText = 0;                        // maximum length in GBK bytes; 0 = no limit
    QStringList dropItems;                    // empty: no drop list
    int dropStyle = DropStyle::None;
    int dataType = DataType::Auto;
    bool button = false;                      // a button cell: a click raises OnButtonCellClicked
    bool operator==(const InputRule &) const = default;

    bool locked() const { return inputType == InputType::Locked; }
    // The sign rule allows this number.
    bool signAllows(double v) const;
    // The text fits the length limit (GBK bytes).
    bool textFits(const QString &text) const;
};

// Image placement of a cell picture (the last three arguments of SetCellImage).
// style: 1 drawn at its own size, 2 stretched to the cell (merged range), 3 scaled keeping its
// aspect; hAlign/vAlign: 1 left/top, 2 centre, 3 right/bottom.
struct CellImage {
    int index = -1;                           // index into Workbook::images(); -1 none
    int style = 1;
    int hAlign = 2;
    int vAlign = 2;
    bool operator==(const CellImage &) const = default;
};

}  // namespace qx::cell
