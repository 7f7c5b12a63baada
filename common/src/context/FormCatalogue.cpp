#include "qx/common/FormCatalogue.h"

namespace qx::common {

bool FormCatalogue::add(const QString &formClass, FormOpener opener) {
    if (formClass.isEmpty() || !opener || openers_.contains(formClass)) return false;
    openers_.insert(formClass, std::move(opener));
    return true;
}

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
