#include "qx/common/FormCatalogue.h"

#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

namespace qx::common {

bool FormCatalogue::add(const QString &formClass, FormOpener opener) {
    if (formClass.isEmpty() || !opener || openers_.contains(formClass)) return false;
    // A form whose opening fails (a list or a value it shows that cannot be read) opens nowhere:
    // the operator reads why, and no exception leaves the window that asked for it.
    openers_.insert(formClass, [opener = std::move(opener)](const OpenState &s) -> QWidget * {
        try {
            return opener(s);
        } catch (const std::exception &e) {
            const QString what = s.caption.isEmpty() ? QStringLiteral("窗口") : QStringLiteral("【%1】").arg(s.caption);
            ui::dialogs().warn(db::failureText(e, QStringLiteral("打开%1失败！").arg(what)));
            return nullptr;
        }
    });
    return true;
}

bool FormCatalogue::remove(const QString &formClass) { return openers_.remove(formClass); }

const FormOpener *FormCatalogue::find(const QString &formClass) const {
    const auto it = openers_.constFind(formClass);
    return it == openers_.constEnd() ? nullptr : &it.value();
}

QStringList FormCatalogue::names() const {
    QStringList out = openers_.keys();
    out.sort();
    return out;
}

}  // namespace qx::common
