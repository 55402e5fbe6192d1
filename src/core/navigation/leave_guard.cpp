/*
 * Gathers the widgets that report unsaved work, asks them one after another, and runs a
 * continuation once they have all let go. leave() passes the result of pendingIn() to
 * confirmThen(), which hands the rest of its list to one guard's confirmLeave() and returns; that
 * guard's callback enters confirmThen() again. A cancel calls nothing, so the chain just ends
 * there.
 */
#include "core/navigation/leave_guard.h"

#include "core/debug/keys/document_tools.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QtGui/QTextDocument>
#include <QtWidgets/QPlainTextEdit>

namespace {

LeaveGuard *guardOf(QWidget *widget)
{
    // LeaveGuard is no QObject, so qobject_cast cannot find it; a null widget gives null.
    return dynamic_cast<LeaveGuard *>(widget);
}

} // namespace

namespace LeaveGuards {

QList<QPointer<QWidget>> pendingIn(const QList<QWidget *> &scopes)
{
    QList<QPointer<QWidget>> pending;
    auto consider = [&pending](QWidget *widget) {
        LeaveGuard *guard = guardOf(widget);
        // Overlapping scopes can reach the same widget twice; it is still asked once.
        if (guard && guard->hasUnsavedWork() && !pending.contains(widget))
            pending.append(widget);
    };
    for (QWidget *scope : scopes) {
        if (!scope)
            continue;
        consider(scope);
        for (QWidget *child : scope->findChildren<QWidget *>())
            consider(child);
    }
    return pending;
}

void confirmThen(QList<QPointer<QWidget>> guards, std::function<void()> proceed)
{
    while (!guards.isEmpty()) {
        QPointer<QWidget> widget = guards.takeFirst();
        LeaveGuard *guard = widget ? guardOf(widget) : nullptr;
        // Checked again because an earlier answer may have deleted this widget or settled its
        // work.
        if (!guard || !guard->hasUnsavedWork())
            continue;
        guard->confirmLeave([guards, proceed]() mutable { confirmThen(std::move(guards), std::move(proceed)); });
        return;
    }
    if (proceed)
        proceed();
}

void leave(QWidget *scope, std::function<void()> proceed)
{
    confirmThen(pendingIn({scope}), std::move(proceed));
}

bool hasTypedText(const QPlainTextEdit *editor)
{
    // Text typed and then erased again leaves the document modified but empty, and does not count.
    return editor && editor->document()->isModified() && !editor->document()->isEmpty();
}

void askDiscard(QWidget *page, ProviderContainer &container, std::function<void()> discard,
                std::function<void()> proceed)
{
    auto t = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    QPointer<QWidget> self(page);
    AppDialog::confirm(
        page->window(), t("common.unsaved_changes", "未保存的更改"),
        t("common.unsaved_changes_prompt", "此页面输入的内容尚未保存，离开后将会丢失。要放弃这些内容吗？"),
        t("common.discard_changes", "放弃更改"),
        [self, discard, proceed](std::optional<bool> confirmed) {
            // An answer without a value also differs from true, so it counts as a refusal.
            if (!self || confirmed != true)
                return;
            // Discard comes first, so the page no longer reports unsaved work when proceed moves
            // on.
            if (discard)
                discard();
            if (proceed)
                proceed();
        },
        t("common.cancel", "取消"), MCPDebugKeys::unsavedChangesDiscard(), MCPDebugKeys::unsavedChangesCancel());
}

} // namespace LeaveGuards
