/*
 * Builds the settings page's "about" card and runs the update check that starts from one of its
 * rows. buildAboutSection() creates the rows once, renderAbout() writes their texts, and
 * renderUpdateTile() shows whether a check is running, which m_checking records. checkForUpdates()
 * is a coroutine that asks the update service, puts a question for each available component and
 * applies the ones accepted. The installed node agent version is read separately, with a
 * generation counter so that only the newest read counts. After each wait the code tests a
 * QPointer before it uses the page, which may have been closed.
 */
#include "core/async/outcome.h"
#include "core/debug/keys/settings.h"
#include "features/settings/ui/pages/settings_page/settings_page.h"

#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/update/update_providers.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/settings/ui/widgets/settings_section_builder.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace {

// An empty key leaves the tile without an object name. Tapping is not switched on here: the
// callers do that, and for the update row renderUpdateTile() does.
SettingsTile *forwardTile(QWidget *parent, const QString &icon, const QString &key)
{
    auto *tile = new SettingsTile(parent);
    tile->setLeadingIcon(icon);
    tile->setChevron(true);
    if (!key.isEmpty())
        tile->setObjectName(key);
    return tile;
}

// A modal question that completes with the user's answer.
QCoro::Task<bool> confirmUpdate(QWidget *parent, QString title, QString message, QString confirm, QString cancel,
                                QString confirmKey)
{
    AsyncResult<std::optional<bool>> answer;
    AppDialog::confirm(
        parent, title, message, confirm, [answer](std::optional<bool> result) mutable { answer.resolve(result); },
        cancel, confirmKey);
    // Closing the dialog without choosing gives an empty optional, which is taken as a refusal, so
    // nothing is installed without a clear yes.
    const std::optional<bool> result = co_await answer;
    co_return result.value_or(false);
}

// Completes when the dialog is closed, whatever the answer. The strings are taken by value so that
// the coroutine has its own copies while it is suspended; the parent is used only before the wait.
QCoro::Task<> showInfo(QWidget *parent, QString title, QString message, QString close)
{
    AsyncResult<void> closed;
    AppDialog::info(
        parent, title, message, [closed](std::optional<bool>) mutable { closed.resolve(); }, close);
    co_await closed;
}

} // namespace

// Makes the rows without titles, which renderAbout() supplies. The order in the loop below is the
// order in which the rows are added to the card.
void SettingsPage::buildAboutSection()
{
    m_about = new SettingsCardSection(QStringLiteral("info"), m_list);
    m_about->setObjectName(MCPDebugKeys::settingsAboutSection());
    m_versionTile = new SettingsTile(m_about->card());
    m_versionTile->setObjectName(MCPDebugKeys::settingsVersion());
    m_versionTile->setLeadingIcon(QStringLiteral("info_outline"));
    m_scopeTile =
        forwardTile(m_about->card(), QStringLiteral("fact_check"), QStringLiteral("settings_version_scope_entry"));
    m_scopeTile->setTappable(true);
    connect(m_scopeTile, &SettingsTile::tapped, this, &SettingsPage::openVersionScope);
    m_logsTile = forwardTile(m_about->card(), QStringLiteral("receipt_long"), MCPDebugKeys::settingsLogsEntry());
    m_logsTile->setTappable(true);
    connect(m_logsTile, &SettingsTile::tapped, this, &SettingsPage::openLogSettings);
    m_updateTile = forwardTile(m_about->card(), QStringLiteral("system_update"), MCPDebugKeys::settingsCheckUpdate());
    // Created without a colour; renderUpdateTile() sets it from the theme and also decides when
    // the ring is visible.
    m_updateRing = new ProgressRing(QColor(), 18, 2);
    m_updateRing->setObjectName(MCPDebugKeys::settingsCheckUpdateProgress());
    m_updateTile->setTrailing(m_updateRing);
    connect(m_updateTile, &SettingsTile::tapped, this, [this] { fireAndForget(checkForUpdates()); });
    m_licenseTile = forwardTile(m_about->card(), QStringLiteral("gavel"), MCPDebugKeys::settingsLicensesEntry());
    m_licenseTile->setTappable(true);
    connect(m_licenseTile, &SettingsTile::tapped, this, &SettingsPage::openLicenses);
    for (SettingsTile *tile : {m_versionTile, m_scopeTile, m_logsTile, m_updateTile, m_licenseTile})
        m_about->addEntry(tile);
    // The answer to a check for updates is a notice: it leaves the row pressed
    // and the one after it in view.
    AppFeedbackListener::keepClearOfNotices(m_updateTile);
    AppFeedbackListener::keepClearOfNotices(m_licenseTile);
    // Gives the update row its first state: with no check running, the ring is hidden, the chevron
    // is shown and the row can be tapped.
    renderUpdateTile();
}

