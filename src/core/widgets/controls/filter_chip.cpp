/*
 * Draws a filter chip and works out its size. The setters store their value, then ask for a new
 * layout and a repaint. sizeHint and paintEvent walk the same row from left to right (padding,
 * icon, gap, text, gap, badge), so a change to one needs the same change in the other, or the
 * badge ends up cut or off centre. Colours are looked up in the theme at each paint and none are
 * kept, so a theme change needs no more than a repaint.
 */
#include "core/widgets/controls/filter_chip.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

constexpr int kChipIconSize = 16;
constexpr int kChipPadding = 12;
constexpr int kChipGap = 6;
constexpr int kChipHeight = 32;
constexpr int kChipBadgeHeight = 16;

} // namespace

FilterChip::FilterChip(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

FilterChip::~FilterChip() = default;

void FilterChip::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void FilterChip::setCount(int count)
{
    // An unchanged count costs no new layout, so an owner may set it on every refresh.
    if (m_count == count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

QFont FilterChip::badgeFont() const
{
    QFont f = font();
    f.setPointSizeF(10);
    f.setBold(true);
    return f;
}

int FilterChip::badgeWidth() const
{
    if (!showsBadge())
        return 0;
    // Five pixels each side of the number, but never narrower than high: a number 5 wide gives 15,
    // raised to 16, and the corner radius of 8 makes that a circle; one 14 wide gives 24.
    const int textWidth = QFontMetrics(badgeFont()).horizontalAdvance(QString::number(m_count));
    return std::max(kChipBadgeHeight, textWidth + 10);
}

QSize FilterChip::sizeHint() const
{
    // With a text 40 wide, an icon and a badge of 16 this gives 24 + 40 + 22 + 22 = 108.
    int width = kChipPadding * 2 + fontMetrics().horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        width += kChipIconSize + kChipGap;
    if (showsBadge())
        width += kChipGap + badgeWidth();
    return {width, kChipHeight};
}

void FilterChip::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const bool selected = isChecked();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the one-pixel border falls on whole pixels and stays sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = selected ? scheme.primary : (underMouse() ? semantic.surfaceMuted : scheme.surface);
    p.setPen(QPen(selected ? scheme.primary : semantic.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    if (hasFocus()) {
        // Whole pixels: a smoothed ring across three reads as a hairline.
        p.setPen(QPen(scheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        // On a chosen chip the ring has the fill's colour: a line of the
        // on-colour inside it sets it off.
        if (selected) {
            p.setPen(QPen(scheme.onPrimary, 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 5, 5);
        }
    }

    const QColor foreground = selected ? scheme.onPrimary : semantic.textPrimary;
    int x = kChipPadding;
    if (!m_iconName.isEmpty()) {
        const QColor iconColor = selected ? scheme.onPrimary : scheme.primary;
        p.drawPixmap(x, (height() - kChipIconSize) / 2,
                     AppIcons::icon(m_iconName, iconColor, kChipIconSize).pixmap(kChipIconSize, kChipIconSize));
        x += kChipIconSize + kChipGap;
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    p.setPen(foreground);
    p.setFont(font());
    // The extra pixel keeps rounding of the measured width from clipping the last letter; it is
    // not added to x, so the badge stays where sizeHint counted it.
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth;
    if (showsBadge()) {
        x += kChipGap;
        const QRectF badge(x, (height() - kChipBadgeHeight) / 2.0, badgeWidth(), kChipBadgeHeight);
        QColor back = selected ? scheme.onPrimary : scheme.primary;
        // A faint tint of the colour the number is then drawn in at full strength.
        back.setAlphaF(selected ? 0.2 : 0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(selected ? scheme.onPrimary : scheme.primary);
        p.setFont(badgeFont());
        p.drawText(badge, Qt::AlignCenter, QString::number(m_count));
    }
}

void FilterChip::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A new font changes the measured widths, so the layout has to ask for the hint again.
    if (ThemeContextX::isThemeChange(event) || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}
