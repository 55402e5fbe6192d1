/*
 * Supplies the building blocks of a profile page: a titled card, a clickable row and a view of the
 * real-name status. The card and the row hold what their owner sets and restyle themselves when
 * the theme changes. The status view is driven by providers instead: it keeps the latest status
 * value and replaces its whole content whenever that value, the language or the theme changes. Its
 * verify buttons only emit a signal for the owner to act on, while its refresh button invalidates
 * the status provider, whose next value comes back through the watch.
 */
#include "features/auth/ui/pages/profile_edit_content.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

// The icon is stored by name and not as a picture, because applyTheme has to draw it again in each
// new colour.
ProfileSection::ProfileSection(const QString &key, const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    setObjectName(key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    m_glyph = new QLabel(this);
    m_glyph->setFixedSize(20, 20);
    m_title = new QLabel(this);
    m_title->setObjectName(key + QStringLiteral("_title"));
    m_title->setWordWrap(true);
    heading->addWidget(m_glyph, 0, Qt::AlignVCenter);
    heading->addWidget(m_title, 1);
    column->addLayout(heading);
    m_card = new QFrame(this);
    // applyTheme uses this name as its style selector, so it has to be set before the call at the
    // end of the constructor. For a key "x" the rule addresses "#x_card".
    m_card->setObjectName(key + QStringLiteral("_card"));
    m_body = new QVBoxLayout(m_card);
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(12);
    column->addWidget(m_card);
    applyTheme();
}

ProfileSection::~ProfileSection() = default;

void ProfileSection::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The colour overrides the theme and survives theme changes. Passing an invalid QColor returns the
// title and icon to the theme's primary colour.
void ProfileSection::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    applyTheme();
}

void ProfileSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events also arrive for fonts, the enabled state and more; only a theme change is
    // worth redrawing the icon and the style sheets for.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void ProfileSection::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor color = m_titleColor.isValid() ? m_titleColor : theme.colorScheme.primary;
    // A pixmap has its colour baked in and does not follow a style sheet, so it is made anew on
    // each theme change.
    m_glyph->setPixmap(AppIcons::icon(m_icon, color, 20).pixmap(20, 20));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, color, 1.0, 700));
    // Selecting by object name limits the background and border to the card. A rule for QFrame in
    // general would also reach the labels inside it, since QLabel is a QFrame.
    m_card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                              .arg(m_card->objectName(), ThemeContextX::cssColor(theme.colorScheme.surfaceContainerLow),
                                   ThemeContextX::cssColor(theme.colorScheme.outlineVariant)));
}

// A frame that acts as a button. QFrame brings none of that behaviour, so the cursor, keyboard
// focus, click and key handling and the accessible name are all set up by this class.
ProfileActionTile::ProfileActionTile(const QString &key, const QString &icon, bool danger, QWidget *parent)
    : QFrame(parent)
    , m_icon(icon)
    , m_danger(danger)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    // Lets the tile take focus by Tab as well as by click; without a focus policy keyPressEvent
    // would not be reached from the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(12);
    m_glyph = new QLabel(this);
    m_glyph->setFixedSize(22, 22);
    row->addWidget(m_glyph, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(key + QStringLiteral("_title"));
    m_title->setWordWrap(true);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(key + QStringLiteral("_subtitle"));
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(20, 20);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    applyTheme();
}

ProfileActionTile::~ProfileActionTile() = default;

void ProfileActionTile::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // The frame has no text of its own, so the title is given to screen readers as its name.
    setAccessibleName(title);
}

QString ProfileActionTile::title() const
{
    return m_title->text();
}

void ProfileActionTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // After a press the tile receives the release even if the pointer has left it, so the position
    // is tested: dragging off the tile cancels the tap. On a tile 300 wide, a release at x = 310
    // emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void ProfileActionTile::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main Enter key and Key_Enter the one on the keypad; both count, as does
    // Space.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        // Returning without the base class keeps the event accepted. The base would ignore it and
        // pass it on to the parent, where the same key could trigger something else.
        return;
    }
    QFrame::keyPressEvent(event);
}

void ProfileActionTile::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void ProfileActionTile::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor error = ThemeContextX::statusVisual(this).error;
    // Danger colours the icon and the title only; the subtitle and the chevron keep the neutral
    // tone in both kinds of tile.
    const QColor tone = m_danger ? error : theme.colorScheme.onSurfaceVariant;
    m_glyph->setPixmap(AppIcons::icon(m_icon, tone, 22).pixmap(22, 22));
    m_title->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.titleSmall, m_danger ? error : theme.colorScheme.onSurface, 1.0, 600));
    m_subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant));
    m_chevron->setPixmap(
        AppIcons::icon(QStringLiteral("chevron_right"), theme.colorScheme.onSurfaceVariant, 20).pixmap(20, 20));
}

