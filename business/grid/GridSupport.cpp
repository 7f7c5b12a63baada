#include "qx/business/GridSupport.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/Money.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/common/LineFiles.h"
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLocale>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qx::business {

// ---------------------------------------------------------------- amounts

bool isGridNumber(const QString &text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v);
}

double gridAmount(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) throw common::ConvertError::notNumber(text);
    return v;
}

QString gridAmountText(double value) { return Money::fromDouble(value, 2).toString(2); }

Decimal gridDecimal(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(".")) return {};
    const std::optional<Decimal> d = Decimal::fromText(t);
    if (!d) throw common::ConvertError::notNumber(text);
    return *d;
}

QString gridAmountText(const Decimal &value) { return value.toString(2); }

QString typedAmountText(const QString &text) {
    const QString t = text.trimmed();
    const std::optional<Decimal> d = Decimal::fromText(t);
    if (!d || t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return text;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const qsizetype typedDecimals = dot < 0 ? 0 : t.size() - dot - 1;
    return typedDecimals >= 2 ? text : d->toPlainString(2);
}

// ---------------------------------------------------------------- line files

namespace {
// The lines of a line file, or nothing with `error` saying why it was refused; nothing with no
// error when there is no such file. `ended`, when given, tells whether the file's last line ended
// with its line end.
std::optional<QStringList> linesOrRefusal(const QString &path, QString &error, bool *ended = nullptr) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    return gbk::readLines(path, common::kMaxLineFileLines, gbk::FileUse::Read, &error, {}, ended);
}

// The fields of a line of a head-and-rows file: the pieces of its text after the marker, split
// at commas.
int fieldsOf(const QString &line) { return int(QStringView(line).mid(1).count(QLatin1Char(','))) + 1; }

// The shape a saved head-and-rows file must reach: the fields of its head line and of each row.
struct RowShape {
    int headFields = 0;
    int rowFields = 0;
    QList<int> headDateFields;
};

// A form's saved file that is there and shorter than its own shape: the words name the file and
// where it falls short.
[[noreturn]] void refuseShort(const QString &path, const QString &where, WriteCause cause = WriteCause::Damaged) {
    const QString name = QFileInfo(path).fileName();
    throw qx::ReadError(path, cause,
                        where.isEmpty() ? QStringLiteral("文件“%1”无法读取！").arg(name)
                                        : QStringLiteral("文件“%1”%2，无法读取！").arg(name, where));
}

// Every line a save writes ends with its line end, and a save writes at least one: a saved file
// that holds none, or whose last line has no end, was cut or damaged after the save.
void refuseCutEnd(const QString &path, bool empty, bool ended) {
    if (empty) refuseShort(path, QString(), WriteCause::Empty);
    if (!ended) refuseShort(path, QStringLiteral("最后一行不完整"));
}

QString fieldsShort(int line, int fields, int needed) {
    return QStringLiteral("第%1行只有%2项，少于应有的%3项").arg(line).arg(fields).arg(needed);
}

// Whether a saved line or field that holds a date holds one as a save writes it: "yyyymmdd", a
// day of the calendar. A window shows no date of another text, and its save would put the
// picker's date in its place unsaid.
bool isDateText(const QString &text) {
    if (text.size() != 8) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return dateOfLine(text).isValid();
}

QString noDate(int line, int field = 0) {
    return field > 0 ? QStringLiteral("第%1行第%2项不是有效的日期").arg(line).arg(field)
                     : QStringLiteral("第%1行不是有效的日期").arg(line);
}

std::optional<RowLines> rowLinesOrRefusal(const QString &path, int maxRows, QString &error,
                                          const std::optional<RowShape> &shape = std::nullopt) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    RowLines out;
    bool headRead = false, overBound = false, ended = false;
    QString shortLine;  // where a saved file first falls short of its shape
    const bool read = gbk::forEachLine(
        path, common::kMaxLineFileLines, gbk::FileUse::Read,
        [&](QString &&text, int number) {
            if (text.trimmed().isEmpty()) return true;
            if (shape && shortLine.isEmpty()) {
                const int needed = headRead ? shape->rowFields : shape->headFields;
                if (const int fields = fieldsOf(text); fields < needed) shortLine = fieldsShort(number, fields, needed);
                else if (!headRead)
                    for (const QStringList fields = text.mid(1).split(QLatin1Char(',')); const int field : shape->headDateFields)
                        if (!isDateText(fields.value(field))) {
                            shortLine = noDate(number, field + 1);
                            break;
                        }
            }
            if (!headRead) {
                headRead = true;
                out.head = std::move(text);
                return true;
            }
            if (int(out.rows.size()) >= maxRows) {
                overBound = true;
                return false;
            }
            text.squeeze();
            out.rows << std::move(text);
            return true;
        },
        &error, {}, &ended);
    // A reader stopped at the bound has read every line before it: the bound is the refusal.
    if (overBound)
        error = QStringLiteral("文件“%1”超过%2行明细，不是正确的文件，无法读取！").arg(QFileInfo(path).fileName()).arg(maxRows);
    if (!read || overBound) return std::nullopt;
    if (shape) {
        // The head line comes first: a file without it, or with a line short of its fields, was cut
        // or damaged after the save.
        refuseCutEnd(path, !headRead, ended);
        if (!shortLine.isEmpty()) refuseShort(path, shortLine);
    }
    return out;
}

