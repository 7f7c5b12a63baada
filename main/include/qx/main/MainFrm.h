#pragma once
// The main window: four large pictures that open the declaration, invoice and system-management
// panels and end the program, a tiled background behind the panels' windows, and a status bar
// with the clock, the product name and the invoice lock state.
#include "qx/ui/FormDialog.h"
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QDateEdit;
class QFrame;
class QMdiArea;
class QMenu;
class QPushButton;
class QShortcut;
class QTimer;

namespace qx::main {

class TFrm_InvoiceNav;

// A picture that reacts to a click (hand cursor), and to the keys as a button does: it takes the
// focus by Tab or a click, shows it with a frame, and Return, Enter or Space press it.
class TImageButton : public QLabel {
    Q_OBJECT
public:
    TImageButton(const QPixmap &picture, QWidget *parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

class TFrm_MainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrm_MainFrm(QWidget *parent = nullptr);
    ~TFrm_MainFrm() override;

    // True when the logged-in taxpayer has an invoice database (issues invoices); set by the login.
    bool IsFPYH = false;

    void Image2Click();  // declarations
    void Image3Click();  // invoice management
    void Image8Click();  // system management
    void Image9Click();  // exit
    void RzLabel2Click();  // the About box

    // The exit question, the backup and the closing of the connections; false when the operator
    // answered No (the window stays).
    bool confirmExit();
    // Closes every window of the area through its form's closing step; false when one stays open.
    bool closeAreaWindows();

    // The status bar's clock text for a moment ("yyyy年M月d日 H:mm:ss").
    static QString clockText(const QDateTime &t);

    QMdiArea *mdiArea;
    TImageButton *Image2, *Image3, *Image8, *Image9;
    QLabel *clockPane, *productPane;
    QLabel *RzStatusPane2;  // the invoice lock state, written by the invoice context
    QLabel *lastPane;

    // Activation: the two income-tax items of the menu are hidden for enterprise type "3", shown
    // otherwise; the hidden date box shows today.
    void FormActivate();

    // ---- Hidden controls: a picture and a button that open the password change of the
    // declaration side, labels, and a panel with a date box whose "确定" opens the password change
    // and whose "取消" hides it.
    TImageButton *Image7;
    QPushButton *RzBitBtn3;                             // "修改密码"
    QLabel *RzLabel1, *RzLabel2, *RzLabel3, *RzLabel4;  // "系统设置", product name, "退出", "修改密码"
    QFrame *RzPanel1, *RzPanel2;
    QDateEdit *RzDateEdit1;                             // the date box of RzPanel1
    QPushButton *RzBitBtn1, *RzBitBtn2;                 // "确定", "取消" of RzPanel1
    void Image7Click();     // the password change with the taxpayer context, modeless
    void RzBitBtn3Click();  // the same form, made without a context (it takes the program's)
    void RzLabel3Click();   // ends the program without a question
    void RzBitBtn1Click();  // "确定": the password change
    void RzBitBtn2Click();  // "取消": hides RzPanel1 and RzPanel2

    // ---- The bar manager: four categories of items that no bar or pop-up shows. Each form an
    // item opens is made with this window as owner, shown modally and freed afterwards.
    QMenu *barDeclarations, *barReports, *barSystem, *barHelp;  // "申报表", "报表", "系统管理", "帮助"
    QAction *nyyssb, *ngrsdssb, *NQYSDS, *NHZNSFZJG, *nqysdshj, *nccs, *ntdssb, *nfcs, *nygsxmsb, *N6, *K1,
        *NYHSSB, *ncwbb, *nsbsc, *nsdshjsjsc, *nsdssd, *nexit, *nAbout, *N5, *nav;
    void nyyssbClick();      // business tax return
    void ngrsdssbClick();    // individual income tax return
    void NHZNSFZJGClick();   // branch allocation table
    void nccsClick();        // vehicle and vessel tax return
    void NYHSSBClick();      // stamp tax return
    void ncwbbClick();       // grid financial statements
    void nsbscClick();       // older declaration export
    void nsdshjsjscClick();  // older annual-settlement export
    void nsdssdClick();      // settings
    void nexitClick();       // the exit path
    void nAboutClick();      // the About box, modally
    void N5Click();          // help.chm of the program folder
    void navClick();         // "关闭导航" / "开启导航": closes or opens the declaration panel
    void nQYSDSTZClick();    // the income-tax adjustment (bound to no item)

    // The invoice panel's keys, answered from anywhere in this window: Ctrl+K issues an invoice,
    // Ctrl+W issues from external data, Ctrl+I imports external data, each as its item of the
    // panel. A form whose own key is the same keeps it while the focus is in the form.
    QShortcut *keyMakeOut, *keyMakeOutKPSJ, *keyKPSJImport;
    // Runs `item` of the invoice panel used last, opened first through the invoice picture (with
    // its refusals) when none is open.
    void runInvoiceKey(void (TFrm_InvoiceNav::*item)());

    // How a form of the menu runs modally, and how the help file opens; tests replace them.
    std::function<void(QWidget *form)> runModal;
    std::function<void(const QString &path)> openHelp;

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void tick();
    void buildHiddenControls();
    void buildBarManager();
    void buildWindowKeys();
    // Before a key is matched in this window: each of the window's own keys stands aside where
    // the focused form answers the same keys.
    void windowKeysBeforeMatch();
    // Opens the catalogue's form `formClass` (a stand-in when no library provides it) modally.
    void runMenuForm(const QString &function, const QString &formClass);
    void runOwnedModal(QWidget *form);
    QTimer *clock_;
    // The entry the operator opened last: the keys go back to it when the area's last window goes.
    QPointer<TImageButton> lastEntry_;
};

// The About box: a borderless picture with the data version; a click closes it.
class TAboutBox : public ui::FormDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    QLabel *versionLabel;
    // The version text of a data version "d1d2...": "d1.d2".
    static QString versionText(const QString &dbVersion);

protected:
    void showEvent(QShowEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

extern TFrm_MainFrm *Frm_MainFrm;

// Pictures drawn for the shell.
QPixmap shellPicture(const QString &caption, int kind);  // kind: 0 declarations, 1 invoices, 2 system, 3 exit
QPixmap backgroundTile();

}  // namespace qx::main
