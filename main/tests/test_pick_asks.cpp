// Every window the form catalogue opens whose tree, list or grid picks what it shows: after the
// operator typed, chose or ticked something in the window, another row picked with a click, a key
// or a drag either leaves what he typed where it was, or asks first (the question of the closing step);
// 取消 keeps both the input and the row. The windows are found from the catalogue; the walk takes
// every view of a window that has a second row to pick, and every control beside it that takes
// the operator's input.
#include "catalogue_walk.h"

#include "qx/cellview/TCell.h"
#include "qx/main/FormCatalogue.h"
#include "qx/testing/Picks.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <QTextEdit>
#include <QTreeView>

#include <functional>
#include <iostream>
#include <optional>

using namespace qx::main;
using namespace catalogue_walk;

namespace {

// The rows a view shows, in order: its top rows, and in a tree the rows of its open nodes.
QList<QModelIndex> shownRows(const QAbstractItemView *view) {
    QList<QModelIndex> out;
    const QAbstractItemModel *m = view->model();
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const auto *table = qobject_cast<const QTableView *>(view);
    std::function<void(const QModelIndex &)> add = [&](const QModelIndex &parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            if (table && table->isRowHidden(r)) continue;
            if (tree && tree->isRowHidden(r, parent)) continue;
            // The first column that shows, and holds no widget of its own.
            QModelIndex cell;
            for (int c = 0; c < m->columnCount(parent) && !cell.isValid(); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                if ((table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c)) || view->indexWidget(i))
                    continue;
                cell = i;
            }
            if (cell.isValid()) out << cell;
            if (tree && tree->isExpanded(m->index(r, 0, parent))) add(m->index(r, 0, parent));
        }
    };
    if (m) add(view->rootIndex());
    return out;
}

// The views of `form` the operator may pick a row in: shown, enabled, of the form itself, with a
// second row.
QList<QAbstractItemView *> pickViews(QWidget *form) {
    QList<QAbstractItemView *> out;
    for (QAbstractItemView *v : form->findChildren<QAbstractItemView *>()) {
        if (qobject_cast<QHeaderView *>(v) || qx::ui::formOf(v) != form || !v->isVisibleTo(form) || !v->isEnabled())
            continue;
        if (qobject_cast<QComboBox *>(v->window()->parentWidget())) continue;  // a drop list's own list
        if (shownRows(v).size() >= 2) out << v;
    }
    return out;
}

bool inside(const QWidget *w, const QWidget *around) {
    for (; w; w = w->parentWidget())
        if (w == around) return true;
    return false;
}

// A box of an item of `view` ticked or unticked with the keys: the item made current with a click,
// then Space.
bool tickIn(QWidget *w) {
    auto *view = qobject_cast<QAbstractItemView *>(w);
    if (!view || !view->model() || qobject_cast<QHeaderView *>(view)) return false;
    const QAbstractItemModel *m = view->model();
    for (const QModelIndex &row : shownRows(view))
        for (int c = 0; c < m->columnCount(row.parent()); ++c) {
            const QModelIndex i = m->index(row.row(), c, row.parent());
            if (!(m->flags(i) & Qt::ItemIsUserCheckable) || !(m->flags(i) & Qt::ItemIsEnabled) ||
                !i.data(Qt::CheckStateRole).isValid() || view->visualRect(i).isEmpty())
                continue;
            const QVariant before = i.data(Qt::CheckStateRole);
            view->setFocus();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
            if (i.data(Qt::CheckStateRole) != before) return true;
            if (view->currentIndex() != i) continue;
            QTest::keyClick(view, Qt::Key_Space);
            if (i.data(Qt::CheckStateRole) != before) return true;
        }
    return false;
}

