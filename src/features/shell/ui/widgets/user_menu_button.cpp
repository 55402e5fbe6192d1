/*
 * Draws a pill-shaped user button and builds its popup menu from a snapshot of login, space and
 * workspace state. Provider watchers call refresh(), which rebuilds m_model through
 * buildUserMenuModel and keeps the trust map subscription in step with the login; the size hint,
 * the painting and the menu builders then work from that model. A click builds a new menu, and its
 * items pass a string value to select(), which requests a navigation or starts an account flow.
 * The model has to be rebuilt before trustKey() is used, since the key is derived from its
 * workspaces.
 */
#include "features/shell/ui/widgets/user_menu_button.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/shell.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/icons/icon_badge.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"
#include "features/identity/presentation/authorization_refresh.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/widgets/shell_text.h"
#include "features/shell/ui/widgets/user_menu_account_dialogs.h"
#include "features/shell/ui/widgets/user_menu_rows.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidgetAction>

namespace {

// The one space offered while signed out, and the id that separates public from private spaces in
// the model.
const QString kPublicSpaceId = QStringLiteral("public");

// Puts a plain widget into the menu as a header or heading. The action is disabled so it cannot be
// chosen, and it takes ownership of content.
QWidgetAction *labelAction(QMenu *menu, QWidget *content, const QString &name)
{
    auto *action = new QWidgetAction(menu);
    action->setObjectName(name);
    action->setDefaultWidget(content);
    action->setEnabled(false);
    menu->addAction(action);
    return action;
}

} // namespace

// Derives everything from its arguments, without touching providers. A status that is loading or
// failed counts as signed out even if it still carries a value, while name and email are still
// taken from that value. For example, a reload that keeps the name "Ann" gives the display name
// "Ann", the public space and the avatar "?".
UserMenuModel buildUserMenuModel(const AsyncValue<AuthStatus> &status, const QString &activeSpaceId,
                                 const QList<WorkspaceItem> &workspaces, const std::optional<I18nService> &tables)
{
    UserMenuModel model;
    const AuthStatus *value = status.valueOrNull();
    model.signedIn = value && !status.hasError() && !status.isLoading() && value->loggedIn;
    // The active id passed in is ignored while signed out, so a private space left over from a
    // session cannot show up.
    model.activeSpaceId = model.signedIn ? activeSpaceId : kPublicSpaceId;
    if (model.signedIn)
        model.workspaces = workspaces;
    else
        model.workspaces = {WorkspaceItem{
            kPublicSpaceId, shellText(tables, QStringLiteral("user_menu.public_space"), QStringLiteral("公共空间")),
            true, false}};
    const QString name = value ? value->displayName.trimmed() : QString();
    model.displayName = name;
    if (name.isEmpty())
        model.displayName = shellText(tables, QStringLiteral("auth.not_logged_in"), QStringLiteral("未登录"));
    model.secondaryText = value ? value->email : QString();
    // The name "ann" gives "A". Signed out, the letter is "?" even when a name is known.
    model.avatarLetter = model.signedIn && !name.isEmpty() ? name.left(1).toUpper() : QStringLiteral("?");
    model.privateSpace = model.activeSpaceId != kPublicSpaceId;
    // If no workspace carries the active id, activeSpaceName stays unset and the painting falls
    // back to the id.
    for (const WorkspaceItem &item : model.workspaces) {
        if (item.id == model.activeSpaceId)
            model.activeSpaceName = item.name;
    }
    return model;
}

// Registers the watchers that keep the button current. The callbacks for login, space, workspaces
// and authorization ignore the delivered value, because refresh() reads its providers again and
// builds the model from one common state.
UserMenuButton::UserMenuButton(ProviderContainer &container, QWidget *parent)
    : QAbstractButton(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::userMenuButton());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &UserMenuButton::openMenu);
    // The theme affects neither the model nor the size, so a repaint is enough.
    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_theme = theme;
        update();
    });
    // The tables are stored before refresh() runs, since the model's texts, the tooltip and the
    // accessible name are all looked up in m_tables.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        refresh();
    });
    m_watcher.watch(authStatusProvider, [this](const AsyncValue<AuthStatus> &) { refresh(); });
    m_watcher.watch(activeSpaceIdProvider, [this](const QString &) { refresh(); });
    m_watcher.watch(workspaceListProvider, [this](const QList<WorkspaceItem> &) { refresh(); });
    m_watcher.watch(authorizationRefreshProvider, [this](const AuthorizationRefreshPhase &) { refresh(); });
}

UserMenuButton::~UserMenuButton() = default;