// A form's saved file that is there and was refused: the form stops with the refusal's words,
// which name the file and the cause.
[[noreturn]] void stopOnSavedFile(const QString &path, const QString &refusal) {
    throw qx::ReadError(path, qx::WriteCause::None, refusal);
}
}  // namespace

// Only a file that is there and refused leaves words in `error`: those are said, or stop the form.
std::optional<QStringList> readLineFile(const QString &path) {
    QString error;
    std::optional<QStringList> lines = linesOrRefusal(path, error);
    if (!error.isEmpty()) ui::dialogs().warn(error, ui::titleSystemInfo());
    return lines;
}

std::optional<QStringList> readSavedLines(const QString &path, int lines, int dateLines) {
    QString error;
    bool ended = false;
    std::optional<QStringList> read = linesOrRefusal(path, error, &ended);
    if (!error.isEmpty()) stopOnSavedFile(path, error);
    if (!read) return read;
    // Every line a save writes holds its value: a file with fewer lines than its window reads, or
    // one of them empty, was cut or damaged after the save. Lines after those are no part of the
    // return and are not looked at.
    refuseCutEnd(path, read->isEmpty(), ended);
    if (read->size() < lines) refuseShort(path, QStringLiteral("只有%1行，少于应有的%2行").arg(read->size()).arg(lines));
    for (int i = 0; i < lines; ++i)
        if (read->at(i).trimmed().isEmpty()) refuseShort(path, QStringLiteral("第%1行没有数据").arg(i + 1));
    for (int i = 0; i < dateLines; ++i)
        if (!isDateText(read->at(i))) refuseShort(path, noDate(i + 1));
    return read;
}

std::optional<RowLines> readRowLines(const QString &path, int maxRows) {
    QString error;
    std::optional<RowLines> lines = rowLinesOrRefusal(path, maxRows, error);
    if (!error.isEmpty()) ui::dialogs().warn(error, ui::titleSystemInfo());
    return lines;
}

std::optional<RowLines> readSavedRowLines(const QString &path, int maxRows, int headFields, int rowFields,
                                         const QList<int> &headDateFields) {
    QString error;
    std::optional<RowLines> lines = rowLinesOrRefusal(path, maxRows, error, RowShape{headFields, rowFields, headDateFields});
    if (!error.isEmpty()) stopOnSavedFile(path, error);
    return lines;
}

QString someLinesText(const QStringList &lines, int shown) {
    if (lines.size() <= shown) return lines.join(QLatin1Char('\n'));
    return QStringList(lines.mid(0, shown)).join(QLatin1Char('\n')) +
           QStringLiteral("\n……另有%1行").arg(lines.size() - shown);
}

QDate dateOfLine(const QString &line) {
    return QDate(line.mid(0, 4).toInt(), line.mid(4, 2).toInt(), line.mid(6, 2).toInt());
}

QByteArray gbkLines(const QStringList &lines, const char *eol) {
    QByteArray out;
    for (const QString &l : lines) out += gbk::encode(l) + eol;
    return out;
}

QString failedSaveText(const QString &message) { return qx::withCause(message, qx::lastWriteCause()); }

QString typedAmountRefusal(const std::exception &e) { return db::failureText(e, QStringLiteral("无效的数字,请重新输入")); }

