// The operator's desk with several windows open, driven by real keys and clicks: the exit asks
// once per form holding typed input, with that form in front, windows of their own included;
// Ctrl+Tab goes round every window of the area, a panel's picture brings back the form left in
// it, and a form's window of its own follows its form.
#include "test_nav_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/main/DeclNav.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/SysManaNav.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#ifndef QX_SECOND_LIBRARY
#include "qx/invoice/InvoiceManual.h"
#endif

#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace qx::main;

namespace {

const QString kExitQuestion = QStringLiteral("您确认退出系统吗？");
const QString kDropQuestion = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");
const QString kBackupQuestion = QStringLiteral("您确定要备份？");

// A form with a payer-name box; what is typed there is unsaved input the base asks about on
// closing.
class PayerForm : public QWidget {
public:
    explicit PayerForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {}) : QWidget(parent, flags) {
        setAttribute(Qt::WA_DeleteOnClose);
        payer = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(payer);
    }
    QLineEdit *payer;
    qx::ui::UnsavedInput &input() { return qx::ui::unsavedInputOf(this); }
};

// The scripted answers, noting for each question the window the operator looks at: the active
// window of the program and, when that is the main window, the form of the area's active window.
class WatchedDialogs : public qx::ui::ScriptedDialogs {
public:
    explicit WatchedDialogs(TFrm_MainFrm &frm) : frm_(frm) {}
    int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int def) override {
        QWidget *front = QApplication::activeWindow();
        if (front == &frm_ && frm_.mdiArea->activeSubWindow()) front = frm_.mdiArea->activeSubWindow()->widget();
        inFront.push_back(front);
        return ScriptedDialogs::message(text, title, icon, buttons, def);
    }
    std::vector<QPointer<QWidget>> inFront;

private:
    TFrm_MainFrm &frm_;
};

class WindowReach : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        mainFrm->activateWindow();
        QApplication::setActiveWindow(mainFrm.get());
        // An open declaration batch: the declaration picture opens its panel at once.
        addBatch(QStringLiteral("000000000000001"), QStringLiteral("2012-5"));
    }
    QMdiSubWindow *active() const { return mainFrm->mdiArea->activeSubWindow(); }
    QWidget *activeForm() const { return active() ? active()->widget() : nullptr; }
    // The focus's window gets the keys, as the keyboard's do.
    static QWidget *keyTarget() {
        QWidget *w = QApplication::focusWidget();
        return w ? w : QApplication::activeWindow();
    }
    // Ctrl held, Tab (or Shift+Tab) pressed, Ctrl let go.
    static void ctrlTab(bool back = false) {
        QTest::keyPress(keyTarget(), Qt::Key_Control);
        QTest::keyClick(keyTarget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        QTest::keyRelease(keyTarget(), Qt::Key_Control, Qt::ControlModifier);
        settle();
    }
    // The system-management panel with a form of its own holding a typed payer name.
    PayerForm *panelWithTypedForm() {
        QTest::mouseClick(mainFrm->Image8, Qt::LeftButton);
        auto *panel = last<TFrm_SysManaNav>();
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        auto *form = new PayerForm;
        panel->showForm(form, true);
        settle();
        form->payer->setFocus();
        QTest::keyClicks(form->payer, QStringLiteral("Zelbar"));
        return form;
    }
    void exitByPicture() {
        QTest::mouseClick(mainFrm->Image9, Qt::LeftButton);
        settle();
    }
};