// The two modes differ in width, so the layout is told to ask sizeHint() again besides the
// repaint. An unchanged value returns early and causes no new layout.
void UserMenuButton::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

void UserMenuButton::refresh()
{
    // Comes first because trustKey() below reads the workspaces of the new model, not those of the
    // previous one.
    m_model = buildUserMenuModel(m_container.read(authStatusProvider), m_container.read(activeSpaceIdProvider),
                                 m_container.read(workspaceListProvider), m_tables);
    // The trust map of the listed spaces loads while signed in, so the menu finds it ready.
    const QString key = m_model.signedIn ? trustKey() : QString();
    if (!m_model.signedIn) {
        // Forgetting the key together with the subscription makes the next login subscribe again,
        // even when it lists the same spaces.
        m_trust.close();
        m_trustKey.reset();
    } else if (m_trustKey != key) {
        // An unset m_trustKey differs from every key, so the first refresh after a login gets
        // here. Later refreshes with the same spaces skip this branch and keep the running
        // subscription.
        m_trustKey = key;
        // The listener does nothing on purpose: buildWorkspaceItems reads the value under the same
        // key when a menu is built. The assignment replaces the subscription for the previous set
        // of spaces.
        m_trust = m_container.listen(osTrustStatusMapProvider(key),
                                     [](const AsyncValue<OsTrustStatusMap> *, const AsyncValue<OsTrustStatusMap> &) {});
    }
    setToolTip(shellText(m_tables, QStringLiteral("user_menu.open"), QStringLiteral("打开用户菜单")));
    setAccessibleName(shellText(m_tables, QStringLiteral("user_menu.open_for"),
                                QStringLiteral("打开 {name} 的用户菜单"),
                                {{QStringLiteral("name"), m_model.displayName}}));
    // The display name may have changed, and the full width depends on it.
    updateGeometry();
    update();
}

// Compact, the width is the 36 pixel avatar plus 6 on either side. Otherwise the fixed parts add
// up to 88: a name 60 pixels wide counts as 61 and gives 149, while one of 200 is capped at 150
// and gives 238. These numbers have to match the offsets in paintEvent.
QSize UserMenuButton::sizeHint() const
{
    if (m_compact)
        return QSize(36 + 12, 44);
    // Measured in the weight it is painted in, so the name is not cut short.
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    const int text = std::min(150, QFontMetrics(nameFont).horizontalAdvance(m_model.displayName) + 1);
    return QSize(8 + 36 + 10 + text + 6 + 18 + 10, 44);
}

