#include "qx/invoice/SheetPick.h"

#include "qx/cellview/TCell.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

namespace qx::invoice {

void pickWhole(cellview::TCell &sheet, const QString &words, const std::function<void()> &lookUp) {
    try {
        lookUp();
    } catch (const std::exception &e) {
        // Undone before it is said: the operator reads the failure over the cells as they were.
        sheet.UndoPick();
        ui::dialogs().warn(db::failureText(e, words));
    }
}

}  // namespace qx::invoice
