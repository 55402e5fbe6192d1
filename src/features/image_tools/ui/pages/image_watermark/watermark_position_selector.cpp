/*
 * Builds a three by three grid of tool buttons that stand for the positions of a mark. One index,
 * 0 to 8, ties together the key, icon, spoken name, button and grid place of a cell, so these
 * lists must stay in the same order. A click travels out as a signal and leaves the highlight
 * alone; the highlight moves when setPosition is called, which restyles the cells. The widget also
 * fixes its own height from its width on resize.
 */
#include "features/image_tools/ui/pages/image_watermark/watermark_position_selector.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

constexpr QSize kWatermarkCellMinimum(44, 32);
constexpr int kWatermarkCellSpacing = 6;

// The index is not checked, so it must lie in 0 to 8. The icons follow the order of keys(): index
// 5 is "arrow_forward", the same cell as "middle_right".
QString iconFor(int index)
{
    // clang-format off
    static const char *const icons[] = {"north_west", "arrow_upward",   "north_east",
                                        "arrow_back", "crop_free",      "arrow_forward",
                                        "south_west", "arrow_downward", "south_east"};
    // clang-format on
    return QString::fromLatin1(icons[index]);
}

// The built-in name of a cell, read by screen readers.
QString watermarkCellFallbackName(int index)
{
    // clang-format off
    static const char *const names[] = {"左上", "顶部居中", "右上", "左侧居中", "居中",
                                        "右侧居中", "左下", "底部居中", "右下"};
    // clang-format on
    return QString::fromUtf8(names[index]);
}

} // namespace

WatermarkPositionSelector::WatermarkPositionSelector(ProviderContainer *container, const ThemeData &theme,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::watermarkPositionSelector());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A starting height that matches the size hint, 240 * 9 / 16 = 135; resizeEvent replaces it
    // once the real width calls for another.
    setFixedHeight(135);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kWatermarkCellSpacing);
    for (int i = 0; i < 9; ++i) {
        const QString key = keys()[i];
        auto *cell = new QToolButton(this);
        cell->setObjectName(QStringLiteral("watermark_position_") + key);
        cell->setAccessibleName(
            i18n::tr(container, QStringLiteral("image_tools.watermark.position.") + key, watermarkCellFallbackName(i)));
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Never squeezed below its arrow with room round it.
        cell->setMinimumSize(kWatermarkCellMinimum);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setAutoRaise(false);
        // The key is captured by value, since the loop's variable is gone by the time of a click.
        // The click does not select the cell: whoever handles the signal has to call setPosition.
        connect(cell, &QToolButton::clicked, this, [this, key] { Q_EMIT positionClicked(key); });
        // Row by row from the top left: i = 5 gives row 1, column 2. Equal stretch on rows and
        // columns shares spare room evenly.
        grid->addWidget(cell, i / 3, i % 3);
        grid->setRowStretch(i / 3, 1);
        grid->setColumnStretch(i % 3, 1);
        m_cells << cell;
    }
    // Must come after the loop, because restyle works on m_cells. The position is still empty
    // here, so the call passes the equality test and gives the cells their first icons and
    // borders.
    setPosition(QStringLiteral("bottom_right"));
}

WatermarkPositionSelector::~WatermarkPositionSelector() = default;

const QStringList &WatermarkPositionSelector::keys()
{
    // clang-format off
    static const QStringList all{QStringLiteral("top_left"),    QStringLiteral("top_center"),
                                 QStringLiteral("top_right"),   QStringLiteral("middle_left"),
                                 QStringLiteral("center"),      QStringLiteral("middle_right"),
                                 QStringLiteral("bottom_left"), QStringLiteral("bottom_center"),
                                 QStringLiteral("bottom_right")};
    // clang-format on
    return all;
}

void WatermarkPositionSelector::setPosition(const QString &key)
{
    // Skips rebuilding nine icons and style sheets when nothing changes.
    if (key == m_position)
        return;
    m_position = key;
    restyle();
}

QToolButton *WatermarkPositionSelector::cell(const QString &key) const
{
    const qsizetype index = keys().indexOf(key);
    // A button's place in m_cells equals its key's place in keys(), as the constructor fills it in
    // that order. An unknown key gives null, so callers must test the result.
    return index < 0 ? nullptr : m_cells[index];
}

int WatermarkPositionSelector::heightForWidth(int width) const
{
    // The floor is three minimum cells and two gaps, 3 * 32 + 2 * 6 = 108, so the 16:9 shape holds
    // down to a width of 192. A width of 320 gives 180, while 160 would give 90 and is raised to
    // 108.
    return std::max(width * 9 / 16, 3 * kWatermarkCellMinimum.height() + 2 * kWatermarkCellSpacing);
}

QSize WatermarkPositionSelector::sizeHint() const
{
    return {240, 135};
}

void WatermarkPositionSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int height = heightForWidth(width());
    // setFixedHeight sets the minimum height too, so minimumHeight tells the height fixed last.
    // Without this test the resize it causes would lead to needless further calls; the width is
    // unchanged then, so the second pass stops here.
    if (minimumHeight() != height)
        setFixedHeight(height);
}

void WatermarkPositionSelector::restyle()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const QColor neutral = ThemeDataVisualX::statusVisual(m_theme).neutral;
    for (int i = 0; i < m_cells.size(); ++i) {
        // A position that is not among the keys matches no cell, and the grid then shows no
        // highlight.
        const bool selected = keys()[i] == m_position;
        QToolButton *cell = m_cells[i];
        cell->setIcon(AppIcons::icon(iconFor(i), selected ? scheme.primary : neutral, 20));
        cell->setIconSize(QSize(20, 20));
        cell->setProperty("selected", selected);
        cell->setStyleSheet(
            selected ? QStringLiteral("QToolButton { background: %1; border: 2px solid %2; "
                                      "border-radius: 8px; }")
                           .arg(cssColor(withOpacity(scheme.primary, 0.15)), cssColor(scheme.primary))
                     : QStringLiteral("QToolButton { background: %1; border: 1px solid %2; "
                                      "border-radius: 8px; } QToolButton:hover { border-color: %3; }")
                           .arg(cssColor(scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest
                                                                                  : scheme.surface),
                                cssColor(m_theme.divider.color), cssColor(scheme.primary)));
    }
}
