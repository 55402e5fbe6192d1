#include "core/widgets/controls/filter_chip.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 12;
constexpr int kGap = 6;
constexpr int kHeight = 32;
constexpr int kBadgeHeight = 16;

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
    const int textWidth = QFontMetrics(badgeFont()).horizontalAdvance(QString::number(m_count));
    return std::max(kBadgeHeight, textWidth + 10);
}

QSize FilterChip::sizeHint() const
{
    int width = kPadding * 2 + fontMetrics().horizontalAdvance(text());
    if (!m_iconName.isEmpty())
        width += kIconSize + kGap;
    if (showsBadge())
        width += kGap + badgeWidth();
    return {width, kHeight};
}

void FilterChip::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    const SemanticColors semantic = ThemeContextX::semantic(this);
    const bool selected = isChecked();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = selected ? scheme.primary : (underMouse() ? semantic.surfaceMuted : scheme.surface);
    p.setPen(QPen(selected ? scheme.primary : semantic.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    if (hasFocus()) {
        p.setPen(QPen(scheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }

    const QColor foreground = selected ? scheme.onPrimary : semantic.textPrimary;
    int x = kPadding;
    if (!m_iconName.isEmpty()) {
        const QColor iconColor = selected ? scheme.onPrimary : scheme.primary;
        p.drawPixmap(x, (height() - kIconSize) / 2,
                     AppIcons::icon(m_iconName, iconColor, kIconSize).pixmap(kIconSize, kIconSize));
        x += kIconSize + kGap;
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    p.setPen(foreground);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth;
    if (showsBadge()) {
        x += kGap;
        const QRectF badge(x, (height() - kBadgeHeight) / 2.0, badgeWidth(), kBadgeHeight);
        QColor back = selected ? scheme.onPrimary : scheme.primary;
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
    if (ThemeContextX::isThemeChange(event) || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}
