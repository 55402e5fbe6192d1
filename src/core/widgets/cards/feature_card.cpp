/*
 * Lays out a tappable card with an icon tile at the top and title and description at the bottom.
 * Taps are left to the TappableCard base, which receives the callback. The tile and the text
 * styles are prepared in applyTheme, at construction and on each theme change, while the card's
 * background and border take their theme colours at paint time.
 */
#include "core/widgets/cards/feature_card.h"

#include "core/debug/keys/core.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

FeatureCard::FeatureCard(const QString &icon, const QString &title, const QString &description, const QColor &accent,
                         std::function<void()> onTap, const QString &tapKey, QWidget *parent)
    : TappableCard(std::move(onTap), parent)
    , m_iconName(icon)
    , m_accent(accent)
{
    setObjectName(tapKey);
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(48, 48);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    // The stretch takes the spare height, pushing title and description to the bottom edge.
    column->addStretch(1);
    m_title = new QLabel(title, this);
    m_title->setObjectName(MCPDebugKeys::featureCardTitle());
    column->addWidget(m_title);
    m_description = new QLabel(description, this);
    m_description->setObjectName(MCPDebugKeys::featureCardDescription());
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    applyTheme();
}

FeatureCard::~FeatureCard() = default;

void FeatureCard::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The icon tile: a diagonal wash of the accent, 20 % to 5 %.
    QPixmap tile(m_icon->size() * devicePixelRatioF());
    // With the ratio set, drawing uses logical units: at a ratio of 2 the pixmap has 96 pixels a
    // side, yet the coordinates below still run from 0 to 48.
    tile.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap starts with undefined content, which would show outside the rounded corners.
    tile.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the finished pixmap is handed to the label.
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient wash(0, 0, 48, 48);
        wash.setColorAt(0, withOpacity(m_accent, 0.2));
        wash.setColorAt(1, withOpacity(m_accent, 0.05));
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(0, 0, 48, 48), 12, 12);
        // Centres the 26-pixel icon in the 48-pixel tile: (48 - 26) / 2 = 11.
        p.drawPixmap(11, 11, AppIcons::pixmap(m_iconName, m_accent, 26, devicePixelRatioF()));
    }
    m_icon->setPixmap(tile);
    // Works on a copy, so the size change stays out of the shared theme.
    TextStyle title = theme.textTheme.titleMedium;
    title.size = 16;
    m_title->setStyleSheet(ThemeContextX::textCss(title, scheme.onSurface, 1.0, 700));
    m_description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurfaceVariant)
                                 + QStringLiteral(" line-height: 135%;"));
    // Limits the description to about two lines: a line spacing of 16 gives 16 * 2 + 2 = 34
    // pixels.
    m_description->setMaximumHeight(m_description->fontMetrics().lineSpacing() * 2 + 2);
    update();
}

void FeatureCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemeContextX::semantic(this).divider, 1));
    painter.setBrush(ThemeContextX::of(this).card.fill);
    // The half-pixel inset puts the one-pixel border on whole pixels and inside the widget: at a
    // width of 200 its centre line runs from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void FeatureCard::changeEvent(QEvent *event)
{
    TappableCard::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}
