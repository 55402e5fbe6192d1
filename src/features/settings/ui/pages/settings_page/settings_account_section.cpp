/*
 * Fills the account card of the settings page and signs the user out. Provider watches set up once
 * at build time drive the drawing: a change of login or real-name state rebuilds the rows through
 * renderAccount, while authorization progress and the identity scope touch just the refresh row
 * through renderRefreshTile. Both renders read the current provider values again instead of using
 * the value passed to the watch. Sign-out goes from confirmLogout, which asks, to runLogout, which
 * awaits the notifier and reports the outcome. Work that can outlast the page holds it through a
 * QPointer.
 */
#include "core/debug/keys/settings.h"
#include "features/settings/ui/pages/settings_page/settings_page.h"

#include "core/async/uncaught_error.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/identity/presentation/authorization_refresh.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/settings/ui/widgets/settings_section_builder.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

// Creates an empty card and registers the watches; the rows come from renderAccount. The card is
// made first because the callbacks draw into it.
void SettingsPage::buildAccountSection()
{
    m_account = new SettingsCardSection(QStringLiteral("account_circle"), m_list);
    m_account->setObjectName(MCPDebugKeys::settingsAccountSection());
    m_watcher.watch(isLoggedInProvider, [this](bool) { renderAccount(); });
    m_watcher.watch(realNameStatusProvider, [this](const AsyncValue<RealNameStatusResult> &) { renderAccount(); });
    m_watcher.watch(authorizationRefreshProvider, [this](AuthorizationRefreshPhase) { renderRefreshTile(); });
    m_watcher.watch(profileIdentityScopeProvider,
                    [this](const std::optional<ProfileIdentityScope> &) { renderRefreshTile(); });
}

// The colours are written into the style sheet as fixed values, so an existing avatar does not
// follow a theme change. applyTheme therefore has renderAccount make a new one.
QWidget *SettingsPage::accountAvatar(const QString &initial)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    auto *avatar = new QLabel(initial);
    avatar->setObjectName(MCPDebugKeys::settingsAccountAvatar());
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 24 is half of the fixed 48 pixel side, which turns the square label into a
    // circle.
    avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 24px; font-size: 20px;"
                                         " font-weight: 700; }")
                              .arg(ThemeContextX::cssColor(scheme.primary), ThemeContextX::cssColor(scheme.onPrimary)));
    auto *shadow = new QGraphicsDropShadowEffect(avatar);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 50));
    // The label takes ownership of the effect, so the shadow is destroyed together with the
    // avatar.
    avatar->setGraphicsEffect(shadow);
    return avatar;
}

// Makes one row with a tinted icon. An empty onTap gives a row that is neither tappable nor
// connected, which the refresh row relies on to add its own handling. The tile has no parent here;
// it gets one when the caller adds it to the layout.
SettingsTile *SettingsPage::accountActionTile(const QColor &color, const QString &icon, std::function<void()> onTap,
                                              const QString &subtitle, const QString &title, const QString &key,
                                              bool chevron)
{
    auto *tile = new SettingsTile;
    auto *mark = new QLabel;
    mark->setFixedSize(36, 36);
    mark->setAlignment(Qt::AlignCenter);
    // A 20 pixel icon centred in the 36 pixel label leaves 8 pixels of tinted background on each
    // side.
    mark->setPixmap(AppIcons::icon(icon, color, 20).pixmap(20, 20));
    mark->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(ThemeContextX::cssColor(color, 0.1)));
    tile->setLeading(mark);
    tile->setTitle(title);
    tile->setSubtitle(subtitle);
    tile->setChevron(chevron);
    if (!key.isEmpty())
        tile->setObjectName(key);
    // Tested before the connect below moves onTap away, since a moved-from std::function has no
    // dependable state.
    tile->setTappable(bool(onTap));
    if (onTap)
        connect(tile, &SettingsTile::tapped, this, std::move(onTap));
    return tile;
}

