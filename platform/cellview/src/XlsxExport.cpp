/*
 * Writes a cell::Workbook to an .xlsx file through libxlsxwriter. exportXlsx goes through the
 * sheets in order. For each one it sets column widths and row heights, lays down merged ranges,
 * writes every stored cell in row-then-column order with its value, style and any picture, and
 * ends with page setup and gridlines. Writer turns each cell style into a library format and
 * caches it by a byte key, so equal styles share one format. The workbook is built in a temporary
 * file and is copied to the target path only after the library has closed it without error.
 */
#include "qx/cellview/XlsxExport.h"

#include "qx/FileUtil.h"
#include "qx/TempDir.h"
#include "qx/ReadBounds.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace qx::cellview {

namespace {

// Any line style not listed, None included, gives no border.
uint8_t lxwBorder(cell::LineStyle s) {
    switch (s) {
    case cell::LineStyle::Thin: return LXW_BORDER_THIN;
    case cell::LineStyle::Medium: return LXW_BORDER_MEDIUM;
    case cell::LineStyle::Thick: return LXW_BORDER_THICK;
    case cell::LineStyle::Dashed: return LXW_BORDER_DASHED;
    case cell::LineStyle::Dotted: return LXW_BORDER_DOTTED;
    case cell::LineStyle::Double: return LXW_BORDER_DOUBLE;
    default: return LXW_BORDER_NONE;
    }
}

// Keeps only the low 24 bits, e.g. 0xFF112233 becomes 0x112233, dropping whatever the model stores
// above them.
lxw_color_t lxwColor(cell::Rgb c) { return lxw_color_t(c & 0xFFFFFF); }

// A set date style wins over numType. A negative decimals count means unset, and Number, Currency
// and Percent then use 2. For example, Currency with 0 decimals gives "#,##0" and Percent with -1
// gives "0.00%". An unlisted numType with negative decimals gives an empty string, which format()
// treats as no number format.
QString numberFormat(const cell::CellStyle &st) {
    switch (st.dateStyle) {
    case cell::DateStyle::ChineseDate: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case cell::DateStyle::IsoDate:
    case cell::DateStyle::PickedDate: return QStringLiteral("yyyy-mm-dd");
    case cell::DateStyle::IsoDateTime: return QStringLiteral("yyyy-mm-dd hh:mm:ss");
    case cell::DateStyle::ChineseMonth: return QStringLiteral("yyyy\"年\"mm\"月\"");
    case cell::DateStyle::SlashDate: return QStringLiteral("yyyy/mm/dd");
    case cell::DateStyle::Time: return QStringLiteral("hh:mm:ss");
    default: break;
    }
    // fixed(3) gives "0.000" and fixed(0) gives "0".
    const auto fixed = [](int decimals) {
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
    };
    switch (st.numType) {
    case cell::NumType::Number: return fixed(st.decimals >= 0 ? st.decimals : 2);
    case cell::NumType::Currency: return QStringLiteral("#,##") + fixed(st.decimals >= 0 ? st.decimals : 2);
    case cell::NumType::Percent: return fixed(st.decimals >= 0 ? st.decimals : 2) + QLatin1Char('%');
    case cell::NumType::Text: return QStringLiteral("@");
    case cell::NumType::Date: return QStringLiteral("yyyy-mm-dd");
    default: return st.decimals >= 0 ? fixed(st.decimals) : QString();
    }
}

class Writer {
public:
    explicit Writer(lxw_workbook *wb) : wb_(wb) {}

