#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class ProviderContainer;
class QPlainTextEdit;

// A widget that holds typed work the user has not kept yet. Whatever is
// about to hide or drop it (the router, a back control, the window's close)
// asks it first, so no route loses the work without a question.
class LeaveGuard
{
public:
    virtual ~LeaveGuard() = default;

    // True while leaving would lose typed work.
    virtual bool hasUnsavedWork() const = 0;
    // Asks the user. Calls proceed once the work may go: kept (saved) or
    // discarded, after which hasUnsavedWork() is false. Cancel calls nothing.
    virtual void confirmLeave(std::function<void()> proceed) = 0;
};

namespace LeaveGuards {

// The guards with unsaved work inside these widgets (the widgets included).
QList<QPointer<QWidget>> pendingIn(const QList<QWidget *> &scopes);
// Asks each pending guard in turn and runs proceed when all let go; a guard
// that went meanwhile is skipped. Runs proceed at once when none is pending.
void confirmThen(QList<QPointer<QWidget>> guards, std::function<void()> proceed);
void leave(QWidget *scope, std::function<void()> proceed);

// Text the user typed into an editor: not empty, and changed since the page
// last set it (setPlainText, as a loaded file does, counts as kept).
bool hasTypedText(const QPlainTextEdit *editor);

// The question of a page whose typed input would be lost: "未保存的更改"
// with Discard and Cancel. Discard runs discard, then proceed.
void askDiscard(QWidget *page, ProviderContainer &container, std::function<void()> discard,
                std::function<void()> proceed);

} // namespace LeaveGuards
