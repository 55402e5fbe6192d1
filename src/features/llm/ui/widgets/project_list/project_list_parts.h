/*
 * Builds the small widgets and looks up the texts that the project list widgets have in common.
 * Both text() overloads end in i18n::tr(), and noticeRow() uses wrapped() for the text beside its
 * icon. A caller that adds a new row can pass it to announce(), and awaitAnswer() lets a coroutine
 * wait for an answer that arrives through a callback. Nothing here keeps state, and the created
 * widgets belong to the parent they are given.
 */
#pragma once

#include "core/async/async_result.h"
#include "core/debug/keys/llm.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/screens/chat_screen_rules.h"

#include <QCoro/QCoroTask>

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>

// What the project list, its thread views and its dialogs share.
namespace project_list_parts {

inline QString text(ProviderContainer &container, const QString &key, const QString &fallback = {},
                    const TrArgs &args = {})
{
    return i18n::tr(&container, key, fallback, args);
}
inline QString text(ProviderContainer &container, const char *key, const char *fallback = nullptr,
                    const TrArgs &args = {})
{
    return text(container, QString::fromUtf8(key), fallback ? QString::fromUtf8(fallback) : QString(), args);
}

inline I18nService i18nOf(ProviderContainer &container)
{
    const std::optional<I18nService> service = container.read(effectiveI18nProvider);
    // Without a service in the provider a default-constructed one is returned, so callers need no
    // empty check.
    return service ? *service : I18nService();
}

inline QPushButton *dialogButton(QWidget *parent, const QString &label, bool filled, const QString &key = {})
{
    auto *button = new QPushButton(label, parent);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}

inline QLabel *wrapped(const QString &value, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setWordWrap(true);
    return label;
}

inline QProgressBar *busyBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(MCPDebugKeys::llmSidebarProgress());
    // A range from 0 to 0 puts QProgressBar into its busy state, which shows movement instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

// An icon, a text taking the free width, an optional trailing control.
inline QWidget *noticeRow(const QString &icon, const QColor &colour, const QString &message, QWidget *trailing,
                          const QMargins &margins, const QString &key, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(8);
    auto *iconLabel = new QLabel(row);
    iconLabel->setPixmap(AppIcons::pixmap(icon, colour, 18, row->devicePixelRatioF()));
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *label = wrapped(message, row);
    label->setObjectName(key + QStringLiteral("_text"));
    layout->addWidget(label, 1);
    if (trailing) {
        // The row becomes the owner, so the control may be created without a parent, as the thread
        // tree does with its retry button.
        trailing->setParent(row);
        layout->addWidget(trailing);
    }
    row->setAccessibleName(message);
    return row;
}

// Qt 6.4 has no live region: a new error row tells assistive tools its name changed.
inline void announce(QWidget *widget)
{
    // Sent on the next event loop pass, after the caller has finished building. The widget is the
    // timer's context object, so destroying it before then cancels the call.
    QTimer::singleShot(0, widget, [widget] {
        QAccessibleEvent event(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
}

template <typename T>
QCoro::Task<std::optional<T>> awaitAnswer(std::function<void(std::function<void(std::optional<T>)>)> open)
{
    // The callback holds a copy of this object while the coroutine awaits the original, so
    // resolving the copy is what resumes the wait.
    AsyncResult<std::optional<T>> answer;
    open([answer](std::optional<T> value) mutable { answer.resolve(std::move(value)); });
    auto result = co_await answer;
    co_return result;
}

inline QString projectName(const ChatProject &project)
{
    return chat_screens::workspaceDisplayName(project);
}

} // namespace project_list_parts
