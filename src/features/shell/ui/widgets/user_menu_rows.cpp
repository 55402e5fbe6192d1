/*
 * Builds the custom rows of the user menu and the certificate badge that a workspace row can carry
 * at its end. trustIconFor() reduces the trust map to a small model for one space, and
 * makeWorkspaceTrustBadge() turns that model into a widget, which a caller can pass as the
 * trailing content of addUserMenuRow(). The row paints its own hover background and, when clicked,
 * closes the menu before it triggers its action.
 */
#include "features/shell/ui/widgets/user_menu_rows.h"

#include "core/debug/keys/shell.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidgetAction>

namespace {

// Both pointers refer to string literals, so the struct owns nothing. They are read with
// fromLatin1(), so the texts have to stay within Latin-1.
struct TrustKindLook
{
    const char *labelKey;
    const char *icon;
};

// The switch has no default, which lets a compiler warn when a new kind is not handled. The return
// after it covers a value outside the enumerators and gives the same look as unspecified.
TrustKindLook lookOf(OsTrustStatusKind kind)
{
    switch (kind) {
    case OsTrustStatusKind::unspecified:
        return {"settings.os_trust.status.checking", "shield"};
    case OsTrustStatusKind::appOnly:
        return {"settings.os_trust.status.app_only", "shield"};
    case OsTrustStatusKind::notInstalled:
        return {"settings.os_trust.status.not_installed", "shield"};
    case OsTrustStatusKind::installed:
        return {"settings.os_trust.status.installed", "verified_user"};
    case OsTrustStatusKind::failed:
        return {"settings.os_trust.status.failed", "gpp_bad"};
    case OsTrustStatusKind::unsupported:
        return {"settings.os_trust.status.unsupported", "shield"};
    case OsTrustStatusKind::staleFingerprint:
        return {"settings.os_trust.status.stale_fingerprint", "gpp_maybe"};
    case OsTrustStatusKind::invalidSpace:
        return {"settings.os_trust.status.invalid_space", "gpp_bad"};
    }
    return {"settings.os_trust.status.checking", "shield"};
}

// The default branch gives unspecified, appOnly and notInstalled the muted text colour. Unlike
// lookOf(), a new kind falls into it without a compiler warning.
QColor colorOf(OsTrustStatusKind kind, const ThemeData &theme)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    switch (kind) {
    case OsTrustStatusKind::installed:
        return status.success;
    case OsTrustStatusKind::failed:
    case OsTrustStatusKind::invalidSpace:
        return status.error;
    case OsTrustStatusKind::unsupported:
        return status.neutral;
    case OsTrustStatusKind::staleFingerprint:
        return status.warning;
    default:
        return theme.colorScheme.onSurfaceVariant;
    }
}

} // namespace

// The checks run from least to most specific knowledge: no value yet, a failed map, then the entry
// of this space. An error wins over a value the map may still hold.
TrustIconModel trustIconFor(ProviderContainer &container, const AsyncValue<OsTrustStatusMap> &map,
                            const QString &spaceId, const ThemeData &theme)
{
    // A reload that still has its previous value does not count as loading here, so the badge
    // keeps its icon instead of flickering back to the ring.
    if (map.isLoading() && !map.hasValue())
        return {.loading = true};
    // The starting kind stays in force when the map has no value or no entry for the space.
    OsTrustStatusInfo info{false, spaceId, OsTrustStatusKind::unspecified, QString()};
    if (map.hasError())
        info.kind = OsTrustStatusKind::failed;
    else if (const OsTrustStatusMap *value = map.valueOrNull(); value && value->contains(spaceId))
        info = value->value(spaceId);
    const TrustKindLook look = lookOf(info.kind);
    QString label = i18n::tr(&container, QString::fromLatin1(look.labelKey));
    // A failure's own message replaces the general label, but a message of nothing but blanks does
    // not, so the tooltip is never left without a status.
    if (info.kind == OsTrustStatusKind::failed && !info.message.trimmed().isEmpty())
        label = info.message;
    return {.loading = false,
            .icon = QString::fromLatin1(look.icon),
            .color = colorOf(info.kind, theme),
            .tooltip = i18n::tr(&container, QStringLiteral("user_menu.certificate.system_status"), {},
                                {{QStringLiteral("status"), label}})};
}

