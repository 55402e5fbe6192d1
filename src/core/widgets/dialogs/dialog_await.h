#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>

class QDialog;

// Waits until an open dialog has finished, deletes it later and gives its
// result code (Rejected for a dialog already gone or not shown). Delete-on-close
// is turned off first: a dialog deleted on close never resumes its waiter.
QCoro::Task<int> awaitDialogFinished(QPointer<QDialog> dialog);

// When the dialog closes, its parent window becomes active again and the
// control that had the focus when this was called (the one that opened the
// dialog) gets it back, or the window itself when that control is gone or
// hidden: the window's shortcuts work at once, without a click.
void returnFocusAfterClose(QDialog *dialog);
