// Cut, copy and paste between the kinds of text boxes the program has, whatever the clipboard
// holds, across windows that close in between.
#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/TextBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qx::ui;

namespace {

// A window of the program with one box of each kind.
struct Boxes {
    Boxes() {
        installInputWatch();
        auto *layout = new QVBoxLayout(form.get());
        line = new QLineEdit(form.get());
        rich = new QTextEdit(form.get());  // a QTextEdit as made, accepting rich text
        plain = new QPlainTextEdit(form.get());
        spin = new QSpinBox(form.get());
        spin->setRange(0, 100000);
        money = new QDoubleSpinBox(form.get());
        money->setRange(0, 100000);
        money->setDecimals(0);
        combo = new QComboBox(form.get());
        combo->setEditable(true);
        for (QWidget *w : {static_cast<QWidget *>(line), static_cast<QWidget *>(rich), static_cast<QWidget *>(plain),
                           static_cast<QWidget *>(spin), static_cast<QWidget *>(money), static_cast<QWidget *>(combo)})
            layout->addWidget(w);
        form->show();
        // The keys go to the active window: on a display without a window manager it is made so.
        form->activateWindow();
        EXPECT_TRUE(qx::testing::waitUntilActive(form.get()));
    }
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QLineEdit *line;
    QTextEdit *rich;
    QPlainTextEdit *plain;
    QSpinBox *spin;
    QDoubleSpinBox *money;
    QComboBox *combo;

    struct Kind {
        const char *name;
        QWidget *focus;                  // where the keys go
        std::function<QString()> text;   // what the box shows
        bool textBox;                    // a box whose paste counts as input only when text went in
    };
    std::vector<Kind> kinds() const {
        return {{"line", line, [this] { return line->text(); }, true},
                {"text edit", rich, [this] { return rich->toPlainText(); }, true},
                {"plain text edit", plain, [this] { return plain->toPlainText(); }, true},
                {"spin box", spin, [this] { return spin->text(); }, false},
                {"double spin box", money, [this] { return money->text(); }, false},
                {"editable combo", combo, [this] { return combo->currentText(); }, true}};
    }
    void clear() {
        line->clear();
        rich->clear();
        plain->clear();
        spin->findChild<QLineEdit *>()->clear();
        money->findChild<QLineEdit *>()->clear();
        combo->setEditText(QString());
        unsavedInputOf(form.get()).saved();
    }
};

// Presses `key` in `w` with the focus there, as the operator does.
void press(QWidget *w, int key, Qt::KeyboardModifiers mods) {
    w->window()->activateWindow();
    EXPECT_TRUE(qx::testing::waitUntilActive(w->window()));
    w->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key(key), mods);
}

// Restores the clipboard's content after the test.
struct ClipboardBack {
    ~ClipboardBack() { QApplication::clipboard()->clear(); }
};

}  // namespace