// The row takes its object name from the action, and its labels take theirs from the row. The
// action therefore needs its name before the row is constructed; for an action named "a" the title
// label is "a_title".
UserMenuRow::UserMenuRow(QMenu *menu, QWidgetAction *action, const Content &content)
    : QWidget(menu)
    , m_menu(menu)
    , m_action(action)
{
    setObjectName(action->objectName() + QStringLiteral("_row"));
    setMouseTracking(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(content.icon.pixmap(20, 20));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(content.title, this);
    title->setObjectName(objectName() + QStringLiteral("_title"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: %2;")
                             .arg(content.titleColor.name(QColor::HexArgb),
                                  content.bold ? QStringLiteral("600") : QStringLiteral("400")));
    texts->addWidget(title);
    if (!content.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(content.subtitle, this);
        subtitle->setObjectName(objectName() + QStringLiteral("_subtitle"));
        subtitle->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;")
                                    .arg(palette().color(QPalette::PlaceholderText).name(QColor::HexArgb)));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);
    // The row takes over the trailing widget whatever parent it had before, so one widget cannot
    // serve two rows.
    if (content.trailing) {
        content.trailing->setParent(this);
        row->addWidget(content.trailing);
    }
    setMinimumHeight(48);
    setMinimumWidth(260);
}

UserMenuRow::~UserMenuRow() = default;

// Only a left release inside the row counts, so pressing and then dragging off the row cancels the
// click. A disabled row swallows nothing useful and triggers nothing.
void UserMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled() || !rect().contains(event->position().toPoint()))
        return;
    // Closing the menu can lead to the destruction of the action and of this row. The guarded
    // local pointer survives that, and no member is read after close(). Closing first also means
    // that a dialog opened by the action does not compete with an open pop-up.
    QPointer<QWidgetAction> action(m_action);
    m_menu->close();
    if (action)
        action->trigger();
}

// Draws only the hover background; the child labels paint themselves on top. The inset keeps
// neighbouring highlights apart: a row of 260 by 48 gets a rounded area of 252 by 46.
void UserMenuRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered || !isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(palette().color(QPalette::Highlight), 0.12));
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 8, 8);
}

// The flag is what paintEvent() tests, and update() is needed because changing the flag does not
// repaint by itself.
void UserMenuRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void UserMenuRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

// The order matters: the action is named before the row is built, because the row's constructor
// reads that name. setDefaultWidget() then hands the row to the action, and the menu is the
// action's parent.
QWidgetAction *addUserMenuRow(QMenu *menu, const QString &name, const UserMenuRow::Content &content)
{
    auto *action = new QWidgetAction(menu);
    action->setObjectName(name);
    action->setText(content.title);
    action->setDefaultWidget(new UserMenuRow(menu, action, content));
    menu->addAction(action);
    return action;
}

// The badge has the same fixed width with a ring or an icon, so the row's layout does not shift
// when loading ends.
QWidget *makeWorkspaceTrustBadge(const TrustIconModel &model, bool emphasised, QWidget *parent)
{
    auto *badge = new QWidget(parent);
    badge->setObjectName(MCPDebugKeys::userMenuTrustBadge());
    badge->setFixedWidth(28);
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    // trustIconFor() leaves the colour unset while loading, so the ring falls back to grey.
    if (model.loading) {
        layout->addWidget(
            new ProgressRing(withOpacity(model.color.isValid() ? model.color : QColor(Qt::gray), 1.0), 18, 2, badge), 0,
            Qt::AlignCenter);
    } else {
        auto *icon = new QLabel(badge);
        icon->setObjectName(MCPDebugKeys::userMenuTrustIcon());
        icon->setPixmap(AppIcons::pixmap(model.icon, model.color, 18));
        icon->setToolTip(model.tooltip);
        layout->addWidget(icon, 0, Qt::AlignCenter);
    }
    // The effect sits on the badge and not on its child, so it fades ring and icon alike to 45
    // percent. The badge takes ownership of the effect.
    if (!emphasised) {
        auto *fade = new QGraphicsOpacityEffect(badge);
        fade->setOpacity(0.45);
        badge->setGraphicsEffect(fade);
    }
    return badge;
}