// With the panel that opened a form in front of it and another panel opened after, the exit asks
// about the form's typed payer name once, with the form in front; 否 keeps form and program.
TEST_F(WindowReach, TheExitAsksOncePerFormWithThatFormInFront) {
    QPointer<PayerForm> form = panelWithTypedForm();
    ASSERT_TRUE(form);
    ctrlTab();  // back to the panel, in front of the form
    ASSERT_TRUE(qobject_cast<TFrm_SysManaNav *>(activeForm()));
    QTest::mouseClick(mainFrm->Image2, Qt::LeftButton);
    ASSERT_TRUE(qobject_cast<TFrm_Nav *>(activeForm()));

    {
        WatchedDialogs watched(*mainFrm);
        watched.queueButton(qx::ui::Yes);  // leave
        watched.queueButton(qx::ui::No);   // but keep the typed name
        exitByPicture();
        EXPECT_EQ(watched.messages(), (QStringList{kExitQuestion, kDropQuestion}));
        ASSERT_EQ(watched.inFront.size(), 2u);
        EXPECT_EQ(watched.inFront[1].data(), form.data());
        ASSERT_TRUE(form);
        EXPECT_EQ(form->payer->text(), QStringLiteral("Zelbar"));
        EXPECT_TRUE(mainFrm->isVisible());
        EXPECT_FALSE(terminationRequested());
    }
    {
        WatchedDialogs watched(*mainFrm);
        watched.queueButton(qx::ui::Yes);  // leave
        watched.queueButton(qx::ui::Yes);  // drop the name
        watched.queueButton(qx::ui::No);   // no backup
        exitByPicture();
        EXPECT_EQ(watched.messages(), (QStringList{kExitQuestion, kDropQuestion, kBackupQuestion}));
        EXPECT_TRUE(terminationRequested());
        EXPECT_TRUE(form.isNull());
        EXPECT_TRUE(windows().isEmpty());
    }
}

// A form that takes another one with it when it closes (as a filing page its browser page): the
// exit passes over the window gone meanwhile, without activating a frame no longer in the area
// (Qt warns of that, which fails the test).
TEST_F(WindowReach, TheExitPassesOverAWindowThatWentWithAnother) {
    class Taking : public PayerForm {
    public:
        QPointer<QWidget> other;

    protected:
        void closeEvent(QCloseEvent *e) override {
            if (other) {
                other->close();
                QCoreApplication::sendPostedEvents(other, QEvent::DeferredDelete);
            }
            PayerForm::closeEvent(e);
        }
    };
    auto *taken = new PayerForm;
    qx::ui::showInArea(*mainFrm->mdiArea, taken, true);
    auto *taking = new Taking;
    taking->other = taken;
    qx::ui::showInArea(*mainFrm->mdiArea, taking, true);
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::No);
    exitByPicture();
    EXPECT_EQ(dialogs.messages(), (QStringList{kExitQuestion, kBackupQuestion}));
    EXPECT_TRUE(terminationRequested());
}

// A window of its own that a form of the area owns holds typed input too: the exit asks about it,
// in front, before its form; 否 keeps it and the program.
TEST_F(WindowReach, TheExitAsksAboutAWindowOfItsOwnThatAFormOwns) {
    QTest::mouseClick(mainFrm->Image8, Qt::LeftButton);
    auto *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);
    auto *list = new PayerForm;
    panel->showForm(list, true);
    QPointer<PayerForm> entry = new PayerForm(list, Qt::Window);
    entry->show();
    settle();
    entry->activateWindow();
    entry->payer->setFocus();
    QTest::keyClicks(entry->payer, QStringLiteral("Zelbar"));

    WatchedDialogs watched(*mainFrm);
    watched.queueButton(qx::ui::Yes);
    watched.queueButton(qx::ui::No);
    exitByPicture();
    EXPECT_EQ(watched.messages(), (QStringList{kExitQuestion, kDropQuestion}));
    ASSERT_EQ(watched.inFront.size(), 2u);
    EXPECT_EQ(watched.inFront[1].data(), entry.data());
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(terminationRequested());

    // Its list closed by hand asks about it too.
    watched.clear();
    watched.queueButton(qx::ui::No);
    EXPECT_FALSE(qx::ui::closeForm(list));
    EXPECT_EQ(watched.messages(), QStringList{kDropQuestion});
    EXPECT_TRUE(entry);
}