// Discards the old rows and builds new ones from the current login state, name, texts and colours.
// It can be called at any time and as often as needed. Pointers to the old rows must not be kept
// across a call, because the tiles go away with their container widget.
void SettingsPage::renderAccount()
{
    // The card is null until buildAccountSection has run, so an earlier call has nothing to draw
    // into.
    if (!m_account)
        return;
    const bool loggedIn = m_container.read(isLoggedInProvider);
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    m_account->setTitle(text(QStringLiteral("settings.account")));

    // The entries are made anew when the login state or the texts change.
    if (m_accountEntries) {
        // Out of the tree at once, freed once the current event is done.
        m_account->entries()->removeWidget(m_accountEntries);
        m_accountEntries->hide();
        m_accountEntries->setParent(nullptr);
        m_accountEntries->deleteLater();
    }
    m_accountEntries = new QWidget(m_account->card());
    m_accountEntries->setObjectName(MCPDebugKeys::settingsAccountEntries());
    auto *column = new QVBoxLayout(m_accountEntries);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_account->addEntry(m_accountEntries);
    m_renderedLoggedIn = loggedIn;
    m_accountRendered = true;

    m_accountHeader = new SettingsTile(m_accountEntries);
    m_accountHeader->setObjectName(MCPDebugKeys::settingsAccountHeader());
    // The title and the avatar treat an empty name differently: the title stays blank, while
    // initialOf still yields "G".
    m_accountHeader->setLeading(accountAvatar(initialOf(m_displayName)));
    m_accountHeader->setTitle(m_displayName);
    m_accountHeader->setTitleColor(scheme.onSurface, 700);
    // The previous badge belonged to the discarded rows, so the pointer is cleared even when no
    // new badge follows.
    m_verifiedBadge = nullptr;
    const AsyncValue<RealNameStatusResult> realName = m_container.read(realNameStatusProvider);
    // The badge needs a settled, error-free status that is verified. A value that is still held
    // during a reload or next to an error does not count, so the badge is left out until the
    // status settles again.
    if (!realName.isLoading() && !realName.hasError() && realName.valueOrNull()
        && realName.valueOrNull()->status == RealNameVerificationStatus::verified) {
        m_verifiedBadge = new QLabel;
        m_verifiedBadge->setObjectName(MCPDebugKeys::settingsAccountVerified());
        m_verifiedBadge->setPixmap(AppIcons::icon(QStringLiteral("verified"), status.success, 18).pixmap(18, 18));
        m_verifiedBadge->setToolTip(text(QStringLiteral("auth.verified")));
        m_accountHeader->setTitleSuffix(m_verifiedBadge);
    }
    m_accountHeader->setSubtitle(loggedIn ? QString() : text(QStringLiteral("auth.not_logged_in")));
    column->addWidget(m_accountHeader);
    column->addWidget(settingsDivider(m_accountEntries));
    // The old tile is on its way to deletion. When logged out the pointer stays null, and
    // renderRefreshTile then ignores authorization changes.
    m_refreshTile = nullptr;

    // Logged out, the card ends after the header and a single login row; none of the account
    // actions below are created.
    if (!loggedIn) {
        SettingsTile *login = accountActionTile(
            status.info, QStringLiteral("login"), [this] { fireAndForget(showAuthLoginDialog(m_container, this)); },
            text(QStringLiteral("auth.login_hint")), text(QStringLiteral("auth.login_register")),
            QStringLiteral("settings_account_login"));
        column->addWidget(login);
        return;
    }
    QList<SettingsTile *> tiles;
    tiles << accountActionTile(
        scheme.primary, QStringLiteral("edit"), [this] { Navigator::go(this, QStringLiteral("/settings/profile")); },
        text(QStringLiteral("auth.edit_profile.desc")), text(QStringLiteral("auth.edit_profile")),
        QStringLiteral("settings_account_edit_profile"), true);
    tiles << accountActionTile(
        scheme.secondary, QStringLiteral("workspaces_outline"),
        [this] { Navigator::go(this, QStringLiteral("/settings/spaces")); },
        text(QStringLiteral("space_management.entry.desc")), text(QStringLiteral("space_management.title")),
        QStringLiteral("settings_account_spaces"), true);
    // The empty callback leaves this row untappable for now. Its tap is connected separately
    // below, and renderRefreshTile decides when it may be tapped.
    m_refreshTile =
        accountActionTile(status.info, QStringLiteral("sync"), {}, text(QStringLiteral("auth.sync_cert.desc")),
                          text(QStringLiteral("auth.sync_cert")), QStringLiteral("settings_refresh_authorization"));
    // The refresh may still be running when the page is destroyed, so it receives a QPointer,
    // which turns null at that moment, and not a bare pointer.
    connect(m_refreshTile, &SettingsTile::tapped, this,
            [this] { fireAndForget(refreshAuthorization(QPointer<QObject>(this), m_container)); });
    tiles << m_refreshTile;
    SettingsTile *logout = accountActionTile(
        status.error, QStringLiteral("logout"), [this] { confirmLogout(); }, {}, text(QStringLiteral("auth.logout")),
        QStringLiteral("settings_account_logout"));
    logout->setTitleColor(status.error, 600);
    tiles << logout;
    // A divider goes before each row but the first, as the header already has one beneath it: four
    // rows get three dividers.
    for (int i = 0; i < tiles.size(); ++i) {
        if (i > 0)
            column->addWidget(settingsDivider(m_accountEntries));
        column->addWidget(tiles[i]);
    }
    // A refresh may already be running while the rows are rebuilt, so the new tile must take its
    // title and tappable state from the providers at once.
    renderRefreshTile();
}