void SettingsPage::renderAbout()
{
    m_about->setTitle(text(QStringLiteral("settings.about.title")));
    m_versionTile->setTitle(text(QStringLiteral("settings.about.version")));
    m_versionTile->setSubtitle(QString::fromLatin1(ClientUpdateService::uiVersion));
    m_scopeTile->setTitle(text(QStringLiteral("settings.scope.entry")));
    m_scopeTile->setSubtitle(text(QStringLiteral("settings.scope.entry.desc")));
    m_logsTile->setTitle(text(QStringLiteral("settings.logs.entry")));
    m_logsTile->setSubtitle(text(QStringLiteral("settings.logs.entry.desc")));
    m_updateTile->setTitle(text(QStringLiteral("settings.about.check_update")));
    // While the node agent's version is unknown, because it is still being read or the read
    // failed, the UI's own version stands in for it.
    m_updateTile->setSubtitle(text(QStringLiteral("settings.about.node_version")) + QStringLiteral(": ")
                              + m_nodeAgentVersion.value_or(QString::fromLatin1(ClientUpdateService::uiVersion)));
    m_licenseTile->setTitle(text(QStringLiteral("settings.about.license")));
}

// Ring, chevron and tapping all follow m_checking, so this must be called after each change to it.
void SettingsPage::renderUpdateTile()
{
    m_updateRing->setColor(ThemeContextX::of(this).colorScheme.primary);
    m_updateRing->setVisible(m_checking);
    m_updateTile->setChevron(!m_checking);
    m_updateTile->setTappable(!m_checking);
}

// Forgets the old version at once, so a stale one is not shown, and starts a read under a new
// number. It does not redraw; the row changes when the read ends or when the caller calls
// renderAbout().
void SettingsPage::refreshNodeAgentVersion()
{
    m_nodeAgentVersion.reset();
    fireAndForget(readNodeAgentVersion(++m_versionGeneration));
}

QCoro::Task<> SettingsPage::readNodeAgentVersion(quint64 generation)
{
    QPointer<SettingsPage> self(this);
    ClientUpdateOperations *updates = m_container.read(clientUpdateServiceProvider);
    auto read = awaitOutcome(updates->installedVersion(), {});
    const Outcome<QString> version = co_await read;
    // The page is tested before its counter, which is a member. A read overtaken by a newer one is
    // dropped: if 1 ends after 2 has started, m_versionGeneration is 2 and the result of 1 is
    // ignored.
    if (!self || generation != m_versionGeneration)
        co_return;
    // A failed read and an empty version are treated alike: both leave no value, and renderAbout()
    // falls back to the UI's version.
    m_nodeAgentVersion = version && !version->isEmpty() ? std::optional<QString>(*version) : std::nullopt;
    renderAbout();
}

