#include "qx/business/Prent.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/common/LineFiles.h"
#include "qx/common/Trans.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qx::business {

TFrm_Prent *Frm_Prent = nullptr;

namespace {

// A layout larger than this is no layout of a return.
constexpr int kMaxGridRows = 10000;

QString elementText(const pugi::xml_node &n) { return QString::fromUtf8(n.child_value()); }

pugi::xml_node firstElement(const pugi::xml_node &n) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

bool readNumber(const QString &text, double *out) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return false;
    if (out) *out = v;
    return true;
}

QDate dateOfLine(const QString &line) {
    return QDate(line.mid(0, 4).toInt(), line.mid(4, 2).toInt(), line.mid(6, 2).toInt());
}

}  // namespace

// The editor of the grid: only the editable columns open one; its keys pass the form's filter,
// and the end of an edit reaches the form.
class GridAmountDelegate : public QStyledItemDelegate {
public:
    GridAmountDelegate(TFrm_Prent *form) : QStyledItemDelegate(form->tgBB), form_(form) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (!form_->EditableColumns.count(index.column() + 1)) return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            editor->installEventFilter(form_);
            current_ = editor;
        }
        return editor;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
        if (editor == current_) current_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        QStyledItemDelegate::setModelData(editor, model, index);
        bool cancel = false;
        form_->tgBBEndCellEdit(index.column() + 1, index.row() + 1, cancel);
    }
    void commitOpen() {
        if (QWidget *e = current_) {
            emit commitData(e);
            emit closeEditor(e, QAbstractItemDelegate::NoHint);
        }
    }

private:
    TFrm_Prent *form_;
    mutable QWidget *current_ = nullptr;
};

TFrm_Prent::TFrm_Prent(QWidget *owner, common::TTrans *trans)
    : QWidget(owner), Trans(trans), BB(std::make_unique<common::TBB>()) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    outer->addWidget(PageControl);
    TabSheet2 = new QWidget(PageControl);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl->addTab(TabSheet2, QString());
    auto *page = new QVBoxLayout(TabSheet2);

    ToolBar1 = new QToolBar(TabSheet2);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFocusPolicy(Qt::StrongFocus);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto tool = [this](const QString &name, const QString &caption) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        ToolBar1->addWidget(b);
        return b;
    };
    btnsearch = tool(QStringLiteral("btnsearch"), QStringLiteral("查询"));
    btnSave = tool(QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnClose = tool(QStringLiteral("btnClose"), QStringLiteral("退出"));
    // The search button is never shown; its action stays for the subclasses.
    for (QAction *a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == btnsearch) a->setVisible(false);
    page->addWidget(ToolBar1);

    auto *period = new QWidget(TabSheet2);
    auto *pl = new QHBoxLayout(period);
    pl->setContentsMargins(4, 2, 4, 2);
    auto picker = [period](const QString &name) {
        auto *d = new QDateEdit(period);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        d->setCalendarPopup(true);
        return d;
    };
    Label1 = new QLabel(QStringLiteral("申报所属期起日："), period);
    dtqr = picker(QStringLiteral("dtqr"));
    Label2 = new QLabel(QStringLiteral("申报所属期止日："), period);
    dtZR = picker(QStringLiteral("dtZR"));
    Label3 = new QLabel(QStringLiteral("申报日期："), period);
    dtsbrq = picker(QStringLiteral("dtsbrq"));
    Label3->hide();
    dtsbrq->hide();
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(dtqr), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(dtZR), static_cast<QWidget *>(Label3), static_cast<QWidget *>(dtsbrq)})
        pl->addWidget(w);
    pl->addStretch(1);
    page->addWidget(period);

    GroupBox1 = new QGroupBox(QStringLiteral("申报信息"), TabSheet2);
    auto *gl = new QVBoxLayout(GroupBox1);
    tgBB = new QTableWidget(0, 3, GroupBox1);
    tgBB->setObjectName(QStringLiteral("tgBB"));
    tgBB->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("累计数")});
    tgBB->horizontalHeader()->setSectionsMovable(false);
    tgBB->verticalHeader()->setSectionsMovable(false);
    tgBB->setColumnWidth(0, 420);
    tgBB->setColumnWidth(1, 60);
    tgBB->setColumnWidth(2, 160);
    tgBB->setSelectionBehavior(QAbstractItemView::SelectItems);
    delegate_ = new GridAmountDelegate(this);
    tgBB->setItemDelegate(delegate_);
    tgBB->installEventFilter(this);
    gl->addWidget(tgBB);
    page->addWidget(GroupBox1, 1);

    StatusBar1 = new QStatusBar(this);
    outer->addWidget(StatusBar1);

    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnsearch, &QToolButton::clicked, this, [this] { btnsearchClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString &t) { PageControl->setTabText(0, t); });
}