// What `w` holds, to tell whether typed input is still there.
QString heldBy(const QWidget *w) {
    if (auto *line = qobject_cast<const QLineEdit *>(w)) return line->text();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) return spin->text();
    if (auto *text = qobject_cast<const QTextEdit *>(w)) return text->toPlainText();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w)) return plain->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(w)) return combo->currentText();
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) return QString::number(button->isChecked());
    if (auto *cell = dynamic_cast<const qx::cellview::TCell *>(w)) {
        const int sheet = cell->GetCurSheet();
        return cell->GetCellString(cell->GetCurrentCol(), cell->GetCurrentRow(), sheet);
    }
    QStringList out;
    if (auto *view = qobject_cast<const QAbstractItemView *>(w); view && view->model()) {
        const QAbstractItemModel *m = view->model();
        for (const QModelIndex &row : shownRows(view))
            for (int c = 0; c < m->columnCount(row.parent()); ++c) {
                const QModelIndex i = m->index(row.row(), c, row.parent());
                out << i.data().toString() + QLatin1Char('/') + i.data(Qt::CheckStateRole).toString();
            }
    }
    return out.join(QLatin1Char('|'));
}

// The operator's input in `w`: typed, chosen or ticked; an edit of a grid's cell is ended with
// Return, as he leaves the cell.
bool inputInto(QWidget *w) {
    if (typeInto(w)) {
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != w && inside(editor, w))
            QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }
    return chooseIn(w) || tickIn(w);
}

// Drops every window's request to draw itself, for its life: the windows are laid out and take
// keys and clicks as ever, but nothing is painted.
class NoPainting : public QObject {
public:
    NoPainting() { qApp->installEventFilter(this); }
    ~NoPainting() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::UpdateRequest; }
};

