#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QPointer>
#include <QtCore/QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class ResponsiveDialog;

// What the goal editor and the completion dialog share.
namespace goal_dialogs {

// A small caption in the muted colour, wrapping.
QLabel *caption(const QString &text, QWidget *parent);
// A multi-line field that looks like an input, between minLines and maxLines high.
QPlainTextEdit *textField(const QString &value, const QString &accessibleName, int minLines, int maxLines,
                          QWidget *parent);

// A modal dialog over the context that a press outside closes: the title, a
// scrolling content area, cancel (rejects) and OK (accepts). It is not deleted
// on close; awaitDialogFinished waits for it and deletes it.
struct GoalDialogFrame
{
    QPointer<ResponsiveDialog> dialog;
    QScrollArea *scroll = nullptr;
    QPushButton *submit = nullptr;
};
GoalDialogFrame goalDialogFrame(QWidget *context, ProviderContainer &container, const QString &name,
                                const QString &title, const QString &cancelName, const QString &submitName);

} // namespace goal_dialogs