TFrm_Prent::~TFrm_Prent() {
    if (Frm_Prent == this) Frm_Prent = nullptr;
}

// ---------------------------------------------------------------- helpers

QString TFrm_Prent::layoutFileName(const QString &enterpriseType, const QString &code) {
    if (enterpriseType == QLatin1String("1")) return QStringLiteral("trans") + code + QStringLiteral(".xml");
    if (enterpriseType == QLatin1String("2")) return QStringLiteral("transyq") + code + QStringLiteral(".xml");
    if (enterpriseType == QLatin1String("3")) return QStringLiteral("transwz") + code + QStringLiteral(".xml");
    return {};
}

std::optional<QString> TFrm_Prent::gridFilePath(const QString &name) const {
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    if (!isValidTaxpayerId(qybh) || !isSafeFileName(name)) return std::nullopt;
    return safeJoin(programFolder(), QStringLiteral("OutFile/") + qybh + QLatin1Char('/') + name);
}

QDate TFrm_Prent::declarationMonth(const QString &gsSbrq) {
    bool oy = false, om = false;
    const int year = gsSbrq.left(4).toInt(&oy);
    const int month = gsSbrq.mid(4, 2).toInt(&om);
    if (!oy || !om) return {};
    return QDate(year, month, 1);
}

QString TFrm_Prent::cellText(int col, int row) const {
    const QTableWidgetItem *item = tgBB->item(row - 1, col - 1);
    return item ? item->text() : QString();
}

void TFrm_Prent::setCellText(int col, int row, const QString &text) {
    if (row < 1 || row > tgBB->rowCount() || col < 1 || col > tgBB->columnCount()) return;
    QTableWidgetItem *item = tgBB->item(row - 1, col - 1);
    if (!item) {
        item = new QTableWidgetItem;
        if (!EditableColumns.count(col)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        tgBB->setItem(row - 1, col - 1, item);
    }
    item->setText(text);
}

int TFrm_Prent::rowCount() const { return tgBB->rowCount(); }

void TFrm_Prent::emptyGrid() { tgBB->clearContents(); }

void TFrm_Prent::commitGridEdit() { delegate_->commitOpen(); }

// ---------------------------------------------------------------- activation and layout

void TFrm_Prent::FormActivate() {
    CalculateList.clear();
    LineCodeList.clear();
    BB = std::make_unique<common::TBB>();
    emptyGrid();
    dtsbrq->setDateTime(QDateTime::currentDateTime());
    const QDate month = declarationMonth(common::GsSBRQ);
    if (month.isValid()) {
        dtqr->setDate(month);
        dtZR->setDate(common::TTrans::GetLastDay(month));
    }
}

void TFrm_Prent::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && sub->mdiArea() && !mdiHooked_) {
        mdiHooked_ = true;
        connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow *w) {
            if (w == sub) FormActivate();
        });
        if (sub->mdiArea()->activeSubWindow() == sub) FormActivate();
        shownOnce_ = true;
        return;
    }
    if (!shownOnce_) {
        shownOnce_ = true;
        FormActivate();
    }
}