class PickAsksTest : public CatalogueWalk {
protected:
    void SetUp() override {
        CatalogueWalk::SetUp();
        // The walk reads what the windows hold, never what they show; drawing each window after
        // each step took most of its time.
        noPainting_.emplace();
        // A second row wherever a window picks what it shows: a second invoice kind with its
        // template and its trade class and item, the values of two dictionary types, two operators
        // to grant rights to.
        execInv(QStringLiteral("insert into CN_HISTORYINVOICENAME (DH_INVOICENO,DH_INVOICENAME) values ('P2222','建筑业发票')"));
        execInv(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE,ZPT_ID,CNI_USEFLAG) values ('P2222','001','1')"));
        defaultTradeAndItem();
        execInv(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE,TT_CODE,IT_CODE,MODEL_TYPE,IFdefault) "
                               "values ('P2222','10','013','0','1')"));
        for (const char *type : {"001", "002"})
            for (int i = 1; i <= 2; ++i)
                execInv(QStringLiteral("insert into ZN_DICT_ENTITY (DICTTYPEID,DICTNAME,SORTNO,IFdefault) values (:T,:N,:S,'0')"),
                        {{QStringLiteral("T"), QLatin1String(type)},
                         {QStringLiteral("N"), QStringLiteral("项目%1-%2").arg(QLatin1String(type)).arg(i)},
                         {QStringLiteral("S"), i}});
        for (const char *id : {"101", "102"})
            execInv(QStringLiteral("insert into U_USER (U_USERID,U_USERNAME,U_PASSWD,U_USERTYPE,U_USERSTATUS,RTP_ID) "
                                   "values (:I,:N,'','1','0',:R)"),
                    {{QStringLiteral("I"), QLatin1String(id)}, {QStringLiteral("N"), QStringLiteral("操作员") + QLatin1String(id)},
                     {QStringLiteral("R"), qybh()}});
    }

    // How another row is picked: by the operator (a click on it, the arrow key from the row next
    // to it, or the button pressed on the current row and held down to it), or by code alone with
    // no key or click (the view's own move, its selection's move, a search for the row's text).
    enum Way { Click, Key, Drag, ByView, BySelection, BySearch };
    static QString nameOf(Way way) {
        switch (way) {
        case Key: return QStringLiteral("a key");
        case Drag: return QStringLiteral("a drag");
        case ByView: return QStringLiteral("the view's move by code");
        case BySelection: return QStringLiteral("the selection's move by code");
        case BySearch: return QStringLiteral("a search by code");
        default: return QStringLiteral("a click");
        }
    }
    static void pick(QAbstractItemView *view, const QModelIndex &target, Way way) {
        switch (way) {
        case ByView: return view->setCurrentIndex(target);
        case BySelection:
            return view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
        case BySearch: {
            // Each search starts afresh, not after the text of the one before: the view joins
            // the texts of searches that follow within the interval, which takes its default
            // for a negative one. With none, the search waits for the clock to pass the
            // millisecond of the one before.
            static QElapsedTimer lastSearch;
            while (lastSearch.isValid() && lastSearch.elapsed() < 1) QCoreApplication::processEvents();
            const int interval = QApplication::keyboardInputInterval();
            QApplication::setKeyboardInputInterval(0);
            view->keyboardSearch(target.data().toString());
            QApplication::setKeyboardInputInterval(interval);
            lastSearch.start();
            return;
        }
        default: break;
        }
        view->setFocus();
        if (way == Drag && view->currentIndex().isValid()) {
            view->scrollTo(view->currentIndex());
            const QPoint from = view->visualRect(view->currentIndex()).center();
            qx::testing::dragInView(view, from, view->visualRect(target).center());
            return;
        }
        if (way == Key && view->currentIndex().isValid()) {
            const QList<QModelIndex> rows = shownRows(view);
            int at = -1;
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].row() == view->currentIndex().row() && rows[i].parent() == view->currentIndex().parent()) at = i;
            const int to = int(rows.indexOf(target));
            if (at >= 0 && (to == at + 1 || to == at - 1)) {
                QTest::keyClick(view, to > at ? Qt::Key_Down : Qt::Key_Up);
                return;
            }
        }
        view->scrollTo(target);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(target).center());
    }

    void visit(QWidget *form) override {
        const QString name = className(form);
        if (visited.contains(name)) return;
        visited << name;
        if (!qx::ui::keepsNoInputWhy(form).isEmpty()) return;
        const QPointer<QWidget> alive(form);
        for (const QPointer<QAbstractItemView> view : pickViews(form)) {
            // The walk by code takes the views whose rows the base guards.
            if (byCode_ && !qx::ui::picksWhatShowsIn(view)) continue;
            if (byCode_) guardedIn << name;
            Way way = ways_.front();
            int nextWay = 0;
            // Each control beside the view that takes input, tried from each row of the view.
            const QList<QModelIndex> rows = shownRows(view);
            for (int first = 0; first < rows.size() && alive && view; ++first) {
                const auto beside = [&] {
                    QList<QPointer<QWidget>> out;
                    for (QWidget *w : controlsOf(form))
                        if (w != view && !inside(w, view) && !inside(view, w)) out << w;
                    return out;
                };
                QList<QPointer<QWidget>> controls = beside();
                // A window that takes input only while a new entry is added (its boxes shown by
                // 增加 or 新增) is walked in that mode.
                const bool takesInput = std::any_of(controls.begin(), controls.end(),
                                                    [](const QPointer<QWidget> &w) { return w && operatorCanChange(w); });
                QAbstractButton *add = takesInput ? nullptr : buttonOf(form, {QStringLiteral("增加"), QStringLiteral("新增")});
                if (add) {
                    QTest::mouseClick(add, Qt::LeftButton);
                    settle();
                    if (!alive || !view) break;
                    controls = beside();
                }
                for (const QPointer<QWidget> &control : controls) {
                    if (!alive || !view || !control) break;
                    // The row to start from, with nothing typed.
                    qx::ui::unsavedInputOf(form).saved();
                    const QList<QModelIndex> now = shownRows(view);
                    if (first >= now.size()) break;
                    pick(view, now[first], Click);
                    settle();
                    if (add && alive && control && !control->isVisible()) {
                        QTest::mouseClick(add, Qt::LeftButton);
                        settle();
                    }
                    if (!alive || !view || !control || !control->isVisible() || !control->isEnabled()) continue;
                    if (!inputInto(control)) continue;
                    settle();
                    if (!alive || !view || !control) break;
                    if (!qx::ui::unsavedInputOf(form).pending()) continue;  // no input of the window's
                    const QString held = heldBy(control);
                    const QModelIndex from = view->currentIndex();
                    const QList<QModelIndex> then = shownRows(view);
                    const int at = int(then.indexOf(now[first]));
                    const QModelIndex to = at + 1 < then.size() ? then[at + 1] : then[at - 1];
                    dialogs.clear();
                    dialogs.queueButton(qx::ui::Cancel);
                    pick(view, to, way);
                    settle();
                    const QString what = name + QStringLiteral(": ") + placeOf(control, form) + QStringLiteral(", then ") +
                                         nameOf(way) + QStringLiteral(" to another row of ") + placeOf(view, form);
                    nextWay = (nextWay + 1) % int(ways_.size());
                    way = ways_[nextWay];
                    ++tried;
                    const bool kept = alive && control && heldBy(control) == held;
                    if (!asked(dialogs.messages())) {
                        EXPECT_FALSE(byCode_) << what.toStdString() << ": a guarded row moved without a question";
                        EXPECT_TRUE(kept) << what.toStdString() << ": the input went without a question (said: "
                                          << dialogs.messages().join(QStringLiteral(" | ")).toStdString() << ")";
                        continue;
                    }
                    askedIn << name;
                    EXPECT_TRUE(kept) << what.toStdString() << ": 取消 did not keep the input";
                    if (view) {
                        EXPECT_EQ(view->currentIndex().row(), from.row()) << what.toStdString() << ": 取消 did not keep the row";
                    }
                }
            }
        }
        if (alive) qx::ui::unsavedInputOf(form).saved();
    }

    void TearDown() override {
        noPainting_.reset();
        CatalogueWalk::TearDown();
    }

    std::optional<NoPainting> noPainting_;
    QSet<QString> visited, askedIn, guardedIn;
    int tried = 0;
    QList<Way> ways_{Click, Key, Drag};
    bool byCode_ = false;  // only the guarded views, their rows moved by code
};