    // Answers the cached format for an identical style and number flag, else builds one. The
    // format is allocated inside the workbook, so the pointer stays usable until workbook_close;
    // the cache only keeps duplicate formats from being added.
    lxw_format *format(const cell::CellStyle &st, bool isNumber) {
        const QString nf = numberFormat(st);
        QByteArray key;
        {
            QDataStreamKey k(key);
            // The key covers every style field this method reads, plus the derived number format
            // and isNumber. Styles that differ only in fields not read here share one format.
            k << st.font.family << st.font.pointSize << st.font.bold << st.font.italic << st.font.underline
              << st.font.strikeOut << st.font.color << int(st.hAlign) << int(st.vAlign) << st.wrap << int(st.left.style)
              << st.left.color << int(st.top.style) << st.top.color << int(st.right.style) << st.right.color
              << int(st.bottom.style) << st.bottom.color << st.background << nf << isNumber;
        }
        auto it = formats_.find(key);
        if (it != formats_.end()) return it.value();
        lxw_format *f = workbook_add_format(wb_);
        const QByteArray family = st.font.family.toUtf8();
        format_set_font_name(f, family.constData());
        // A size of 0 or less falls back to 9 points.
        format_set_font_size(f, st.font.pointSize > 0 ? st.font.pointSize : 9);
        if (st.font.bold) format_set_bold(f);
        if (st.font.italic) format_set_italic(f);
        if (st.font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (st.font.strikeOut) format_set_font_strikeout(f);
        if (cell::hasColor(st.font.color)) format_set_font_color(f, lxwColor(st.font.color));
        switch (st.hAlign) {
        case cell::HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case cell::HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        case cell::HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        default: break;
        }
        switch (st.vAlign) {
        case cell::VAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
        case cell::VAlign::Bottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
        // Any vertical alignment other than Top or Bottom is centred.
        default: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
        }
        if (st.wrap) format_set_text_wrap(f);
        // All four sides are always set, so a None side is written explicitly as no border.
        format_set_left(f, lxwBorder(st.left.style));
        format_set_top(f, lxwBorder(st.top.style));
        format_set_right(f, lxwBorder(st.right.style));
        format_set_bottom(f, lxwBorder(st.bottom.style));
        if (cell::hasColor(st.left.color)) format_set_left_color(f, lxwColor(st.left.color));
        if (cell::hasColor(st.top.color)) format_set_top_color(f, lxwColor(st.top.color));
        if (cell::hasColor(st.right.color)) format_set_right_color(f, lxwColor(st.right.color));
        if (cell::hasColor(st.bottom.color)) format_set_bottom_color(f, lxwColor(st.bottom.color));
        if (cell::hasColor(st.background)) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxwColor(st.background));
        }
        // The number format goes only on number values or on Text ("@") cells. A text value in a
        // cell styled as a date therefore gets no number format.
        if (!nf.isEmpty() && (isNumber || st.numType == cell::NumType::Text)) {
            const QByteArray n = nf.toUtf8();
            format_set_num_format(f, n.constData());
        }
        formats_.insert(key, f);
        return f;
    }

private:
    // Builds a byte key from the style fields (no QDataStream needed for a hash key).
    struct QDataStreamKey {
        explicit QDataStreamKey(QByteArray &b) : b_(b) {}
        template <typename T>
        QDataStreamKey &operator<<(const T &v) {
            if constexpr (std::is_same_v<T, QString>) {
                b_ += v.toUtf8();
                b_ += '\x1f';
            } else {
                b_.append(reinterpret_cast<const char *>(&v), sizeof(T));
            }
            return *this;
        }
        QByteArray &b_;
    };
    lxw_workbook *wb_;
    QHash<QByteArray, lxw_format *> formats_;
};

// Excel's sheet name rules: 1..31 characters, none of []:*?/\, unique without regard to case.
QString sheetName(const QString &label, int index, QSet<QString> &used) {
    QString name = label;
    for (QChar &ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch)) ch = QLatin1Char('_');
    name = name.trimmed();
    // A leading or trailing apostrophe is replaced rather than removed, so the length is
    // unchanged.
    if (name.startsWith(QLatin1Char('\''))) name[0] = QLatin1Char('_');
    if (name.endsWith(QLatin1Char('\''))) name[name.size() - 1] = QLatin1Char('_');
    // A name left empty after cleaning becomes Sheet plus the 1-based index, e.g. index 2 gives
    // "Sheet3".
    if (name.isEmpty()) name = QStringLiteral("Sheet%1").arg(index + 1);
    name = name.left(31);
    QString candidate = name;
    // Each try rebuilds from the base name, so a third clash gives "name(3)", not "name(2)(3)".
    for (int n = 2; used.contains(candidate.toLower()); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        candidate = name.left(31 - int(suffix.size())) + suffix;
    }
    used.insert(candidate.toLower());
    return candidate;
}

}  // namespace

