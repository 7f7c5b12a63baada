#pragma once
// The main window: four large pictures that open the declaration, invoice and system-management
// panels and end the program, a tiled background behind the panels' windows, and a status bar
// with the clock, the product name and the invoice lock state.
#include <QDialog>
#include <QLabel>
#include <QMainWindow>

class QMdiArea;
class QTimer;

namespace qx::main {

// A picture that reacts to a click (hand cursor).
class TImageButton : public QLabel {
    Q_OBJECT
public:
    TImageButton(const QPixmap &picture, QWidget *parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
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

    // The status bar's clock text for a moment ("yyyy年M月d日 H:mm:ss").
    static QString clockText(const QDateTime &t);

    QMdiArea *mdiArea;
    TImageButton *Image2, *Image3, *Image8, *Image9;
    QLabel *clockPane, *productPane;
    QLabel *RzStatusPane2;  // the invoice lock state, written by the invoice context
    QLabel *lastPane;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void tick();
    QTimer *clock_;
};

// The About box: a borderless picture with the data version; a click closes it.
class TAboutBox : public QDialog {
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
