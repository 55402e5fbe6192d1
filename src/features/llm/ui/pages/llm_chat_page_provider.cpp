/*
 * Keeps the chat toolbar's provider area in step with the provider list and the current project,
 * and carries out a switch to another provider. A refresh reads the list's async state, shows one
 * of a spinner, an error icon, a "no provider" button or the selector, and then resizes the
 * scrolling actions area around the result. Switching goes through the chat controller, and its
 * failure comes back through a shared error provider that is cleared before the call and read
 * after it. The way to the settings page adds a notice when the channel is not available.
 */
#include "core/debug/keys/llm.h"
#include "features/llm/ui/pages/llm_chat_page.h"

#include "core/async/uncaught_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/controls/eliding_combo_box.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_chat_controller.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/ui/pages/llm_chat_page_parts.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtGui/QStandardItemModel>

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <iterator>

void LLMChatPage::updateProviderSummary()
{
    // A refresh can arrive while there is no selector; nothing is drawn or measured then.
    if (!m_providerSelector)
        return;
    updateProviderWidgets();
    // Measured after the widgets are updated, because showing, hiding and resizing them changes
    // the width the actions ask for.
    fitActionsViewport();
}

// Sets a minimum width, not a fixed one. With a maximum of 400, actions that ask for 300 give a
// minimum of 302, and actions that ask for 500 give 400 and scroll.
void LLMChatPage::fitActionsViewport()
{
    // As wide as the actions up to the limit; wider content scrolls.
    QWidget *actions = m_actionsViewport->widget();
    // Brings the actions widget to its current content size before its hint is read.
    actions->adjustSize();
    const int wanted = actions->sizeHint().width() + 2;
    m_actionsViewport->setMinimumWidth(std::min(wanted, m_actionsViewport->maximumWidth()));
}