// The row stays busy from the check until the last dialog is answered and the last update applied,
// so a second run cannot start in between.
QCoro::Task<> SettingsPage::checkForUpdates()
{
    QPointer<SettingsPage> self(this);
    ProviderContainer &container = m_container;
    ClientUpdateOperations *updates = container.read(clientUpdateServiceProvider);
    // Tested before m_checking is set, so a disabled service gives a warning and leaves the row as
    // it was.
    if (!updates->isEnabled()) {
        container.notifier(appFeedbackProvider).warning(text(QStringLiteral("settings.about.update_disabled")));
        co_return;
    }
    if (m_checking)
        co_return;
    m_checking = true;
    renderUpdateTile();
    try {
        QCoro::Task<QList<ComponentUpdateCheck>> check = updates->checkAll();
        QList<ComponentUpdateCheck> checks = co_await check;
        if (!self)
            co_return;
        QList<ComponentUpdateCheck> available;
        for (const ComponentUpdateCheck &c : checks) {
            if (c.available)
                available << c;
        }
        // Moves the node agent to the front and keeps the order of the rest: [ui, nodeAgent]
        // becomes [nodeAgent, ui]. Accepting the UI update ends this coroutine, so a node agent
        // placed after it would never be offered.
        std::stable_sort(available.begin(), available.end(), [](const auto &a, const auto &b) {
            return a.component == ClientComponent::nodeAgent && b.component != ClientComponent::nodeAgent;
        });
        // The loop below has nothing to go through in this case, so after the notice is closed
        // control passes straight to the reset at the end.
        if (available.isEmpty()) {
            QCoro::Task<> info = showInfo(this, text(QStringLiteral("settings.about.update_title")),
                                          text(QStringLiteral("settings.about.no_update")),
                                          text(QStringLiteral("settings.about.update_close")));
            co_await info;
        }
        for (const ComponentUpdateCheck &c : available) {
            if (!self)
                break;
            const bool node = c.component == ClientComponent::nodeAgent;
            const QString label = text(node ? QStringLiteral("settings.about.node_component")
                                            : QStringLiteral("settings.about.ui_component"));
            // Two lines: the component with its versions, such as "label 1.0 → 1.1", and the
            // release id below.
            const QString message = label + QLatin1Char(' ') + c.currentVersion + QStringLiteral(" → ") + c.version
                                    + QLatin1Char('\n') + c.releaseId;
            const QString key = QStringLiteral("settings_apply_update_")
                                + MCPDebugKeys::slug(node ? QStringLiteral("nodeAgent") : QStringLiteral("ui"));
            QCoro::Task<bool> ask = confirmUpdate(this, text(QStringLiteral("settings.about.update_title")), message,
                                                  text(QStringLiteral("settings.about.update_apply")),
                                                  text(QStringLiteral("settings.about.update_cancel")), key);
            const bool confirmed = co_await ask;
            if (!self)
                break;
            // A refusal concerns this component only; the next one is still offered.
            if (!confirmed)
                continue;
            // Applying the UI update is the last step of a run: control does not come back to the
            // loop or to the reset of m_checking below.
            if (!node) {
                QCoro::Task<> apply = updates->applyUiAndExit();
                co_await apply;
                co_return;
            }
            QCoro::Task<> apply = updates->applyNodeAgent();
            co_await apply;
            if (!self)
                break;
            // The installed version has just changed, so it is read again. The renderAbout() after
            // it redraws the row without the old number while that read may still be running.
            refreshNodeAgentVersion();
            renderAbout();
            container.notifier(appFeedbackProvider).success(text(QStringLiteral("settings.about.node_updated")));
        }
    } catch (const std::exception &) {
        // One handler covers the check and both kinds of update. text() belongs to the page, so
        // the message is given only if the page still exists.
        if (self)
            container.notifier(appFeedbackProvider).error(text(QStringLiteral("settings.about.update_failed")));
    }
    // Breaks, refusals and caught failures all end up here, so the row becomes usable again after
    // each of them if the page is still there.
    if (!self)
        co_return;
    m_checking = false;
    renderUpdateTile();
}