TEST(TextBoxes, PasteTakesTheClipboardsPlainTextOrNothingInEveryKindOfBox) {
    ClipboardBack back;
    Boxes boxes;
    struct State {
        const char *name;
        std::function<void()> set;
        QString pasted;  // what a box shows after the paste
    };
    const State states[] = {
        {"nothing copied", [] { QApplication::clipboard()->clear(); }, QString()},
        // What an X display offers when nobody owns the clipboard: data without a single format.
        {"data without a format", [] { QApplication::clipboard()->setMimeData(new QMimeData); }, QString()},
        {"a picture only", [] {
             auto *data = new QMimeData;
             QImage picture(8, 8, QImage::Format_RGB32);
             picture.fill(Qt::red);
             data->setImageData(picture);
             QApplication::clipboard()->setMimeData(data);
         }, QString()},
        {"plain text", [] { QApplication::clipboard()->setText(QStringLiteral("4217")); }, QStringLiteral("4217")},
        {"rich text with a picture", [] {
             auto *data = new QMimeData;
             data->setHtml(QStringLiteral("<b>42</b><img src=\"data:image/png;base64,iVBORw0KGgo=\"><i>17</i>"));
             data->setText(QStringLiteral("4217"));
             QApplication::clipboard()->setMimeData(data);
         }, QStringLiteral("4217")},
    };
    const std::pair<const char *, std::pair<int, Qt::KeyboardModifiers>> keys[] = {
        {"Ctrl+V", {Qt::Key_V, Qt::ControlModifier}}, {"Shift+Insert", {Qt::Key_Insert, Qt::ShiftModifier}}};
    for (const State &s : states) {
        for (const auto &[keyName, key] : keys) {
            for (const Boxes::Kind &k : boxes.kinds()) {
                SCOPED_TRACE(std::string(s.name) + ", " + keyName + ", " + k.name);
                boxes.clear();
                s.set();
                press(k.focus, key.first, key.second);
                EXPECT_EQ(k.text(), s.pasted);
                // What went in is the operator's input; nothing pasted into a text box is none.
                if (!s.pasted.isEmpty() || k.textBox) {
                    EXPECT_EQ(unsavedInputOf(boxes.form.get()).pending(), !s.pasted.isEmpty());
                }
            }
        }
    }
    // Rich text arrives as plain text: no bold, no italics, no picture in the text edit.
    boxes.clear();
    states[4].set();
    press(boxes.rich, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(boxes.rich->toHtml().contains(QStringLiteral("<img")));
    for (QTextBlock::iterator it = boxes.rich->document()->begin().begin(); !it.atEnd(); ++it) {
        EXPECT_FALSE(it.fragment().charFormat().font().bold());
        EXPECT_FALSE(it.fragment().charFormat().font().italic());
    }
}

TEST(TextBoxes, CutAndCopiedTextPastesAfterItsWindowHasClosed) {
    ClipboardBack back;
    Boxes target;
    struct Source {
        const char *name;
        std::function<QString(Boxes &)> take;   // fills a box of the source window, cuts or copies it, answers what is left
        QString taken;
        QString leftInSource;
    };
    const Source sources[] = {
        {"copy from a text edit holding rich text", [](Boxes &b) {
             b.rich->setHtml(QStringLiteral("<p><b>88</b><i>64</i></p>"));
             press(b.rich, Qt::Key_A, Qt::ControlModifier);
             press(b.rich, Qt::Key_C, Qt::ControlModifier);
             return b.rich->toPlainText();
         }, QStringLiteral("8864"), QStringLiteral("8864")},
        {"cut from a line", [](Boxes &b) {
             b.line->setText(QStringLiteral("5150"));
             press(b.line, Qt::Key_A, Qt::ControlModifier);
             press(b.line, Qt::Key_X, Qt::ControlModifier);
             return b.line->text();
         }, QStringLiteral("5150"), QString()},
        {"cut from a plain text edit", [](Boxes &b) {
             b.plain->setPlainText(QStringLiteral("731"));
             press(b.plain, Qt::Key_A, Qt::ControlModifier);
             press(b.plain, Qt::Key_X, Qt::ControlModifier);
             return b.plain->toPlainText();
         }, QStringLiteral("731"), QString()},
        {"copy from a spin box", [](Boxes &b) {
             b.spin->setValue(2024);
             press(b.spin, Qt::Key_A, Qt::ControlModifier);
             press(b.spin, Qt::Key_C, Qt::ControlModifier);
             return b.spin->text();
         }, QStringLiteral("2024"), QStringLiteral("2024")},
    };
    for (const Source &s : sources) {
        SCOPED_TRACE(s.name);
        QApplication::clipboard()->clear();
        {
            Boxes source;
            EXPECT_EQ(s.take(source), s.leftInSource);
        }  // the source window closes and goes
        QApplication::processEvents();
        for (const Boxes::Kind &k : target.kinds()) {
            SCOPED_TRACE(k.name);
            target.clear();
            press(k.focus, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(k.text(), s.taken);
        }
    }
}

TEST(TextBoxes, TheMenusPasteTakesPlainTextAndIsOfferedOnlyWithText) {
    ClipboardBack back;
    Boxes boxes;
    // Opens the box's menu with the right button and answers it: whether 粘贴 was offered, after
    // choosing it when it was.
    const auto menuPaste = [](QAbstractScrollArea *box) {
        auto offered = std::make_shared<bool>(false);
        QTimer::singleShot(0, box, [offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) return;
            if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste")); paste && paste->isEnabled()) {
                *offered = true;
                paste->trigger();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box->viewport(), &event);
        return *offered;
    };
    for (QAbstractScrollArea *box : {static_cast<QAbstractScrollArea *>(boxes.rich), static_cast<QAbstractScrollArea *>(boxes.plain)}) {
        SCOPED_TRACE(box->metaObject()->className());
        const auto text = [box] {
            if (auto *t = qobject_cast<QTextEdit *>(box)) return t->toPlainText();
            return static_cast<QPlainTextEdit *>(box)->toPlainText();
        };
        boxes.clear();
        QApplication::clipboard()->setMimeData(new QMimeData);
        EXPECT_FALSE(menuPaste(box));
        EXPECT_EQ(text(), QString());
        EXPECT_FALSE(unsavedInputOf(boxes.form.get()).pending());

        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<b>60</b>"));
        data->setText(QStringLiteral("60"));
        QApplication::clipboard()->setMimeData(data);
        EXPECT_TRUE(menuPaste(box));
        EXPECT_EQ(text(), QStringLiteral("60"));
        EXPECT_TRUE(unsavedInputOf(boxes.form.get()).pending());
    }
}

TEST(TextBoxes, ReadOnlyBoxesTakeNoPaste) {
    ClipboardBack back;
    Boxes boxes;
    boxes.rich->setReadOnly(true);
    boxes.plain->setReadOnly(true);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    for (QWidget *box : {static_cast<QWidget *>(boxes.rich), static_cast<QWidget *>(boxes.plain)}) {
        press(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_FALSE(pastePlainText(box));
    }
    EXPECT_EQ(boxes.rich->toPlainText(), QString());
    EXPECT_EQ(boxes.plain->toPlainText(), QString());
    EXPECT_FALSE(unsavedInputOf(boxes.form.get()).pending());
}

// Outside a paste too, the text edit takes no rich text: what is dropped on it arrives as its plain
// text, without fonts or pictures, and is the operator's input.
TEST(TextBoxes, RichTextDroppedOnATextEditArrivesAsPlainText) {
    Boxes boxes;
    boxes.clear();
    QMimeData data;
    data.setHtml(QStringLiteral("<b>42</b><img src=\"data:image/png;base64,iVBORw0KGgo=\"><i>17</i>"));
    data.setText(QStringLiteral("4217"));
    QWidget *target = boxes.rich->viewport();
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.rich->toPlainText(), QStringLiteral("4217"));
    EXPECT_FALSE(boxes.rich->toHtml().contains(QStringLiteral("<img")));
    for (QTextBlock::iterator it = boxes.rich->document()->begin().begin(); !it.atEnd(); ++it) {
        EXPECT_FALSE(it.fragment().charFormat().font().bold());
        EXPECT_FALSE(it.fragment().charFormat().font().italic());
    }
    EXPECT_TRUE(unsavedInputOf(boxes.form.get()).pending());
}