// The same walk with the row moved by code alone: every view the base guards asks first.
class PickByCodeAsksTest : public PickAsksTest {
protected:
    PickByCodeAsksTest() {
        ways_ = {ByView, BySelection, BySearch};
        byCode_ = true;
    }
};

TEST_F(PickAsksTest, EveryWindowOfTheCatalogueAsksBeforeAnotherRowReplacesTypedInput) {
    for (const QString &name : formCatalogue().names()) {
        SCOPED_TRACE(name.toStdString());
        openAndVisit(name);
    }
    // The windows whose pick replaces what they show were among those that asked.
    for (const char *form : {"Tfm_DICTIONARY", "TFrm_SetUsedCell", "TFrm_SetUsedWrite", "TFrm_InvMana_QXGL", "TFrm_InvMana_CZYWH"})
        EXPECT_TRUE(askedIn.contains(QLatin1String(form))) << form << " was not walked to a question";
    EXPECT_GT(tried, 4);
    std::cout << "picked another row after input " << tried << " times; asked in "
              << QStringList(askedIn.values()).join(QStringLiteral(", ")).toStdString() << std::endl;
}


TEST_F(PickByCodeAsksTest, EveryGuardedRowOfTheCatalogueAsksWhenCodeAloneMovesIt) {
    for (const QString &name : formCatalogue().names()) {
        SCOPED_TRACE(name.toStdString());
        openAndVisit(name);
    }
    // Every window with a guarded view asked, among them the dictionary, both default settings
    // and the rights.
    for (const QString &form : guardedIn) EXPECT_TRUE(askedIn.contains(form)) << form.toStdString() << " never asked";
    for (const char *form : {"Tfm_DICTIONARY", "TFrm_SetUsedCell", "TFrm_SetUsedWrite", "TFrm_InvMana_QXGL"})
        EXPECT_TRUE(guardedIn.contains(QLatin1String(form))) << form << " has no guarded view";
    std::cout << "moved a guarded row by code after input " << tried << " times in "
              << QStringList(guardedIn.values()).join(QStringLiteral(", ")).toStdString() << std::endl;
}

}  // namespace
