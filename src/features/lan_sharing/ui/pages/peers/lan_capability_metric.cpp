/*
 * Draws a checkable tile with an icon and three lines of text, whose look depends on two separate
 * flags. The owner pushes all content through setContent, which styles the child labels and stores
 * the accent and active flag that paintEvent reads later. The checked flag belongs to the button
 * base class and is read only at paint time. Colours of the labels and icon are resolved inside
 * setContent, so they stay as they are until it is called again.
 */
#include "features/lan_sharing/ui/pages/peers/lan_capability_metric.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/pages/peers/lan_peers_page_parts.h"

#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

LanCapabilityMetric::LanCapabilityMetric(QString icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(std::move(icon))
{
    setCheckable(true);
    // Outside an exclusive button group, a click on a checked tile unchecks it and siblings keep
    // their state, so the owner decides which tile is checked.
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(72);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(22, 22);
    row->addWidget(m_iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(this);
    m_value = new ElidedLabel(this);
    m_caption = new ElidedLabel(this);
    for (ElidedLabel *label : {m_title, m_value, m_caption}) {
        // Presses on the text pass through to the button, which keeps the whole text area
        // clickable.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
}

LanCapabilityMetric::~LanCapabilityMetric() = default;

void LanCapabilityMetric::setContent(const QString &icon, const QString &title, const QString &value,
                                     const QString &caption, const QColor &accent, bool active,
                                     const QString &announcement)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_icon = icon;
    m_accent = accent;
    m_active = active;
    // An inactive tile greys only its icon and title; value and caption keep their colours.
    const QColor tone = active ? accent : semantic.textSecondary;
    m_iconLabel->setPixmap(AppIcons::pixmap(icon, tone, 22, devicePixelRatioF()));
    m_title->setText(title);
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, tone, 1.0, 700));
    m_value->setText(value);
    m_value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, semantic.textPrimary));
    m_caption->setText(caption);
    m_caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, semantic.textTertiary));
    setAccessibleName(announcement);
    // The accent and active flag show up only in paintEvent, so the tile's own background has to
    // be repainted as well as the labels.
    update();
}

QString LanCapabilityMetric::title() const
{
    return m_title->text();
}
QString LanCapabilityMetric::value() const
{
    return m_value->text();
}
QString LanCapabilityMetric::caption() const
{
    return m_caption->text();
}

QSize LanCapabilityMetric::sizeHint() const
{
    // The width is constant, so long texts do not widen the tile. A layout height of 64 gives 72,
    // and one of 90 gives 90.
    return QSize(190, std::max(72, layout()->sizeHint().height()));
}

void LanCapabilityMetric::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = ThemeContextX::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    QPen border;
    // Checked wins over active: a tile that is both gets the 0.16 fill and the 1.4 border.
    if (isChecked()) {
        fill = withOpacity(m_accent, 0.16);
        border = QPen(m_accent, 1.4);
    } else if (m_active) {
        fill = withOpacity(m_accent, 0.10);
        border = QPen(withOpacity(m_accent, 0.28), 1);
    } else {
        fill = withOpacity(scheme.surfaceContainerHighest, 0.55);
        border = QPen(lan_peers_page_parts::withAlpha(scheme.outlineVariant, 80), 1);
    }
    painter.setPen(border);
    painter.setBrush(fill);
    // The inset is half of the widest border, 1.4 / 2 = 0.7, which keeps the centred stroke inside
    // the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), 8, 8);
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        // Without clearing the brush, the focus ring would paint the fill a second time.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}
