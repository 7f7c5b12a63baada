#pragma once
// The base of every dialog of the program: a dialog that closes without taking what it holds
// (Esc, its close button, Alt+F4, a button that rejects or closes it) takes the closing step of
// every form first (mayCloseForm): an open edit is committed, and typed input that is not saved
// is asked about before it is dropped. A dialog accepted takes what it holds: nothing is asked.
#include <QDialog>

namespace qx::ui {

class FormDialog : public QDialog {
public:
    explicit FormDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    void reject() override;
    void done(int r) override;
};

}  // namespace qx::ui