// Paints from back to front: pill, focus ring, avatar, texts, arrow. Later steps rely on the pen,
// brush and font set just before them, so moving one changes its look.
void UserMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = m_theme.colorScheme;
    QPainterPath pill;
    // The half pixel inset centres the one pixel outline on whole pixels, and the radius of 22 is
    // half the height of 44, which rounds the ends fully.
    pill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    painter.fillPath(pill, scheme.surfaceContainerLow);
    painter.setPen(QPen(withOpacity(scheme.outlineVariant, 0.6), 1));
    painter.drawPath(pill);
    if (hasFocus()) {
        // The inset of 1 keeps the two pixel pen inside the widget. No brush has been set yet, so
        // the ring does not cover the pill's fill.
        painter.setPen(QPen(scheme.primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 21, 21);
    }
    const int pad = m_compact ? 6 : 4;
    const QRectF box(pad, (height() - 36) / 2.0, 36, 36);
    QRectF circle = box;
    // A private space gets a ring around a smaller avatar. The 2.5 pixel pen is inset by half its
    // width, so the ring covers 0 to 2.5 from the edge of the box; the avatar starts at 4.5, which
    // leaves a gap of 2.
    if (m_model.privateSpace) {
        // A theme may leave the tertiary colour unset; the secondary colour then draws the ring.
        const QColor ring = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
        painter.setPen(QPen(ring, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(1.25, 1.25, -1.25, -1.25));
        circle = box.adjusted(4.5, 4.5, -4.5, -4.5);
    }
    painter.setPen(QPen(scheme.onPrimary, 2));
    painter.setBrush(scheme.primary);
    // Inset by half the pen width, so the outline stays within circle.
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    QFont letterFont = font();
    letterFont.setPixelSize(15);
    letterFont.setWeight(QFont::Bold);
    painter.setFont(letterFont);
    painter.setPen(scheme.onPrimary);
    painter.drawText(circle, Qt::AlignCenter, m_model.avatarLetter);
    // Compact mode shows the avatar alone, without texts or arrow.
    if (m_compact)
        return;
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(scheme.onSurface);
    const double textLeft = box.right() + 10;
    // The 34 pixels kept free on the right are the arrow's offset of 28 plus a gap of 6. At the
    // hinted width of 149 the text starts at 50 and gets 65 pixels, enough for the 60 pixel name
    // it was computed from.
    const double textWidth = std::min(150.0, width() - textLeft - 34);
    // Uses the metrics of the painter's current font, so the name font has to be set before this
    // call.
    const QString name = painter.fontMetrics().elidedText(m_model.displayName, Qt::ElideRight, int(textWidth));
    // Signed in, name and space share the height. At 44 pixels the name's box runs from 4 to 24
    // and is aligned to its bottom, the space's box from 22 to 40 and is aligned to its top, so
    // the two lines meet around the middle. Signed out, the name is centred alone.
    if (m_model.signedIn) {
        painter.drawText(QRectF(textLeft, 4, textWidth, height() / 2.0 - 2), Qt::AlignLeft | Qt::AlignBottom, name);
        QFont spaceFont = font();
        spaceFont.setPixelSize(11);
        painter.setFont(spaceFont);
        painter.setPen(m_model.privateSpace ? scheme.tertiary : scheme.onSurfaceVariant);
        painter.drawText(QRectF(textLeft, height() / 2.0, textWidth, height() / 2.0 - 4), Qt::AlignLeft | Qt::AlignTop,
                         m_model.activeSpaceName.value_or(m_model.activeSpaceId));
    } else {
        painter.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    painter.drawPixmap(QPointF(width() - 28, (height() - 18) / 2.0),
                       AppIcons::pixmap(QStringLiteral("expand_more"), scheme.onSurfaceVariant, 18));
}

// Builds a new menu for each click, so it shows the model of that moment. A closed menu deletes
// itself through WA_DeleteOnClose; the branch here covers one that still exists.
void UserMenuButton::openMenu()
{
    if (m_menu)
        m_menu->deleteLater();
    m_menu = buildMenu();
    // Opens 6 pixels below a button of 44 pixels height and returns without waiting for a choice,
    // which arrives later through select().
    m_menu->popup(mapToGlobal(QPoint(0, 50)));
}

// The order of the three calls is the order of the sections in the menu.
QMenu *UserMenuButton::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(MCPDebugKeys::userMenu());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    buildMenuHeader(menu);
    buildWorkspaceItems(menu);
    buildAccountItems(menu);
    return menu;
}

// value does three jobs: it ends the object name, is stored as the action's data and is what
// select() receives. A new value therefore needs a matching branch in select().
QAction *UserMenuButton::addMenuItem(QMenu *menu, const QString &value, const QString &icon, const QString &text,
                                     const QColor &color)
{
    QAction *action = menu->addAction(AppIcons::icon(icon, color, 20), text);
    action->setObjectName(QStringLiteral("user_menu_item_") + value);
    action->setData(value);
    connect(action, &QAction::triggered, this, [this, value] { select(value); });
    return action;
}

// The counterpart of addMenuItem for rows with a subtitle, with the same use of value. The last
// two fields mark the row as not active and without a badge.
QWidgetAction *UserMenuButton::addMenuRow(QMenu *menu, const QString &value, const QString &icon, const QString &title,
                                          const QString &subtitle, const QColor &color)
{
    QWidgetAction *action = addUserMenuRow(menu, QStringLiteral("user_menu_item_") + value,
                                           {AppIcons::icon(icon, color, 20), title, subtitle, color, false, nullptr});
    action->setData(value);
    connect(action, &QAction::triggered, this, [this, value] { select(value); });
    return action;
}

void UserMenuButton::buildMenuHeader(QMenu *menu)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    auto *header = new QWidget(menu);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 16, 8);
    auto *headerAvatar = new QLabel(header);
    // The badge turns to the neutral status colour while signed out, matching the "?" that the
    // model supplies as its letter.
    headerAvatar->setPixmap(
        letterBadge(m_model.avatarLetter, scheme.onPrimary, m_model.signedIn ? scheme.primary : status.neutral, 36));
    headerRow->addWidget(headerAvatar);
    auto *headerText = new QVBoxLayout;
    auto *name = new QLabel(m_model.displayName, header);
    name->setObjectName(MCPDebugKeys::userMenuHeaderName());
    QFont bold = name->font();
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    headerText->addWidget(name);
    // While signed out the email is replaced by the sign-in state, even if the model still holds
    // one. A name kept from the status then has the "not logged in" text below it.
    const QString secondaryText =
        m_model.signedIn ? m_model.secondaryText
                         : shellText(m_tables, QStringLiteral("auth.not_logged_in"), QStringLiteral("未登录"));
    // A signed-out user without a name already reads the sign-in state as the name.
    if (secondaryText != m_model.displayName) {
        auto *secondary = new QLabel(secondaryText, header);
        secondary->setObjectName(MCPDebugKeys::userMenuHeaderSecondary());
        QFont small = secondary->font();
        small.setPixelSize(12);
        secondary->setFont(small);
        headerText->addWidget(secondary);
    }
    headerRow->addLayout(headerText, 1);
    labelAction(menu, header, QStringLiteral("user_menu_header"));
    menu->addSeparator();
}