void sayTypedAmountRefused(const std::exception &e) { ui::dialogs().warn(typedAmountRefusal(e), ui::titleSystemInfo()); }

bool writeLineFiles(const std::vector<LineFile> &files, QString *error) {
    const auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    qx::setLastWriteCause(qx::WriteCause::None);
    if (!common::DM_DB) return fail(QStringLiteral("no data open"));
    for (const LineFile &f : files) {
        if (QFileInfo(f.path).isDir()) {
            qx::setLastWriteCause(qx::WriteCause::FolderInWay);
            return fail(qx::causeText(qx::WriteCause::FolderInWay));
        }
    }
    try {
        db::Connection &con = common::DM_DB->AC_CON();
        for (const LineFile &f : files) db::removeStrayStaged(con, QFileInfo(f.path).absolutePath());
        db::PendingSave save(con, QStringLiteral("line files"));
        for (const LineFile &f : files)
            if (!save.stage(f.path, f.bytes, error)) return false;
        {
            db::Transaction t(con);
            save.record();
            t.commit();
        }
        db::saveStep(db::kStepCommitted);
        return save.finish(error);
    } catch (const db::Error &e) {
        // caught: the save fails through `fail` with the database's cause in the operator's words
        qx::setLastWriteCause(e.cause());
        return fail(qx::causeText(e.cause()).isEmpty() ? QStringLiteral("数据库异常") : qx::causeText(e.cause()));
    }
}

bool writeFilePair(const QString &firstPath, const QByteArray &first, const QString &secondPath,
                   const QByteArray &second, QString *error) {
    return writeLineFiles({{firstPath, first}, {secondPath, second}}, error);
}

// ---------------------------------------------------------------- layout files

namespace {
// A layout of more rows than this is no layout of a return.
constexpr int kMaxGridRows = 10000;

QString elementText(const pugi::xml_node &n) { return QString::fromUtf8(n.child_value()); }

pugi::xml_node firstElement(const pugi::xml_node &n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}
}  // namespace

GridLayout readGridLayout(const QString &path) {
    const QString words = QStringLiteral("报表格式文件【%1】不能读取！").arg(QFileInfo(path).fileName());
    const auto damaged = [&]() -> GridLayout { throw qx::ReadError(path, qx::WriteCause::Damaged, words); };
    QByteArray bytes = qx::readNeededFile(path, qx::bounds::Layout, words);
    static const QRegularExpression gbkDecl(QStringLiteral("encoding\\s*=\\s*[\"'](gbk|gb2312|gb18030)[\"']"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (gbkDecl.match(QString::fromLatin1(bytes.left(200))).hasMatch()) bytes = gbk::decode(bytes).toUtf8();
    GridLayout layout;
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return damaged();
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node sz = root.first_child(); sz; sz = sz.next_sibling()) {
        if (sz.type() != pugi::node_element || std::strcmp(sz.name(), "SZ") != 0) continue;
        const QString count = QString::fromUtf8(sz.attribute("CountRows").value());
        bool ok = false;
        const int rows = count.trimmed().toInt(&ok);
        if (!ok || rows < 0 || rows > kMaxGridRows) return damaged();
        layout.SumRows = count;
        // A second SZ sets the rows again and restarts the captions; the code lists go on.
        layout.rows = rows;
        layout.captions.clear();
        for (pugi::xml_node child = sz.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const char *name = child.name();
            if (std::strcmp(name, "StartDate") == 0 || std::strcmp(name, "EndDate") == 0) {
                const pugi::xml_node first = firstElement(child);
                if (first && std::strcmp(first.name(), "ColToRow") == 0)
                    (name[0] == 'S' ? layout.QRLine : layout.ZRLine) = elementText(first);
            } else if (std::strcmp(name, "Column") == 0) {
                for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
                    if (c.type() != pugi::node_element) continue;
                    if (std::strcmp(c.name(), "Col") == 0) layout.captions << elementText(c);
                    else if (std::strcmp(c.name(), "ColToRow") == 0) layout.lineCodes << elementText(c);
                    else if (std::strcmp(c.name(), "Calculate") == 0) layout.calculations << elementText(c);
                }
            }
        }
    }
    return layout;
}

// ---------------------------------------------------------------- line codes

