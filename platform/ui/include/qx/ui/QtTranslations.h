#pragma once
// Qt's own texts (the standard buttons OK, Yes, No, Cancel, the file and colour dialogs, the
// context menus of edit fields) in Simplified Chinese.
class QCoreApplication;

namespace qx::ui {

// Loads Qt's Simplified Chinese translations of its base modules ("qtbase_zh_CN") from the folder
// where Qt's translations are installed and installs them into `app`. Answers whether they were
// found; without them the texts stay in English.
[[nodiscard]] bool installQtTranslations(QCoreApplication &app);

}  // namespace qx::ui
