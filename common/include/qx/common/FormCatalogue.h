#pragma once
// The forms of the program by class name. Each library adds the forms it provides from its one
// `registerForms(FormCatalogue &)`; the main library keeps the one catalogue and opens a form by
// its name, so a window that opens a form names it and never includes its header. The type lives
// here, below every library that provides forms, because the opening state carries the contexts
// of this library.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QMdiArea;
class QWidget;

namespace qx::common {

class TInvoiceTrans;
class TTrans;
class TUserRight;

// What a form opens with.
struct OpenState {
    QString caption;                   // the function the operator picked
    QWidget *owner = nullptr;          // the window that opens the form (a navigation panel)
    QMdiArea *area = nullptr;          // the main window's area, when the opener has one
    TTrans *trans = nullptr;           // the taxpayer context
    TInvoiceTrans *invoice = nullptr;  // the invoice context
    TUserRight *rights = nullptr;      // the logged-in operator
    QVariantMap args;                  // the mode and the values the form starts with
};

// Creates a form. It answers the form not yet shown, or one it showed itself as a window of
// `area`; or null when the form refused to open (after telling the operator why). The catalogue
// says an opening that raised, with its cause, and answers null for it.
using FormOpener = std::function<QWidget *(const OpenState &)>;

class FormCatalogue {
public:
    // Adds a form under its class name; false (and nothing changes) when the name is taken.
    bool add(const QString &formClass, FormOpener opener);
    // Takes a form out of the catalogue; false when no form has that name.
    bool remove(const QString &formClass);
    // The opener of a form, or null when no library registered that name.
    const FormOpener *find(const QString &formClass) const;
    QStringList names() const;

private:
    QHash<QString, FormOpener> openers_;
};

}  // namespace qx::common