// One that can save offers it: 取消 keeps the typed name and the program, 是 saves it and the
// program ends.
TEST_F(WindowReach, TheExitOffersToSaveAWindowOfItsOwnThatCanSave) {
    class Saving : public PayerForm {
    public:
        using PayerForm::PayerForm;
        QPushButton *save = new QPushButton(QStringLiteral("保存"), this);
        QString saved;
        Saving(QWidget *parent, Qt::WindowFlags flags) : PayerForm(parent, flags) {
            qx::ui::offerSave(this, save, [this] {
                saved = payer->text();
                input().saved();
            });
        }
    };
    QTest::mouseClick(mainFrm->Image8, Qt::LeftButton);
    auto *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);
    auto *list = new PayerForm;
    panel->showForm(list, true);
    QPointer<Saving> entry = new Saving(list, Qt::Window);
    entry->show();
    settle();
    entry->activateWindow();
    entry->payer->setFocus();
    QTest::keyClicks(entry->payer, QStringLiteral("Zelbar"));
    const QString saveQuestion = QStringLiteral("是否保存录入的数据？");

    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::Cancel);
    exitByPicture();
    EXPECT_EQ(dialogs.messages(), (QStringList{kExitQuestion, saveQuestion}));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->saved.isEmpty());
    EXPECT_FALSE(terminationRequested());

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);  // leave
    dialogs.queueButton(qx::ui::Yes);  // save
    dialogs.queueButton(qx::ui::No);   // no backup
    QString saved;
    QObject::connect(entry.data(), &QObject::destroyed, [&] { saved = QStringLiteral("gone"); });
    const QString *kept = &entry->saved;
    Q_UNUSED(kept);
    exitByPicture();
    EXPECT_EQ(dialogs.messages(), (QStringList{kExitQuestion, saveQuestion, kBackupQuestion}));
    EXPECT_TRUE(terminationRequested());
    EXPECT_TRUE(entry.isNull());
}

// Ctrl+Tab goes round every window of the area in the order they were opened (Ctrl+Shift+Tab the
// other way), a form's window of its own right after it; the panel's picture brings back the form
// left in it. A window of its own shows only while its form is the area's window in front.
TEST_F(WindowReach, EveryWindowIsReachedAgainByKeysAndByThePanelsPicture) {
    QPointer<PayerForm> form = panelWithTypedForm();
    ASSERT_TRUE(form);
    auto *panel = qobject_cast<TFrm_SysManaNav *>(windows().at(0)->widget());
    ASSERT_NE(panel, nullptr);
    QPointer<PayerForm> own = new PayerForm(form, Qt::Window);
    own->show();
    settle();
    QTest::mouseClick(mainFrm->Image2, Qt::LeftButton);
    settle();
    auto *decl = qobject_cast<TFrm_Nav *>(activeForm());
    ASSERT_NE(decl, nullptr);
    // The window of its own does not cover the panel opened after its form.
    EXPECT_FALSE(own->isVisible());

    ctrlTab();
    EXPECT_EQ(activeForm(), panel);
    // The form comes back with its window of its own in front of it, where the operator left it.
    ctrlTab();
    EXPECT_EQ(activeForm(), form.data());
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), own.data());
    ctrlTab();
    EXPECT_EQ(QApplication::activeWindow(), mainFrm.get());
    EXPECT_EQ(activeForm(), decl);
    EXPECT_FALSE(own->isVisible());
    ctrlTab(true);
    EXPECT_EQ(QApplication::activeWindow(), own.data());
    EXPECT_EQ(activeForm(), form.data());
    ctrlTab(true);
    EXPECT_EQ(QApplication::activeWindow(), mainFrm.get());
    EXPECT_EQ(activeForm(), form.data());
    EXPECT_TRUE(own->isVisible());
    ctrlTab(true);
    EXPECT_EQ(activeForm(), panel);
    EXPECT_FALSE(own->isVisible());
    ctrlTab(true);
    EXPECT_EQ(activeForm(), decl);

    // Back in the form, then on to the declaration panel: the system-management picture brings
    // back the form the operator left in that panel, with its window of its own.
    ctrlTab(true);
    ctrlTab(true);
    ASSERT_EQ(activeForm(), form.data());
    ctrlTab();
    ctrlTab();
    ASSERT_EQ(activeForm(), decl);
    EXPECT_FALSE(own->isVisible());
    QTest::mouseClick(mainFrm->Image8, Qt::LeftButton);
    settle();
    EXPECT_EQ(windows().size(), 3);
    EXPECT_EQ(activeForm(), form.data());
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(form->payer->text(), QStringLiteral("Zelbar"));
}