const std::vector<LineCodeBlock> &lineCodeAllocation() {
    // Rows 31 to 69 stay free for the income-tax grid returns of the main shell (row 69 carries
    // the small low-profit flag there).
    static const std::vector<LineCodeBlock> blocks{
        {"yyssb", 12, 30},  {"yyssb", 70, 89},  {"zcfzb", 100, 180}, {"syb", 200, 230}, {"grsds", 240, 270},
        {"fcs", 280, 290},  {"ccs", 300, 315},  {"tds", 320, 332},   {"lsfj", 340, 348},
    };
    return blocks;
}

bool lineCodeAllowed(const QString &returnCode, int code) {
    for (const LineCodeBlock &b : lineCodeAllocation())
        if (returnCode == QLatin1String(b.code) && code >= b.first && code <= b.last) return true;
    return false;
}

// ---------------------------------------------------------------- typed input

// ---------------------------------------------------------------- frame

QToolButton *GridFrame::addTool(const QString &name, const QString &caption, const QString &hint) {
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    if (!hint.isEmpty()) b->setToolTip(hint);
    ToolBar1->addWidget(b);
    return b;
}

void GridFrame::addReturnTools(QToolButton *&search, QToolButton *&save, QToolButton *&close) {
    search = addTool(QStringLiteral("btnsearch"), QStringLiteral("查询"));
    save = addTool(QStringLiteral("btnSave"), QStringLiteral("保存"));
    close = addTool(QStringLiteral("btnClose"), QStringLiteral("退出"));
    for (QAction *a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == search) a->setVisible(false);
}

QDateEdit *GridFrame::addPicker(const QString &label, const QString &name) {
    QWidget *row = periodRow->parentWidget();
    auto *l = new QLabel(label, row);
    auto *d = new QDateEdit(row);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    d->setCalendarPopup(true);
    periodRow->insertWidget(periodRow->count() - 1, l);
    periodRow->insertWidget(periodRow->count() - 1, d);
    return d;
}

GridFrame makeGridFrame(QWidget *form, const QString &tabName) {
    GridFrame fr;
    fr.form = form;
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    fr.PageControl = new QTabWidget(form);
    outer->addWidget(fr.PageControl);
    fr.TabSheet = new QWidget(fr.PageControl);
    fr.TabSheet->setObjectName(tabName);
    fr.PageControl->addTab(fr.TabSheet, QString());
    fr.page = new QVBoxLayout(fr.TabSheet);
    fr.ToolBar1 = new QToolBar(fr.TabSheet);
    fr.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    fr.ToolBar1->setFocusPolicy(Qt::StrongFocus);
    fr.ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fr.page->addWidget(fr.ToolBar1);
    auto *period = new QWidget(fr.TabSheet);
    fr.periodRow = new QHBoxLayout(period);
    fr.periodRow->setContentsMargins(4, 2, 4, 2);
    fr.periodRow->addStretch(1);
    fr.page->addWidget(period);
    fr.StatusBar1 = new QStatusBar(form);
    outer->addWidget(fr.StatusBar1);
    QTabWidget *tabs = fr.PageControl;
    QObject::connect(form, &QWidget::windowTitleChanged, tabs,
                     [tabs](const QString &t) { tabs->setTabText(0, QLatin1Char(' ') + t + QLatin1Char(' ')); });
    return fr;
}

QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &headings) {
    auto *g = new QTableWidget(0, int(headings.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headings);
    g->horizontalHeader()->setSectionsMovable(false);
    g->verticalHeader()->setSectionsMovable(false);
    g->setSelectionBehavior(QAbstractItemView::SelectItems);
    return g;
}

QString gridCell(const QTableWidget *grid, int col, int row) {
    const QTableWidgetItem *item = grid->item(row - 1, col - 1);
    return item ? item->text() : QString();
}

void setGridCell(QTableWidget *grid, int col, int row, const QString &text, bool editable) {
    if (row < 1 || row > grid->rowCount() || col < 1 || col > grid->columnCount()) return;
    QTableWidgetItem *item = grid->item(row - 1, col - 1);
    if (!item) {
        item = new QTableWidgetItem;
        if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row - 1, col - 1, item);
    }
    item->setText(text);
}

// ---------------------------------------------------------------- editing

void numberKeyFilter(QChar &key, bool minus) {
    const char16_t c = key.unicode();
    const bool passes = (c >= u'0' && c <= u'9') || (minus && c == u'-') || c == u'.' || c == u'\b' || c == u'\t' ||
                        c == u'\r' || c == u'\n';
    if (!passes) key = QChar();
}

