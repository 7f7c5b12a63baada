#include "qx/ui/AreaWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace qx::ui {

QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised) {
    QMdiSubWindow *sub = area.addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (maximised)
        sub->showMaximized();
    else
        sub->show();
    area.setActiveSubWindow(sub);
    return sub;
}

}  // namespace qx::ui
