#pragma once

class QWidget;

// After a dialog or a file picker closes: `window` is Qt's active window again
// and `opener` (the control that opened it) has the focus back while it shows
// there, also while it is locked by the work it started, else the window
// holds it. Asking the window manager
// (activateWindow) is not enough: it gives nothing new when the desktop's
// focus never left the window, and an activation that arrives while Qt still
// counts a dialog's popup as open (the name field's completer) is dropped,
// which leaves every key dead until another window takes the focus.
void returnToWindow(QWidget *window, QWidget *opener);