#ifndef QX_SECOND_LIBRARY
// The hand-written entry, a window of its own opened from its list: a payer name typed into it is
// asked about at the exit; 否 keeps it, 是 drops it and the program ends.
TEST_F(WindowReach, TheExitAsksAboutTheHandWrittenEntry) {
    invoiceTaxpayer();
    execInv(QStringLiteral("update CN_SELLLIST set ZBI_INVOICECODE='P7111'"));
    execInv(QStringLiteral("update CN_STOREBOOK set INVOICSERIAL='P7111'"));
    execInv(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID,ZPT_NAME,ZPT_IFWB,ZPT_IFHD,ZPT_CELLNAME) "
                           "values ('018','手工发票（服务百元）',0,0,'fp018.cll')"));
    QDir().mkpath(qx::programPath(QStringLiteral("cll")));
    for (const char *name : {"fp018.cll", "celljsjdmodal.cll"})
        ASSERT_TRUE(QFile::copy(qx::testing::distDir() + QStringLiteral("/cll/") + QLatin1String(name),
                                qx::programPath(QStringLiteral("cll/") + QLatin1String(name))));
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    operatorWith(QStringLiteral("1"), {QStringLiteral("024")});
    QTest::mouseClick(mainFrm->Image3, Qt::LeftButton);
    auto *panel = last<TFrm_InvoiceNav>();
    ASSERT_NE(panel, nullptr);
    QPushButton *item = panel->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("手工发票录入"));
    ASSERT_TRUE(item && item->isEnabled());
    QTest::mouseClick(item, Qt::LeftButton);
    auto *list = last<qx::invoice::Tfm_InvoiceListMgr>();
    ASSERT_NE(list, nullptr) << dialogs.messages().join('|').toStdString();
    QTest::mouseClick(list->btn_Add, Qt::LeftButton);
    settle();
    QPointer<qx::invoice::Tfm_InvoiceMakeOutManual> entry = list->findChild<qx::invoice::Tfm_InvoiceMakeOutManual *>();
    ASSERT_TRUE(entry) << dialogs.messages().join('|').toStdString();
    ASSERT_TRUE(entry->isWindow() && entry->isVisible());
    qx::cellview::TCell &sheet = *entry->Cell_BB;
    entry->activateWindow();
    sheet.setFocus();
    sheet.MoveToCell(4, 9);
    QTest::keyClicks(&sheet, QStringLiteral("Zelbar"));
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_EQ(sheet.GetCellString(4, 9, 0), QStringLiteral("Zelbar"));

    {
        WatchedDialogs watched(*mainFrm);
        watched.queueButton(qx::ui::Yes);  // leave
        watched.queueButton(qx::ui::No);   // keep the typed invoice
        exitByPicture();
        EXPECT_EQ(watched.messages(), (QStringList{kExitQuestion, kDropQuestion}));
        ASSERT_EQ(watched.inFront.size(), 2u);
        EXPECT_EQ(watched.inFront[1].data(), entry.data());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Cell_BB->GetCellString(4, 9, 0), QStringLiteral("Zelbar"));
        EXPECT_FALSE(terminationRequested());
    }
    {
        WatchedDialogs watched(*mainFrm);
        watched.queueButton(qx::ui::Yes);  // leave
        watched.queueButton(qx::ui::Yes);  // drop the invoice
        watched.queueButton(qx::ui::No);   // no backup
        exitByPicture();
        EXPECT_EQ(watched.messages(), (QStringList{kExitQuestion, kDropQuestion, kBackupQuestion}));
        EXPECT_TRUE(terminationRequested());
        EXPECT_TRUE(entry.isNull());
    }
}
#endif

}  // namespace