// Answers true only when the file was built, read back and written to path. On any failure, error
// (when given) gets a message and the temporary file is removed.
bool exportXlsx(const cell::Workbook &book, const QString &path, QString *error) {
    // A fresh UUID per call keeps concurrent exports from sharing a temporary file.
    const QString tmp = QDir(processTempDir()).filePath(QStringLiteral("export-%1.xlsx").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const QByteArray tmpName = QFile::encodeName(tmp);
    // The library writes the file only at workbook_close, so nothing reaches the disk before then.
    lxw_workbook *wb = workbook_new(tmpName.constData());
    if (!wb) {
        if (error) *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    Writer writer(wb);
    QSet<QString> used;
    std::vector<QByteArray> keep;   // image buffers must live until the workbook is closed
    for (int s = 0; s < book.sheetCount(); ++s) {
        const cell::Sheet &sh = book.sheet(s);
        const QByteArray name = sheetName(sh.label(), s, used).toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        // The workbook is still closed before its file is removed. The message gives the 0-based
        // sheet index.
        if (!ws) {
            workbook_close(wb);
            (void)QFile::remove(tmp);  // dropped: the temporary file goes with the process's temporary folder
            if (error) *error = QStringLiteral("cannot add sheet %1").arg(s);
            return false;
        }
        if (!sh.visible()) worksheet_hide(ws);
        // The model numbers columns and rows from 1 and the library from 0, hence the -1 on every
        // address. Only non-default widths are written: 0 or less hides the column, anything else
        // is set in pixels.
        for (int c = 1; c < sh.cols(); ++c) {
            const int w = sh.colWidth(c);
            if (w != cell::Sheet::kDefaultColWidth) {
                lxw_row_col_options hidden{};
                hidden.hidden = 1;
                if (w <= 0) worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), 0, nullptr, &hidden);
                else worksheet_set_column_pixels(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), uint32_t(w), nullptr);
            }
        }
        for (int r = 1; r < sh.rows(); ++r) {
            const int h = sh.rowHeight(r);
            // Negative heights are clamped to 0.
            if (h != cell::Sheet::kDefaultRowHeight) worksheet_set_row_pixels(ws, lxw_row_t(r - 1), uint32_t(std::max(0, h)), nullptr);
        }
        // Merged ranges first: merging writes blanks over the range.
        for (const cell::Range &m : sh.merges()) {
            // The whole merged area takes the top-left cell's style and number flag.
            const cell::CellStyle st = book.style(m.c1, m.r1, s);
            lxw_format *f = writer.format(st, book.value(m.c1, m.r1, s).isNumber());
            worksheet_merge_range(ws, lxw_row_t(m.r1 - 1), lxw_col_t(m.c1 - 1), lxw_row_t(m.r2 - 1), lxw_col_t(m.c2 - 1), "", f);
            // The cells of the range carry the outer borders of their own style.
            for (int r = m.r1; r <= m.r2; ++r)
                for (int c = m.c1; c <= m.c2; ++c) {
                    // worksheet_merge_range already formatted the top-left cell.
                    if (r == m.r1 && c == m.c1) continue;
                    // Other cells keep a border only on sides that lie on the range's outer edge.
                    // Each prefers its own border there and falls back to the top-left's. For
                    // example, in a 3×2 range the middle cell of the bottom row gets only a bottom
                    // border.
                    cell::CellStyle inner = st;
                    const cell::CellStyle own = book.style(c, r, s);
                    inner.left = c == m.c1 ? (own.left.style != cell::LineStyle::None ? own.left : st.left) : cell::BorderLine{};
                    inner.right = c == m.c2 ? (own.right.style != cell::LineStyle::None ? own.right : st.right) : cell::BorderLine{};
                    inner.top = r == m.r1 ? (own.top.style != cell::LineStyle::None ? own.top : st.top) : cell::BorderLine{};
                    inner.bottom = r == m.r2 ? (own.bottom.style != cell::LineStyle::None ? own.bottom : st.bottom) : cell::BorderLine{};
                    worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), writer.format(inner, false));
                }
        }
        // True for any cell of a merge other than its top-left. Each call scans every merge, so
        // writing costs cells × merges checks.
        auto inMergeTail = [&](int c, int r) {
            for (const cell::Range &m : sh.merges())
                if (m.contains(c, r) && !(c == m.c1 && r == m.r1)) return true;
            return false;
        };
        std::vector<std::pair<int, int>> cells;
        sh.forEachCell([&](int c, int r, const cell::Cell &) { cells.emplace_back(r, c); });
        // Pairs are (row, col), so sorting gives row-then-column order whatever order forEachCell
        // uses.
        std::sort(cells.begin(), cells.end());
        for (const auto &[r, c] : cells) {
            // Skipping merge tails keeps their values from overwriting the blanks the merge laid
            // down.
            if (inMergeTail(c, r)) continue;
            const cell::Cell *cl = sh.cell(c, r);
            if (!cl) continue;
            const cell::Value v = book.value(c, r, s);
            lxw_format *f = writer.format(cl->style, v.isNumber());
            const lxw_row_t row = lxw_row_t(r - 1);
            const lxw_col_t col = lxw_col_t(c - 1);
            // Booleans are stored as numbers, with non-zero meaning true. Errors are written as
            // their text. Any other type writes a blank so the cell still carries its format.
            switch (v.type()) {
            case cell::ValueType::Number: worksheet_write_number(ws, row, col, v.asNumberRaw(), f); break;
            case cell::ValueType::Bool: worksheet_write_boolean(ws, row, col, v.asNumberRaw() != 0, f); break;
            case cell::ValueType::Text: {
                const QByteArray t = v.textRaw().toUtf8();
                worksheet_write_string(ws, row, col, t.constData(), f);
                break;
            }
            case cell::ValueType::Error: {
                const QByteArray t = cell::errorText(v.errorCode()).toUtf8();
                worksheet_write_string(ws, row, col, t.constData(), f);
                break;
            }
            default: worksheet_write_blank(ws, row, col, f); break;
            }
            if (cl->image()->index >= 0) {
                QImage img = QImage::fromData(book.imageData(cl->image()->index));
                // An image that does not decode is skipped; the cell's value has already been
                // written.
                if (img.isNull()) continue;
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                // The stored bytes are re-encoded as PNG whatever format they held.
                img.save(&buf, "PNG");
                keep.push_back(png);
                // The picture's area is the merge holding the cell, or else the cell alone. Its
                // pixel size sums the model widths and heights, so hidden zero-width columns add
                // nothing.
                const cell::Range area = book.mergeRange(c, r, s).value_or(cell::Range(c, r, c, r));
                int aw = 0, ah = 0;
                for (int i = area.c1; i <= area.c2; ++i) aw += sh.colWidth(i);
                for (int i = area.r1; i <= area.r2; ++i) ah += sh.rowHeight(i);
                lxw_image_options o{};
                o.x_scale = o.y_scale = 1.0;
                // Style 2 stretches the picture to fill the area and style 3 scales it evenly to
                // fit; any other style keeps the natural size. For example, with a 200×100 area
                // and a 50×50 image, style 2 gives scales 4 and 2 and style 3 gives 2 for both.
                if (cl->image()->style == 2 && img.width() > 0 && img.height() > 0) {
                    o.x_scale = double(aw) / img.width();
                    o.y_scale = double(ah) / img.height();
                } else if (cl->image()->style == 3 && img.width() > 0 && img.height() > 0) {
                    o.x_scale = o.y_scale = std::min(double(aw) / img.width(), double(ah) / img.height());
                }
                worksheet_insert_image_buffer_opt(ws, row, col, reinterpret_cast<const unsigned char *>(keep.back().constData()),
                                                  size_t(keep.back().size()), &o);
            }
        }
        const cell::PrintSetup &ps = book.printSetup(s);
        if (ps.landscape) worksheet_set_landscape(ws);
        // A paper value outside 1..255 falls back to 9.
        worksheet_set_paper(ws, uint8_t(ps.paper > 0 && ps.paper < 256 ? ps.paper : 9));
        // Dividing by 254 gives the inches the library takes, so a stored 254 becomes 1 inch.
        worksheet_set_margins(ws, ps.marginLeft / 254.0, ps.marginRight / 254.0, ps.marginTop / 254.0, ps.marginBottom / 254.0);
        const cell::Range pr = book.printRange(s);
        worksheet_print_area(ws, lxw_row_t(pr.r1 - 1), lxw_col_t(pr.c1 - 1), lxw_row_t(pr.r2 - 1), lxw_col_t(pr.c2 - 1));
        if (!book.view(s).showGridLine) worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    }
    // Closing writes the file. A failure code is turned into text by lxw_strerror.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        (void)QFile::remove(tmp);  // dropped: the temporary file goes with the process's temporary folder
        if (error) *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    QByteArray data;
    // The bytes are read back under the StagedFile bounds and written atomically, so path is
    // replaced only by a complete file. The temporary file is removed either way.
    const bool ok = readFile(tmp, bounds::StagedFile, data, error) && writeFileAtomic(path, data, error);
    (void)QFile::remove(tmp);  // dropped: the temporary file goes with the process's temporary folder
    return ok;
}

}  // namespace qx::cellview