bool TFrm_Prent::GetXMLControl(const QString &fileName) {
    CalculateList.clear();
    LineCodeList.clear();
    if (fileName.isEmpty()) {
        common::TTrans::pSetLog(QStringLiteral("xml文件路径不能为空"));
        return false;
    }
    QFile f(fileName);
    if (!QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        common::TTrans::pSetLog(QStringLiteral("xml文件路径不正确"));
        return false;
    }
    QByteArray bytes = f.readAll();
    static const QRegularExpression gbkDecl(QStringLiteral("encoding\\s*=\\s*[\"'](gbk|gb2312|gb18030)[\"']"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (gbkDecl.match(QString::fromLatin1(bytes.left(200))).hasMatch()) bytes = gbk::decode(bytes).toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8)) return false;
    const pugi::xml_node root = doc.document_element();
    int r = 1;
    for (pugi::xml_node sz = root.first_child(); sz; sz = sz.next_sibling()) {
        if (sz.type() != pugi::node_element || std::strcmp(sz.name(), "SZ") != 0) continue;
        const QString count = QString::fromUtf8(sz.attribute("CountRows").value());
        if (count.trimmed().isEmpty()) return false;
        BB->SetSumRows(count);
        bool ok = false;
        const int rows = count.trimmed().toInt(&ok);
        if (!ok || rows < 0 || rows > kMaxGridRows) return false;
        tgBB->setRowCount(rows);
        r = 1;
        for (pugi::xml_node child = sz.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const char *name = child.name();
            if (std::strcmp(name, "StartDate") == 0 || std::strcmp(name, "EndDate") == 0) {
                const pugi::xml_node first = firstElement(child);
                if (first && std::strcmp(first.name(), "ColToRow") == 0) {
                    if (name[0] == 'S') BB->SetQRLine(elementText(first));
                    else BB->SetZRLine(elementText(first));
                }
            } else if (std::strcmp(name, "Column") == 0) {
                for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
                    if (c.type() != pugi::node_element) continue;
                    if (std::strcmp(c.name(), "Col") == 0) {
                        setCellText(1, r, elementText(c));
                        setCellText(2, r, QString::number(r));
                        ++r;
                    } else if (std::strcmp(c.name(), "ColToRow") == 0) {
                        LineCodeList << elementText(c);
                    } else if (std::strcmp(c.name(), "Calculate") == 0) {
                        CalculateList << elementText(c);
                    }
                }
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- line files

bool TFrm_Prent::LoadData(const QString &fileName) {
    QFile f(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !f.open(QIODevice::ReadOnly)) return false;
    QStringList lines = gbk::decode(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // The period lines come first, one for each period line code the layout has, in the order
    // the save writes them.
    int next = 0;
    if (!BB->GetQRLine().trimmed().isEmpty()) {
        const QDate d = dateOfLine(lines.value(next++));
        if (d.isValid()) dtqr->setDate(d);
    }
    if (!BB->GetZRLine().trimmed().isEmpty()) {
        const QDate d = dateOfLine(lines.value(next++));
        if (d.isValid()) dtZR->setDate(d);
    }
    for (int i = next, row = 1; i < lines.size() && row <= tgBB->rowCount(); ++i, ++row) setCellText(3, row, lines[i]);
    return true;
}

bool TFrm_Prent::SaveData(const QString &valueFile, const QString &codeFile) {
    if (tgBB->rowCount() == 0) return false;
    if (!ui::dialogs().askYesNo(QStringLiteral("请确认您申报的所属期限是否正确?"), ui::titleSystemInfo())) return false;
    QStringList values, codes;
    if (!BB->GetQRLine().trimmed().isEmpty()) {
        values << dtqr->date().toString(QStringLiteral("yyyyMMdd"));
        codes << BB->GetQRLine();
    }
    if (!BB->GetZRLine().trimmed().isEmpty()) {
        values << dtZR->date().toString(QStringLiteral("yyyyMMdd"));
        codes << BB->GetZRLine();
    }
    for (int row = 1; row <= tgBB->rowCount(); ++row) {
        const QString amount = cellText(3, row);
        values << (amount.trimmed().isEmpty() ? QStringLiteral("0") : amount);
        codes << LineCodeList.value(row - 1);
    }
    auto bytesOf = [](const QStringList &lines) {
        QByteArray out;
        for (const QString &l : lines) out += gbk::encode(l) + "\r\n";
        return out;
    };
    QString error;
    if (!writeFileAtomic(valueFile, bytesOf(values), &error) || !writeFileAtomic(codeFile, bytesOf(codes), &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

// ---------------------------------------------------------------- handlers

void TFrm_Prent::btnSaveClick() {
    commitGridEdit();
    ToolBar1->setFocus();
}

void TFrm_Prent::btnsearchClick() {
    commitGridEdit();
    ToolBar1->setFocus();
    emptyGrid();
}

void TFrm_Prent::btnCloseClick() { close(); }

void TFrm_Prent::closeEvent(QCloseEvent *event) {
    CalculateList.clear();
    LineCodeList.clear();
    BB = std::make_unique<common::TBB>();
    emptyGrid();
    tgBB->setRowCount(0);
    event->accept();
}

void TFrm_Prent::tgBBKeyPress(QChar &key) {
    const char16_t c = key.unicode();
    const bool passes = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'\b' || c == u'\t' || c == u'\r' ||
                        c == u'\n';
    if (!passes) key = QChar();
}

bool TFrm_Prent::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        // Only keys that type a character reach the filter: moving keys, Escape and shortcuts
        // are no characters typed into the cell.
        if (!text.isEmpty() && text.at(0).isPrint() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QChar key = text.at(0);
            tgBBKeyPress(key);
            if (key.isNull()) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrm_Prent::tgBBEndCellEdit(int dataCol, int dataRow, bool &) {
    if (readNumber(cellText(dataCol, dataRow), nullptr)) return;
    tgBB->selectRow(dataRow - 1);
    ui::dialogs().warn(QStringLiteral("无效的数字,请重新输入"), ui::titleSystemInfo());
    setCellText(dataCol, dataRow, QStringLiteral("0"));
}

double TFrm_Prent::GetCellDoubleData(int dataCol, int dataRow) const {
    const QString text = cellText(dataCol, dataRow).trimmed();
    if (text.isEmpty() || text == QLatin1String(".")) return 0;
    double v = 0;
    if (!readNumber(text, &v)) throw common::ConvertError(QStringLiteral("'%1' is not a valid number").arg(text));
    return v;
}

}  // namespace qx::business