// Adds the heading, one entry per space and a closing separator. With no spaces it adds nothing,
// so the menu shows no empty section.
void UserMenuButton::buildWorkspaceItems(QMenu *menu)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    if (!m_model.workspaces.isEmpty()) {
        auto *heading = new QLabel(shellText(m_tables, QStringLiteral("user_menu.workspaces")), menu);
        heading->setContentsMargins(16, 8, 16, 4);
        QFont headingFont = heading->font();
        headingFont.setPixelSize(12);
        headingFont.setWeight(QFont::DemiBold);
        heading->setFont(headingFont);
        labelAction(menu, heading, QStringLiteral("user_menu_workspaces_heading"));
        // Read under the key refresh() subscribed with, so it meets the map that is already
        // loading or loaded. Signed out, an empty map is used and the provider is not touched.
        const AsyncValue<OsTrustStatusMap> trust = m_model.signedIn
                                                       ? m_container.read(osTrustStatusMapProvider(trustKey()))
                                                       : AsyncValue<OsTrustStatusMap>::data({});
        for (const WorkspaceItem &workspace : m_model.workspaces) {
            const bool active = workspace.id == m_model.activeSpaceId;
            // select() recognises the prefix and takes what follows it as the space id.
            const QString value = QStringLiteral("workspace:") + workspace.id;
            const QIcon icon =
                AppIcons::icon(active ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                               active ? scheme.primary : scheme.onSurfaceVariant, 20);
            const QString subtitle = shellText(m_tables, QStringLiteral("common.default"), QStringLiteral("默认"));
            // Signed out, the space is a plain action without a trust badge. Qt menus set the text
            // after the tab in the shortcut column, which puts the subtitle at the right.
            if (!m_model.signedIn) {
                QAction *action = addMenuItem(menu, value, QString(), workspace.name + QStringLiteral("\t") + subtitle,
                                              scheme.primary);
                // Replaces the icon made from the empty name passed above, since addMenuItem takes
                // one colour and this icon's colour depends on the active state.
                action->setIcon(icon);
                QFont font = action->font();
                font.setWeight(active ? QFont::DemiBold : QFont::Normal);
                action->setFont(font);
                continue;
            }
            QWidget *badge =
                makeWorkspaceTrustBadge(trustIconFor(m_container, trust, workspace.id, m_theme), true, nullptr);
            // Added directly rather than through addMenuRow, which fixes the active flag and the
            // badge. The data and the connection to select() therefore have to be set here as
            // well.
            QWidgetAction *row = addUserMenuRow(menu, QStringLiteral("user_menu_item_") + value,
                                                {icon, workspace.name, subtitle, scheme.onSurface, active, badge});
            row->setData(value);
            connect(row, &QAction::triggered, this, [this, value] { select(value); });
        }
        menu->addSeparator();
    }
}