// Picks one of four exclusive states from the list's async value: failed, loading, empty or
// selectable. The widgets of the other states are hidden on the same pass, so the method can be
// called again after any change.
void LLMChatPage::updateProviderWidgets()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const AsyncValue<QList<ProviderDetail>> providers = m_container.read(llmProviderListProvider);
    const QList<ProviderDetail> *list = providers.valueOrNull();
    // An error counts once no reload is running. During a retry the spinner returns if there is no
    // list, and a list that is still held stays on show.
    const bool failed = providers.hasError() && !providers.isLoading();
    const bool loading = !failed && !list;
    m_providersLoading->setColor(scheme.primary);
    m_providersLoading->setVisible(loading);
    m_providersFailed->setVisible(failed);
    if (failed) {
        m_providersFailed->setPixmap(AppIcons::pixmap(QStringLiteral("error"), scheme.error, 20, devicePixelRatioF()));
        m_providersFailed->setToolTip(
            llm_chat_page_parts::text(m_container, "llm.load_providers_failed", "加载模型服务失败"));
    }
    const bool empty = !failed && list && list->isEmpty();
    m_noProvider->setVisible(empty);
    if (empty) {
        // The container pair keeps the text readable in light and dark.
        // The room of the focus ring is kept always, so the texts stay put when it shows.
        m_noProvider->setStyleSheet(
            QStringLiteral("#llm_no_provider_button { background: %1; border: 2px solid transparent;"
                           " border-radius: 8px; background-clip: padding; }"
                           "#llm_no_provider_button:focus { border-color: %2; }")
                .arg(ThemeContextX::cssColor(scheme.errorContainer), ThemeContextX::cssColor(scheme.primary)));
        // The icon, text and arrow are looked up by object name and used without a null check, so
        // the button must be built with all three labels under these keys.
        m_noProvider->findChild<QLabel *>(MCPDebugKeys::llmNoProviderIcon())
            ->setPixmap(
                AppIcons::pixmap(QStringLiteral("warning_amber"), scheme.onErrorContainer, 18, devicePixelRatioF()));
        auto *label = m_noProvider->findChild<QLabel *>(MCPDebugKeys::llmNoProviderText());
        label->setText(llm_chat_page_parts::text(m_container, "llm.no_provider", "未配置模型服务"));
        // The button's text sits in a child label, so the accessible name has to be set on the
        // button itself.
        m_noProvider->setAccessibleName(label->text());
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(scheme.onErrorContainer.name()));
        m_noProvider->findChild<QLabel *>(MCPDebugKeys::llmNoProviderArrow())
            ->setPixmap(
                AppIcons::pixmap(QStringLiteral("arrow_forward"), scheme.onErrorContainer, 16, devicePixelRatioF()));
    }
    const bool selector = !failed && list && !list->isEmpty();
    m_providerSelector->setVisible(selector);
    // From here on the list is known to be present and not empty, which the dereferences below
    // rely on.
    if (!selector)
        return;
    const std::optional<ChatProject> current = currentProjectOf(m_container);
    const QString selected = current ? current->providerId : QString();
    const auto match = std::find_if(list->begin(), list->end(),
                                    [&selected](const ProviderDetail &provider) { return provider.id == selected; });
    const bool matched = match != list->end();
    // Clearing, filling and selecting would each emit index changes that look like a choice by the
    // user. The blocker holds until the method returns.
    const QSignalBlocker quiet(m_providerSelector);
    m_providerSelector->clear();
    // No project, or a project whose provider is not in the list, gets a placeholder in row 0 with
    // an empty id.
    if (!matched) {
        m_providerSelector->addItem(llm_chat_page_parts::text(m_container, "llm.no_provider", "未配置模型服务"),
                                    QString());
        QFont small = m_providerSelector->font();
        small.setPixelSize(13);
        m_providerSelector->setItemData(0, small, Qt::FontRole);
        m_providerSelector->setItemData(0, scheme.onSurfaceVariant, Qt::ForegroundRole);
        // Disabled so that the placeholder can be shown as the current row but not picked from the
        // popup.
        if (auto *model = qobject_cast<QStandardItemModel *>(m_providerSelector->model()))
            model->item(0)->setEnabled(false);
    }
    for (const ProviderDetail &provider : *list)
        m_providerSelector->addItem(provider.displayLabel(), provider.id);
    // With a match there is no placeholder, so list positions equal rows: a match on the third
    // provider gives distance 2 and row 2. Without one, row 0 is the placeholder.
    m_providerSelector->setCurrentIndex(matched ? int(std::distance(list->begin(), match)) : 0);
    m_providerSelector->setMinimumWidth(m_toolbarWide ? 180 : 120);
    m_providerSelector->setMaximumWidth(m_toolbarWide ? 320 : 170);
    const QString tint = matched ? ThemeContextX::cssColor(scheme.surfaceContainerHighest)
                                 : ThemeContextX::cssColor(scheme.errorContainer, 0.3);
    m_providerSelector->setProperty("noProvider", !matched);
    m_providerArrow->setPixmap(
        AppIcons::pixmap(QStringLiteral("expand_more"), scheme.onSurfaceVariant, 18, devicePixelRatioF()));
    m_providerSelector->setStyleSheet(
        QStringLiteral("QComboBox#llm_provider_selector { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 2px 8px; color: %3; min-height: 22px; }"
                       "QComboBox#llm_provider_selector::drop-down { border: none; width: 22px; }")
            .arg(tint, ThemeContextX::cssColor(scheme.outlineVariant), ThemeContextX::cssColor(scheme.onSurface)));
}

// Takes both ids by value, since the coroutine outlives the caller's arguments once it suspends.
QCoro::Task<> LLMChatPage::switchProvider(QString projectId, QString providerId)
{
    QPointer<LLMChatPage> self(this);
    ProviderContainer &container = m_container;
    // The controller keeps the text of its own failure; this call's shows as a notice.
    container.notifier(exportErrorProvider).clear();
    auto call =
        container.notifier(llmChatControllerProvider).switchProvider(std::move(projectId), std::move(providerId));
    co_await call;
    // The page may have been destroyed during the wait; the guarded pointer is null then and no
    // notice is shown.
    if (!self)
        co_return;
    const std::optional<QString> failure = container.read(exportErrorProvider);
    if (failure)
        container.notifier(appFeedbackProvider).error(*failure);
}

void LLMChatPage::goToModelSettings()
{
    ProviderContainer &container = m_container;
    // Stops when the navigation did not happen, or when the channel is available and the notice
    // would not apply.
    if (!Navigator::go(this, QStringLiteral("/settings")) || isChannelAvailable())
        return;
    // Published after the move: a location change hides the bar shown before it.
    container.notifier(appFeedbackProvider)
        .info(llm_chat_page_parts::text(
            container, "llm.no_provider.needs_local_service",
            "模型服务由本地处理服务提供，精简版中无法添加。请升级到完整版后在设置中配置模型服务。"));
}
