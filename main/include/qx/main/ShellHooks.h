#pragma once
// The places where the login window and the main window open the forms of the bureau package
// import, the network-invoicing synchronisation and the three navigation panels, and where they
// read the certificate key. Each opens the real form once that form is part of the shell; until
// then it shows a stand-in window that says the function is not available yet.
#include <QString>
#include <QWidget>

class QMdiArea;

namespace qx::main {

// The import form's pages that the login window shows.
enum class PackageImportPage { Initialisation, RetrievePassword };

// Opens the bureau package import modally, owned by `owner`, with only `page` shown.
void openPackageImport(QWidget *owner, PackageImportPage page);

// What the login window hands to the network-invoicing synchronisation.
struct NetSyncRequest {
    QString taxpayerId;
    QString user;      // operator and password: filled and locked when run from the login
    QString password;
    bool fromLogin = false;  // run from the login: starts by itself, its own buttons hidden
};
// Full build only: runs the synchronisation modally (no owner); true when it ended with OK.
[[nodiscard]] bool runNetSync(const NetSyncRequest &request);

// Full build only: the taxpayer id of the certificate on the inserted key, "NG" or empty when
// there is none.
QString readKeyTaxpayerId();

// The navigation panels the main window's pictures open, each a new window in `area`.
void openDeclarationNav(QMdiArea *area);
void openInvoiceNav(QMdiArea *area);
void openSysManaNav(QMdiArea *area, bool isFPYH);

// A window that names a function of the program and says plainly that it is not available yet.
class TFrm_StandIn : public QWidget {
    Q_OBJECT
public:
    TFrm_StandIn(const QString &function, QWidget *parent = nullptr);
    QString function() const { return function_; }
    static QString notAvailableText(const QString &function);

signals:
    void closeRequested();

private:
    QString function_;
};

// Shows a stand-in as a modal dialog owned by `owner`; it always ends with Cancel (false).
[[nodiscard]] bool runStandInDialog(QWidget *owner, const QString &function);
// Shows a stand-in as a new window of `area`.
void openStandInChild(QMdiArea *area, const QString &function);

}  // namespace qx::main