// Signed in, the section has profile, authorization, account switch and local profile entries,
// then the settings, and after the separator unbinding and logout. Signed out, just the settings
// and the login remain.
void UserMenuButton::buildAccountItems(QMenu *menu)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    if (m_model.signedIn) {
        addMenuItem(menu, QStringLiteral("edit"), QStringLiteral("edit"),
                    shellText(m_tables, QStringLiteral("settings.edit_profile")), scheme.onSurface);
        // Read when the menu is built; a menu already open keeps the title and the enabled state
        // it started with.
        const bool running = m_container.read(authorizationRefreshProvider) == AuthorizationRefreshPhase::running;
        QAction *sync = addMenuRow(
            menu, QStringLiteral("sync_certs"), QStringLiteral("sync"),
            running ? shellText(m_tables, QStringLiteral("auth.syncing_certificates"), QStringLiteral("刷新授权"))
                    : shellText(m_tables, QStringLiteral("user_menu.refresh_certificates"), QStringLiteral("刷新授权")),
            shellText(m_tables, QStringLiteral("user_menu.refresh_certificates.desc"),
                      QStringLiteral("同步最新权益与设备证书")),
            scheme.onSurface);
        // Disabled during a running refresh, so a second one cannot be started from this entry,
        // and also while no profile identity scope exists.
        sync->setEnabled(!running && m_container.read(profileIdentityScopeProvider).has_value());
        addMenuRow(menu, QStringLiteral("switch_profile"), QStringLiteral("switch_account"),
                   shellText(m_tables, QStringLiteral("user_menu.switch_profile"), QStringLiteral("切换账号")),
                   shellText(m_tables, QStringLiteral("user_menu.switch_profile.desc"),
                             QStringLiteral("退出当前账号并重新验证目标账号")),
                   scheme.onSurface);
        addMenuItem(menu, QStringLiteral("manage_profiles"), QStringLiteral("manage_accounts"),
                    shellText(m_tables, QStringLiteral("user_menu.manage_profiles"), QStringLiteral("管理本机账号")),
                    scheme.onSurface);
    }
    addMenuItem(menu, QStringLiteral("settings"), QStringLiteral("settings"),
                shellText(m_tables, QStringLiteral("user_menu.system_settings")), scheme.onSurface);
    menu->addSeparator();
    if (!m_model.signedIn) {
        addMenuItem(menu, QStringLiteral("login"), QStringLiteral("login"),
                    shellText(m_tables, QStringLiteral("user_menu.login")), scheme.primary);
    } else {
        addMenuRow(
            menu, QStringLiteral("unbind_device"), QStringLiteral("link_off"),
            shellText(m_tables, QStringLiteral("user_menu.unbind_device"), QStringLiteral("解绑此设备")),
            shellText(m_tables, QStringLiteral("user_menu.unbind_device.desc"), QStringLiteral("联网吊销本机证书")),
            scheme.onSurface);
        addMenuItem(menu, QStringLiteral("logout"), QStringLiteral("logout"),
                    shellText(m_tables, QStringLiteral("user_menu.logout")), status.error);
    }
}

// Maps the value of a chosen item to its action. Navigation is left to whoever receives the
// signal, and the account flows get this button as their context, so they stop showing results
// once it is destroyed. A value that matches no branch is ignored.
void UserMenuButton::select(const QString &value)
{
    namespace Account = UserMenuAccountDialogs;
    if (value == QLatin1String("settings")) {
        Q_EMIT navigationRequested(QStringLiteral("/settings"));
    } else if (value == QLatin1String("edit")) {
        Q_EMIT navigationRequested(QStringLiteral("/settings/profile"));
    } else if (value == QLatin1String("sync_certs")) {
        // Passes a guarded pointer, which turns null if the button is destroyed while the refresh
        // runs.
        fireAndForget(refreshAuthorization(QPointer<QObject>(this), m_container));
    } else if (value == QLatin1String("switch_profile")) {
        fireAndForget(Account::switchAccountWithReauthentication(m_container, this));
    } else if (value == QLatin1String("manage_profiles")) {
        fireAndForget(Account::showProfileManager(m_container, this));
    } else if (value == QLatin1String("unbind_device")) {
        Account::confirmUnbindDevice(m_container, this);
    } else if (value == QLatin1String("login")) {
        Account::showLoginDialog(m_container, this);
    } else if (value == QLatin1String("logout")) {
        fireAndForget(Account::logout(m_container, this, LogoutMode::signOut));
    } else if (value.startsWith(QLatin1String("workspace:"))) {
        // Spaces can only be chosen while signed in.
        if (!m_container.read(isLoggedInProvider))
            return;
        // Reached after a fresh login check, since the session may have ended after the menu was
        // built. The prefix has 10 characters, so "workspace:public" gives "public", and an id
        // that contains a colon stays whole.
        const QString id = value.mid(int(qstrlen("workspace:")));
        // The id stands in as the label when the current list no longer has the space. The list is
        // read anew rather than taken from the model the menu was built from.
        QString label = id;
        for (const WorkspaceItem &workspace : m_container.read(workspaceListProvider)) {
            if (workspace.id == id)
                label = workspace.name;
        }
        fireAndForget(Account::switchSpace(m_container, this, id, label));
    }
}

// Turns the ids of the model's workspaces into the key of the trust map. refresh() and
// buildWorkspaceItems both go through here, which keeps the subscribed map and the one read for
// the badges the same; building the key differently in one place would separate them.
QString UserMenuButton::trustKey() const
{
    QList<QString> ids;
    for (const WorkspaceItem &workspace : m_model.workspaces)
        ids << workspace.id;
    return osTrustStatusMapKey(ids);
}
