/*
 * Builds the common pieces of the toolbar's dialogs and pushed pages. The text helpers forward to
 * run_workspace, so both areas look up translations the same way. confirmed() turns a
 * callback-style question into an awaited bool, and fullPageFrame() fills a bare page and returns
 * the parts its caller still has to use. No state is kept between calls.
 */
#include "features/llm/ui/widgets/chat/toolbar/toolbar_dialog_support.h"

#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QCoro/QCoroSignal>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace toolbar_dialogs {

QString uiText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args)
{
    return run_workspace::text(container, key, fallback, args);
}

I18nService i18nOf(ProviderContainer &container)
{
    return run_workspace::i18nOf(container);
}

// The callback and the coroutine share the answer through a shared_ptr, so the callback never
// writes into a dead coroutine frame. The answer is read once the dialog has finished: an explicit
// false, an empty value and a callback that never ran all give false.
QCoro::Task<bool> confirmed(std::function<ResponsiveDialog *(AppDialog::Done)> open)
{
    auto answer = std::make_shared<std::optional<bool>>();
    QPointer<QDialog> dialog = open([answer](std::optional<bool> value) { *answer = value; });
    auto waiting = awaitDialogFinished(dialog);
    co_await std::move(waiting);
    co_return answer->value_or(false);
}

QPushButton *dialogButton(QWidget *parent, const QString &label, bool filled, const QString &key)
{
    auto *button = new QPushButton(label, parent);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}

// Installs a top-level layout on the page, so the page must not have one yet. The refresh button
// is returned unconnected; the caller wires it up and adds its content to the column.
FullPageFrame fullPageFrame(QWidget *page, ProviderContainer &container, const QString &pageKey, const QString &title,
                            const QString &backKey, const QString &refreshKey)
{
    page->setObjectName(pageKey);
    // A QWidget subclass needs this attribute to paint the style sheet background set below.
    page->setAttribute(Qt::WA_StyledBackground);
    const ThemeData &theme = ThemeContextX::of(page);
    const ColorScheme &scheme = theme.colorScheme;
    page->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(pageKey, scheme.surface.name()));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(4);
    QToolButton *back =
        iconToolButton(page, backKey, QStringLiteral("arrow_back"), uiText(container, "common.back", "返回"), 22);
    // The navigator is looked up on click, so the page can be built before it is placed under one.
    // If none is found, the click does nothing.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page))
            navigator->pop();
    });
    bar->addWidget(back);
    auto *heading = new QLabel(title, page);
    heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 600));
    bar->addWidget(heading, 1);
    QToolButton *refresh =
        iconToolButton(page, refreshKey, QStringLiteral("refresh"), uiText(container, "common.refresh", "刷新"));
    bar->addWidget(refresh);
    outer->addLayout(bar);
    return {outer, refresh};
}

} // namespace toolbar_dialogs
