/*
 * Builds a vertically centred column of icon, title, optional subtitle and optional action widget.
 * The static factories choose the icon and the default subtitle for common cases and go through
 * the one constructor. Colours and fonts are set apart from the structure in applyTheme, which
 * runs at the end of construction and again on each theme change.
 */
#include "core/widgets/cards/empty_state.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

EmptyState::EmptyState(const QString &icon, const QString &title, const std::optional<QString> &subtitle,
                       QWidget *action, QWidget *parent)
    : QWidget(parent)
    , m_iconName(icon)
{
    setObjectName(MCPDebugKeys::emptyState());
    auto *outer = new QVBoxLayout(this);
    // This stretch and the one after the column share the spare height, which keeps the column in
    // the middle.
    outer->addStretch();
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setObjectName(MCPDebugKeys::emptyStateIcon());
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = new QLabel(title, this);
    m_title->setObjectName(MCPDebugKeys::emptyStateTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // The label exists only when a subtitle was passed, even an empty one; otherwise m_subtitle
    // stays null and later code has to check it.
    if (subtitle) {
        m_subtitle = new QLabel(*subtitle, this);
        m_subtitle->setObjectName(MCPDebugKeys::emptyStateSubtitle());
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    if (action) {
        action->setParent(this);
        column->addSpacing(12);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    outer->addLayout(column);
    outer->addStretch();
    // Must come after the labels are created, since it uses m_icon and m_title without a null
    // check.
    applyTheme();
}

EmptyState::~EmptyState() = default;

EmptyState *EmptyState::error(const QString &title, QWidget *parent)
{
    return new EmptyState(QStringLiteral("error_outline"), title, QStringLiteral("请检查网络连接后重试"), nullptr,
                          parent);
}

EmptyState *EmptyState::list(const QString &title, QWidget *action, QWidget *parent)
{
    return new EmptyState(QStringLiteral("inbox"), title, std::nullopt, action, parent);
}

EmptyState *EmptyState::search(const QString &title, const std::optional<QString> &subtitle, QWidget *parent)
{
    // A search panel has a subtitle in either case: the caller's text or this default.
    return new EmptyState(QStringLiteral("search_off"), title, subtitle.value_or(QStringLiteral("请尝试其他关键词")),
                          nullptr, parent);
}

void EmptyState::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    // A panel built without a subtitle never gains one here. Where there is one, leaving out the
    // argument blanks it, because the default is an empty string.
    if (m_subtitle)
        m_subtitle->setText(subtitle);
}

void EmptyState::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The colour is baked into the pixmap, so a theme change needs a newly drawn icon; m_iconName
    // is kept for that.
    m_icon->setPixmap(AppIcons::pixmap(m_iconName, withOpacity(scheme.onSurfaceVariant, 0.4), 56, devicePixelRatioF()));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface));
    if (m_subtitle)
        m_subtitle->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant, 0.7));
}

void EmptyState::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