GridEditDelegate::GridEditDelegate(QTableWidget *grid) : QStyledItemDelegate(grid), grid_(grid) {
    grid->setItemDelegate(this);
    grid->installEventFilter(this);
}

QWidget *GridEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const {
    const int col = index.column() + 1, row = index.row() + 1;
    if (!editable || !editable(col, row)) return nullptr;
    QWidget *editor = nullptr;
    const QStringList list = choices ? choices(col, row) : QStringList();
    if (!list.isEmpty()) {
        auto *combo = new QComboBox(parent);
        combo->addItems(list);
        editor = combo;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (editor) {
        current_ = editor;
        currentCol_ = col;
    }
    return editor;
}

void GridEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int i = combo->findText(index.data().toString());
        combo->setCurrentIndex(i < 0 ? 0 : i);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    const QString before = index.data(Qt::EditRole).toString();
    auto *combo = qobject_cast<QComboBox *>(editor);
    const QMetaProperty user = editor->metaObject()->userProperty();
    const QString text = combo ? combo->currentText() : user.isValid() ? user.read(editor).toString() : before;
    // An editor the operator left as it opened: the cell stays as it was (an empty one empty).
    if (text == before) return;
    if (combo)
        model->setData(index, text);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
    ui::operatorTyped(grid_);
    if (!endEdit) return;
    const bool outer = !ending_;
    ending_ = true;
    endEdit(index.column() + 1, index.row() + 1);
    if (outer) ending_ = false;
}

void GridEditDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const {
    if (editor == current_) current_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridEditDelegate::commitOpen() {
    if (const QPointer<QWidget> e = current_) {
        emit commitData(e);
        // The end of the edit may have closed the editor already (a handler that refuses the
        // value moves the selection, which ends the edit through the grid): only an editor still
        // open is closed here, as the grid knows no other.
        if (e && current_ == e && e->isVisible()) emit closeEditor(e, QAbstractItemDelegate::NoHint);
    }
    // A refusal of this edit, or of one the grid ended a moment ago (the focus leaving the editor
    // for the button pressed) and left for its next turn, is said now, before anything else.
    const bool refused = refused_;
    runAfterEdit();
    return !refused;
}

void GridEditDelegate::afterEdit(std::function<void()> action) {
    if (!ending_) {
        action();
        return;
    }
    afterEdit_.push_back(std::move(action));
    if (afterEdit_.size() == 1) QMetaObject::invokeMethod(this, [this] { runAfterEdit(); }, Qt::QueuedConnection);
}

void GridEditDelegate::refuseAfterEdit(std::function<void()> refusal) {
    if (ending_) refused_ = true;
    afterEdit(std::move(refusal));
}

void GridEditDelegate::runAfterEdit() {
    const std::vector<std::function<void()>> actions = std::move(afterEdit_);
    afterEdit_.clear();
    refused_ = false;
    for (const auto &action : actions) action();
}

void refuseGridNumber(QTableWidget *grid, int row) {
    auto *delegate = dynamic_cast<GridEditDelegate *>(grid->itemDelegate());
    const QPointer<QTableWidget> g(grid);
    const auto refuse = [g, row] {
        if (!g) return;
        // Tab or a click may have opened the next cell's editor: nothing is typed in it yet, and
        // marking the row would end that edit too, refusing a cell the operator never touched.
        if (QWidget *open = g->indexWidget(g->currentIndex()))
            emit g->itemDelegate()->closeEditor(open, QAbstractItemDelegate::NoHint);
        if (row >= 1 && row <= g->rowCount()) g->selectRow(row - 1);
        ui::dialogs().warn(QStringLiteral("无效的数字,请重新输入"), ui::titleSystemInfo());
    };
    if (delegate) delegate->refuseAfterEdit(refuse);
    else refuse();
}

bool GridEditDelegate::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && keyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        // Only keys that type a character reach the filter: moving keys, Escape and shortcuts
        // are no characters typed into the cell.
        if (!text.isEmpty() && text.at(0).isPrint() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const int col = watched == grid_ ? grid_->currentColumn() + 1 : currentCol_;
            QChar key = text.at(0);
            keyPress(col, key);
            if (key.isNull()) return true;
        }
    }
    if (watched == grid_) return false;
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace qx::business
