/*
 * Arranges an optional info widget and one or two buttons in a bar, and paints a checkerboard in a
 * separate widget. The bar's state is m_options: setOptions copies it onto the buttons, and the
 * click handlers consult it again before they emit. setOptions, a change of info widget and a
 * resize all end in arrange(), which places the parts anew for the current width.
 */
#include "features/image_tools/ui/widgets/action_bottom_bar.h"

#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace {

// A still ring, 40 pixels at ratio 2, so 20 by 20 in drawing units. Qt counts angles in sixteenths
// of a degree and negative spans run clockwise: the arc starts at the top, covers 270 degrees and
// leaves the upper left quarter open. The 2-wide pen on the 2..18 square reaches from 1 to 19 and
// is not cut off.
QIcon spinnerIcon(const QColor &colour)
{
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2));
    painter.drawArc(QRectF(2, 2, 16, 16), 90 * 16, -270 * 16);
    return QIcon(pixmap);
}

} // namespace

ActionBottomBar::ActionBottomBar(const ThemeData &theme, QWidget *info, QWidget *parent)
    : QFrame(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::actionBottomBar());
    AppFeedbackListener::keepClearOfNotices(this);
    // A theme may leave the card fill unset; the surface colour then stands in.
    const QColor card = theme.card.fill.isValid() ? theme.card.fill : theme.colorScheme.surface;
    setStyleSheet(QStringLiteral("#action_bottom_bar { background: %1; border-top: 1px solid %2; }")
                      .arg(cssColor(card), cssColor(theme.divider.color)));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(20, 12, 20, 12);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(12);
    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_secondary = makeOutlinedButton({}, {}, theme, m_buttons);
    m_secondary->setObjectName(MCPDebugKeys::actionBottomBarSecondary());
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (m_options.secondaryEnabled)
            Q_EMIT secondaryPressed();
    });
    m_primary = makeFilledButton({}, {}, theme, m_buttons);
    m_primary->setObjectName(MCPDebugKeys::actionBottomBarPrimary());
    // The same condition as setEnabled in setOptions; change the two together.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (!m_options.isLoading && m_options.enabled)
            Q_EMIT pressed();
    });
    row->addWidget(m_secondary);
    row->addWidget(m_primary);
    // With a null info this returns early and places nothing; the buttons then enter the grid at
    // the first setOptions or resize.
    setInfo(info);
}

ActionBottomBar::~ActionBottomBar() = default;

void ActionBottomBar::setOptions(ActionBottomBarOptions options)
{
    m_options = std::move(options);
    m_primary->setText(m_options.label);
    m_primary->setIcon(m_options.isLoading ? spinnerIcon(m_theme.colorScheme.onPrimary)
                                           : AppIcons::icon(m_options.icon, m_theme.colorScheme.onPrimary, 18));
    // Loading blocks the primary button alone; the secondary one follows its own flag and stays
    // usable during a run if that is set.
    m_primary->setEnabled(!m_options.isLoading && m_options.enabled);
    m_secondary->setVisible(!m_options.secondaryLabel.isEmpty());
    m_secondary->setText(m_options.secondaryLabel);
    m_secondary->setEnabled(m_options.secondaryEnabled);
    arrange();
}

// The bar takes over the widget and deletes the one it replaces. Passing the current widget again
// must do nothing, or the bar would delete the widget it keeps.
void ActionBottomBar::setInfo(QWidget *info)
{
    if (m_info == info)
        return;
    if (m_info)
        m_info->deleteLater();
    m_info = info;
    if (m_info)
        m_info->setParent(this);
    arrange();
}

void ActionBottomBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrange();
}

// Takes both parts out of the grid before placing them, so no old cell remains when the shape
// changes. Wide bars use one row, with the stretch in column 0 pushing the buttons right; narrow
// ones put the info above the buttons.
void ActionBottomBar::arrange()
{
    const bool wide = AppLayoutConstraints::isMediumOrWider(width());
    if (m_info)
        m_grid->removeWidget(m_info);
    m_grid->removeWidget(m_buttons);
    m_primary->setMinimumWidth(wide ? 180 : 120);
    if (wide) {
        if (m_info)
            m_grid->addWidget(m_info, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->addWidget(m_buttons, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setColumnStretch(0, 1);
    } else {
        if (m_info)
            m_grid->addWidget(m_info, 0, 0, Qt::AlignLeft);
        m_grid->addWidget(m_buttons, 1, 0, Qt::AlignRight);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 0);
    }
    // setParent in setInfo hides a widget, so it has to be shown again here.
    if (m_info)
        m_info->show();
}

CheckerboardWidget::CheckerboardWidget(QWidget *parent)
    : QWidget(parent)
{
}

CheckerboardWidget::~CheckerboardWidget() = default;

void CheckerboardWidget::paintCheckerboard(QPainter &painter, const QRectF &area, const QColor &dark,
                                           const QColor &light)
{
    constexpr double cell = 6;
    // Rounded up so a partial cell is still covered: a width of 20 gives 20 / 6 = 3.33, so 4
    // columns reaching 24. An empty area gives no cells. Callers painting into part of a larger
    // surface must clip if the overhang matters.
    const int columns = int(std::ceil(area.width() / cell));
    const int rows = int(std::ceil(area.height() / cell));
    painter.save();
    // The last row and column are drawn whole, past the area if need be.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            painter.fillRect(QRectF(area.left() + column * cell, area.top() + row * cell, cell, cell),
                             (row + column) % 2 == 0 ? dark : light);
        }
    }
    painter.restore();
}

// The overhang does not show here, as painting on a widget is clipped to its bounds.
void CheckerboardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCheckerboard(painter, rect());
}