// Updates the refresh row in place, without rebuilding the card.
void SettingsPage::renderRefreshTile()
{
    if (!m_refreshTile)
        return;
    const bool running = m_container.read(authorizationRefreshProvider) == AuthorizationRefreshPhase::running;
    m_refreshTile->setTitle(
        text(running ? QStringLiteral("auth.syncing_certificates") : QStringLiteral("auth.sync_cert")));
    // A tap needs both no refresh in progress and a present identity scope. With no refresh
    // running and no scope, the row shows its normal title but does not react.
    const bool enabled = !running && m_container.read(profileIdentityScopeProvider).has_value();
    m_refreshTile->setTappable(enabled);
}

// Nothing is signed out here: the confirm button starts runLogout, and cancelling just rejects the
// dialog.
void SettingsPage::confirmLogout()
{
    auto *dialog = new ResponsiveDialog(this, true);
    dialog->setObjectName(MCPDebugKeys::settingsLogoutDialog());
    dialog->setTitle(text(QStringLiteral("auth.logout.confirm")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *message = new QLabel(text(QStringLiteral("auth.logout.message")), content);
    message->setWordWrap(true);
    column->addWidget(message);
    // Unchecked at every open: the dialog is made anew each time.
    auto *removeCerts = new QCheckBox(text(QStringLiteral("auth.logout.remove_certs")), content);
    removeCerts->setObjectName(MCPDebugKeys::settingsLogoutRemoveCerts());
    removeCerts->setChecked(false);
    column->addWidget(removeCerts);
    auto *hint = new QLabel(text(QStringLiteral("auth.logout.remove_certs.desc")), content);
    hint->setWordWrap(true);
    hint->setContentsMargins(26, 0, 0, 0);
    hint->setStyleSheet(ThemeContextX::textCss(ThemeContextX::of(this).textTheme.bodySmall,
                                               ThemeContextX::of(this).colorScheme.onSurfaceVariant));
    column->addWidget(hint);
    dialog->setContent(content);
    auto *cancel = new QPushButton(text(QStringLiteral("common.cancel"), QStringLiteral("取消")), dialog);
    cancel->setObjectName(MCPDebugKeys::settingsLogoutCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *confirm =
        new QPushButton(text(QStringLiteral("auth.logout_confirm_btn"), QStringLiteral("Sign Out")), dialog);
    confirm->setObjectName(MCPDebugKeys::settingsLogoutConfirm());
    confirm->setProperty("variant", QStringLiteral("danger"));
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<SettingsPage> self(this);
    // The dialog is the connection's context, so the handler lives no longer than the dialog does.
    // The page is captured weakly because it is used after the dialog has closed.
    connect(confirm, &QPushButton::clicked, dialog, [self, dialog, removeCerts] {
        // The choice is copied before accept() closes the dialog, so nothing afterwards depends on
        // the checkbox still existing.
        const bool remove = removeCerts->isChecked();
        dialog->accept();
        if (self)
            fireAndForget(self->runLogout(remove));
    });
    // open() returns at once and does not wait for an answer, so the result can only arrive
    // through the button handlers.
    dialog->open();
    confirm->setFocus();
}

// Awaits the sign-out and then shows one message, success or error. The rows are not redrawn here;
// the login-state watch does that.
QCoro::Task<> SettingsPage::runLogout(bool removeCerts)
{
    QPointer<SettingsPage> self(this);
    ProviderContainer &container = m_container;
    QCoro::Task<bool> step = container.notifier(authNotifierProvider).logout(LogoutMode::signOut, removeCerts);
    const bool ok = co_await step;
    // The sign-out attempt has finished by now, so a page destroyed in the meantime only loses the
    // message.
    if (!self)
        co_return;
    if (ok) {
        ScaffoldMessengerX::showSuccess(container,
                                        text(QStringLiteral("auth.logged_out"), QStringLiteral("Signed out")));
        co_return;
    }
    // Read after the await so that it reflects this attempt. An error text from the notifier takes
    // precedence over the general failure message.
    const std::optional<QString> error = container.read(authNotifierProvider).error;
    ScaffoldMessengerX::showError(
        container, error ? *error : text(QStringLiteral("auth.logout_failed"), QStringLiteral("退出失败，请重试")));
}
