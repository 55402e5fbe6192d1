#pragma once

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>

class QDialog;

// Waits until an open dialog has finished, deletes it later and gives its
// result code (Rejected for a dialog already gone or not shown). Delete-on-close
// is turned off first: a dialog deleted on close never resumes its waiter.
QCoro::Task<int> awaitDialogFinished(QPointer<QDialog> dialog);