// The column is installed before the watches are set up, because their callbacks run rebuild,
// which reaches the column through layout().
RealNameStatusView::RealNameStatusView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::profileRealNameStatus());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_watcher.watch(realNameStatusProvider, [this](const AsyncValue<RealNameStatusResult> &value) {
        // The value is copied so that a language or theme change can draw the same status again
        // without another load.
        m_value = value;
        rebuild();
    });
    // The service passed in is not used: the change itself is the signal, and text() looks every
    // string up again through the container.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { rebuild(); });
}

RealNameStatusView::~RealNameStatusView() = default;

// args fills the placeholders of a text, as in "{name}" in the line that shows the verified name.
QString RealNameStatusView::text(const QString &key, const QString &fallback, const TrArgs &args) const
{
    return i18n::tr(&m_container, key, fallback, args);
}

void RealNameStatusView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        rebuild();
}

// Draws the current value from scratch into a new child widget. Everything made below belongs to
// m_content, so replacing that one widget removes the old texts, buttons and connections together.
void RealNameStatusView::rebuild()
{
    // Deletion is deferred because a rebuild may be set off by a click on a button inside the old
    // content, and that button must still exist when its signal handler returns.
    if (m_content)
        deleteWidgetLater(m_content);
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    // Shown at once (not on the next pass), so the layouts above measure the
    // new content's wrapped lines in this pass.
    m_content->show();
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto label = [&](const QString &name, const QString &value, const TextStyle &style, const QColor &color,
                     int weight = 400) {
        auto *l = new QLabel(value, m_content);
        l->setObjectName(name);
        l->setWordWrap(true);
        l->setStyleSheet(ThemeContextX::textCss(style, color, 1.0, weight));
        return l;
    };
    // An icon, on a tinted disc when given, beside a title.
    auto headline = [&](const QString &icon, const QColor &tone, const QColor &disc, const QString &title,
                        const QColor &titleColor) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *glyph = new QLabel(m_content);
        // The label measures 36 by 36 with or without a disc, so the title starts at the same
        // place in each status. The radius of 18 below is half of that, which makes the disc a
        // circle.
        glyph->setFixedSize(36, 36);
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setPixmap(AppIcons::icon(icon, tone, 22).pixmap(22, 22));
        // An invalid colour, such as the {} passed for the unverified status, means that no disc
        // is drawn.
        if (disc.isValid())
            glyph->setStyleSheet(
                QStringLiteral("QLabel { background: %1; border-radius: 18px; }").arg(ThemeContextX::cssColor(disc)));
        row->addWidget(glyph, 0, Qt::AlignVCenter);
        row->addWidget(
            label(QStringLiteral("profile_real_name_title"), title, theme.textTheme.titleSmall, titleColor, 700), 1);
        column->addLayout(row);
    };
    // Whatever its text, a button made here emits verifyRequested. An action of another kind needs
    // its own connection, as the refresh button below has.
    auto button = [&](const QString &key, const QString &title, const QString &variant, const QString &icon,
                      const QColor &iconColor) {
        auto *b = new QPushButton(title, m_content);
        b->setObjectName(key);
        b->setProperty("variant", variant);
        if (!icon.isEmpty())
            b->setIcon(AppIcons::icon(icon, iconColor, 18));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, &RealNameStatusView::verifyRequested);
        column->addWidget(b);
    };

    // Tested before error and value, so the ring is shown for as long as the value counts as
    // loading, also after a refresh.
    if (m_value.isLoading()) {
        auto *ring = new ProgressRing(scheme.primary, 24, 2.5, m_content);
        ring->setObjectName(MCPDebugKeys::profileRealNameLoading());
        column->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    if (m_value.hasError()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *glyph = new QLabel(m_content);
        glyph->setPixmap(AppIcons::icon(QStringLiteral("error_outline"), status.error, 22).pixmap(22, 22));
        row->addWidget(glyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(QStringLiteral("profile_real_name_title"),
                               text(QStringLiteral("common.load_failed"), QStringLiteral("加载失败")),
                               theme.textTheme.titleSmall, scheme.onSurface, 700));
        QLabel *message = label(MCPDebugKeys::profileRealNameError(), publicErrorMessage(m_value.error()),
                                theme.textTheme.bodySmall, scheme.onSurfaceVariant);
        // Limits the message to two lines plus 2 pixels of slack: with a line spacing of 16 that
        // is 34 pixels. Anything longer is cut off, so a long error cannot stretch the card.
        message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(message);
        row->addLayout(texts, 1);
        auto *refresh = new QToolButton(m_content);
        refresh->setObjectName(MCPDebugKeys::profileRealNameRefresh());
        refresh->setAutoRaise(true);
        refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), scheme.primary, 20));
        refresh->setToolTip(text(QStringLiteral("common.refresh"), QStringLiteral("刷新")));
        // Nothing is redrawn here directly. The provider is marked stale, and its new state
        // reaches the watch in the constructor, which calls rebuild.
        connect(refresh, &QToolButton::clicked, this, [this] { m_container.invalidate(realNameStatusProvider); });
        row->addWidget(refresh, 0, Qt::AlignTop);
        column->addLayout(row);
        return;
    }
    // When there is no value although nothing is loading or failed, the view falls back to the
    // unverified status and so still offers a way to start.
    const RealNameStatusResult result = m_value.valueOrNull() ? *m_value.valueOrNull()
                                                              : RealNameStatusResult::notVerified();
    // Only the unverified and rejected cases add a button. There is no default case, so a new
    // status needs a case of its own; without one the content would stay empty.
    switch (result.status) {
    case RealNameVerificationStatus::notVerified:
        headline(QStringLiteral("info_outline"), status.warning, {},
                 text(QStringLiteral("auth.real_name.not_verified"), QStringLiteral("未实名认证")), scheme.onSurface);
        column->addWidget(label(
            QStringLiteral("profile_real_name_text"),
            text(
                QStringLiteral("auth.real_name.not_verified_desc"),
                QStringLiteral(
                    "根据中国大陆相关法律法规要求，部分功能需要完成实名认证后才能使用。\n实名信息将加密存储，仅用于身份验证。")),
            theme.textTheme.bodySmall, scheme.onSurfaceVariant));
        button(QStringLiteral("profile_real_name_verify"),
               text(QStringLiteral("auth.real_name.verify_now"), QStringLiteral("立即认证")), QStringLiteral("filled"),
               QString(), {});
        break;
    case RealNameVerificationStatus::pending:
        // No button here, so a second application cannot be started from this view while one is
        // pending.
        headline(QStringLiteral("hourglass_top"), status.warning, status.warningContainer,
                 text(QStringLiteral("auth.real_name.pending"), QStringLiteral("审核中")), status.warning);
        column->addWidget(label(QStringLiteral("profile_real_name_text"),
                                text(QStringLiteral("auth.real_name.pending_desc"),
                                     QStringLiteral("您的实名认证申请正在审核中，请耐心等待")),
                                theme.textTheme.bodySmall, scheme.onSurfaceVariant));
        break;
    case RealNameVerificationStatus::verified:
        headline(QStringLiteral("verified"), status.success, status.successContainer,
                 text(QStringLiteral("auth.real_name.verified"), QStringLiteral("已实名认证")), status.success);
        // Each detail of a verified identity gets a line only if it is filled, so an empty one
        // leaves no bare caption behind.
        if (!result.realName.isEmpty())
            column->addWidget(label(MCPDebugKeys::profileRealNameName(),
                                    text(QStringLiteral("auth.real_name.name_label"), QStringLiteral("姓名: {name}"),
                                         {{QStringLiteral("name"), result.realName}}),
                                    theme.textTheme.bodyMedium, scheme.onSurface));
        // The number is masked before it is put into the text, so the label holds the masked form
        // and not the full number.
        if (!result.idCardNumber.isEmpty())
            column->addWidget(label(MCPDebugKeys::profileRealNameId(),
                                    text(QStringLiteral("auth.real_name.id_card_label"), QStringLiteral("身份证: {id}"),
                                         {{QStringLiteral("id"), maskedIdCardNumber(result.idCardNumber)}}),
                                    theme.textTheme.bodyMedium, scheme.onSurface));
        // The time is shown exactly as it came, as a string; it is neither parsed nor converted
        // here.
        if (!result.verifiedAt.isEmpty())
            column->addWidget(
                label(QStringLiteral("profile_real_name_time"),
                      text(QStringLiteral("auth.real_name.verified_at"), QStringLiteral("认证时间: {time}"),
                           {{QStringLiteral("time"), result.verifiedAt}}),
                      theme.textTheme.bodySmall, scheme.onSurfaceVariant));
        break;
    case RealNameVerificationStatus::rejected:
        headline(QStringLiteral("cancel"), status.error, status.errorContainer,
                 text(QStringLiteral("auth.real_name.rejected"), QStringLiteral("认证被拒")), status.error);
        // A given reason is shown as it is, without translation; the general sentence replaces it
        // only when it is empty.
        column->addWidget(label(QStringLiteral("profile_real_name_text"),
                                result.rejectReason.isEmpty()
                                    ? text(QStringLiteral("auth.real_name.rejected_default"),
                                           QStringLiteral("您的实名认证申请未通过，请重新提交"))
                                    : result.rejectReason,
                                theme.textTheme.bodySmall, scheme.onSurfaceVariant));
        // Emits the same signal as the first verification, so the owner handles a retry like a new
        // application.
        button(QStringLiteral("profile_real_name_retry_verify"),
               text(QStringLiteral("auth.real_name.retry_verify"), QStringLiteral("重新认证")),
               QStringLiteral("outlined"), QStringLiteral("refresh"), scheme.primary);
        break;
    }
}
