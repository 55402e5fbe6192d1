/*
 * Turns a login status into one header row: avatar, name and email, then two small boxes with the
 * certificate count and expiry. The texts come from m_status, which setStatus stores before it
 * calls refresh; refresh rewrites texts, colours and style sheets with the current theme. A theme
 * change runs refresh again, while a resize runs only placeForWidth, which cuts the name anew and
 * shows or hides the boxes. The full name lives in the name label's tooltip, because the visible
 * text may be shortened.
 */
#include "features/auth/ui/widgets/profile_header.h"

#include "core/async/clock.h"
#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/domain/models/auth_input_rules.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// Half the avatar's side: the label is 2 * 30 = 60 pixels square, and a corner radius of 30 rounds
// that square into a circle. Size and style sheet both use this value, so they change together.
constexpr int kAvatarRadius = 30;

} // namespace

ProfileHeaderMetric::ProfileHeaderMetric(const QString &key, QWidget *parent)
    : QFrame(parent)
{
    // The style sheet built in set selects the frame by this object name, so the key must also
    // work as a style sheet id.
    setObjectName(key);
    setFixedWidth(112);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_value = new QLabel(this);
    m_value->setObjectName(key + QStringLiteral("_value"));
    m_value->setAlignment(Qt::AlignCenter);
    m_label = new QLabel(this);
    m_label->setObjectName(key + QStringLiteral("_label"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    column->addWidget(m_icon);
    column->addWidget(m_value);
    column->addWidget(m_label);
}

ProfileHeaderMetric::~ProfileHeaderMetric() = default;

// Reads the theme on each call and keeps only the given colour. The box does not watch for theme
// changes itself, so its owner has to call this again after one.
void ProfileHeaderMetric::set(const QString &label, const QString &value, const QString &icon, const QColor &color)
{
    m_color = color;
    const ThemeData &theme = ThemeContextX::of(this);
    m_icon->setPixmap(AppIcons::icon(icon, color, 22).pixmap(22, 22));
    m_value->setText(value);
    m_value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, color, 1.0, 700));
    m_label->setText(label);
    m_label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant));
    // The # selector keeps background and border on this frame; a rule without a selector would
    // also reach the labels inside it.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(objectName(), ThemeContextX::cssColor(color, 0.08), ThemeContextX::cssColor(color, 0.18)));
}

QString ProfileHeaderMetric::label() const
{
    return m_label->text();
}

QString ProfileHeaderMetric::value() const
{
    return m_value->text();
}

ProfileHeader::ProfileHeader(ProviderContainer &container, const Clock &clock, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_clock(clock)
{
    setObjectName(MCPDebugKeys::profileHeader());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    m_avatar = new QLabel(this);
    m_avatar->setObjectName(MCPDebugKeys::profileHeaderAvatar());
    m_avatar->setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
    m_avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = new QLabel(this);
    m_name->setObjectName(MCPDebugKeys::profileHeaderName());
    // An explicit minimum replaces the one a label derives from its text, so a long name cannot
    // force the header wide. placeForWidth uses the same 40 as its lower limit.
    m_name->setMinimumWidth(40);
    m_email = new QLabel(this);
    m_email->setObjectName(MCPDebugKeys::profileHeaderEmail());
    m_email->setMinimumWidth(40);
    names->addStretch();
    names->addWidget(m_name);
    names->addWidget(m_email);
    names->addStretch();
    row->addLayout(names, 1);
    m_certificates = new ProfileHeaderMetric(QStringLiteral("profile_header_certificates"), this);
    m_expiry = new ProfileHeaderMetric(QStringLiteral("profile_header_expiry"), this);
    row->addWidget(m_certificates);
    row->addWidget(m_expiry);
    // Comes last because refresh writes to the child widgets created above. The default status is
    // shown until setStatus is called.
    refresh();
}

ProfileHeader::~ProfileHeader() = default;

QString ProfileHeader::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

void ProfileHeader::setStatus(const AuthStatus &status)
{
    m_status = status;
    refresh();
}

void ProfileHeader::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeForWidth();
}

void ProfileHeader::placeForWidth()
{
    // Cuts the tooltip text and not the label's current text: a name shortened once would
    // otherwise stay short after the header grows again.
    m_name->setText(m_name->fontMetrics().elidedText(m_name->toolTip(), Qt::ElideRight, std::max(40, m_name->width())));
    const bool wide = AppLayoutConstraints::isMediumOrWider(width());
    m_certificates->setVisible(wide);
    m_expiry->setVisible(wide);
}

void ProfileHeader::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Its own style sheet is set in refresh, which sends a style change too.
    if (ThemeContextX::isThemeChange(event) && !m_refreshing)
        refresh();
}

void ProfileHeader::refresh()
{
    // The rollback object restores the flag on every way out, also when an exception leaves the
    // function.
    QScopedValueRollback refreshing(m_refreshing, true);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    // Falls back from display name to email to "Guest", so the name is not empty when avatarLetter
    // takes it.
    QString name = m_status.displayName;
    if (name.isEmpty())
        name = m_status.email;
    if (name.isEmpty())
        name = QStringLiteral("Guest");
    m_avatar->setText(avatarLetter(name));
    m_avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; %4 }")
                                .arg(ThemeContextX::cssColor(scheme.primary), ThemeContextX::cssColor(scheme.onPrimary))
                                .arg(kAvatarRadius)
                                .arg(QStringLiteral("font-size: 26px; font-weight: 700;")));
    m_name->setStyleSheet(ThemeContextX::textCss(theme.textTheme.headlineSmall, scheme.onSurface, 1.0, 700));
    // Has to be set before placeForWidth runs below, since that is where the name label gets its
    // text from.
    m_name->setToolTip(name);
    m_email->setText(m_status.email.isEmpty() ? text(QStringLiteral("auth.not_logged_in"), QStringLiteral("未登录"))
                                              : m_status.email);
    m_email->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));

    m_certificates->set(text(QStringLiteral("auth.profile.valid_certs"), QStringLiteral("有效证书")),
                        QString::number(m_status.validCertCount), QStringLiteral("verified"), status.success);
    // One clock reading decides both the word and the colour of the expiry box, so the two cannot
    // disagree.
    const bool soon = m_status.certExpiringSoon(m_clock.now());
    // Converted to local time before the date is taken: 20:00 UTC shows as the next day at UTC+8.
    // Without an expiry a caption stands in for the date.
    const QString expiry = m_status.nearestExpiry
                               ? m_status.nearestExpiry->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"))
                               : text(QStringLiteral("auth.profile.nearest_expiry"), QStringLiteral("最近过期"));
    // The date goes into the small label at the bottom, and the status word is the large value
    // above it.
    m_expiry->set(expiry,
                  soon ? text(QStringLiteral("auth.profile.expiring_soon"), QStringLiteral("临近"))
                       : text(QStringLiteral("auth.profile.cert_normal"), QStringLiteral("正常")),
                  QStringLiteral("event"), soon ? status.warning : scheme.primary);
    // During construction the name has no laid-out width yet; a later resizeEvent cuts it again
    // with the real one.
    placeForWidth();
    // Matches only while the frame's object name is profile_header. The two boxes have longer
    // names, so they keep their own style.
    setStyleSheet(
        QStringLiteral("#profile_header { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerLow), ThemeContextX::cssColor(scheme.outlineVariant)));
}
