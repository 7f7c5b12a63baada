#pragma once
// Cut, copy and paste in the program's text boxes, made safe in one place.
//
// A line box (QLineEdit, also inside spin boxes, editable drop lists and a sheet's cell editor)
// pastes the clipboard's text through QClipboard::text, which holds up whatever the clipboard
// offers. A multi-line box (QTextEdit, QPlainTextEdit) hands the clipboard's data itself to the
// text control, which this Qt reads without checking it: a clipboard that offers no format at all
// (nothing copied since the X display started, or the program that copied has ended) crashes it.
// The guard takes every paste into a multi-line box: Ctrl+V, Shift+Insert, the middle button (the
// selection clipboard) and 粘贴 of its menu paste the clipboard's plain text, read as a copy, like
// typed text (the form's input counts it); a clipboard without text pastes nothing. Multi-line
// boxes take plain text only, so nothing copied brings fonts, colours or pictures along.
#include <QClipboard>

class QWidget;

namespace qx::ui {

// Installs the guard once for the whole program; installed with the input watch.
void installTextBoxGuard();

// Pastes the text the clipboard (`mode`) holds into the multi-line box `box` at its cursor, as the
// operator's input; false (nothing changes) when the clipboard holds no text, or `box` is no
// editable multi-line box.
bool pastePlainText(QWidget *box, QClipboard::Mode mode = QClipboard::Clipboard);

}  // namespace qx::ui
