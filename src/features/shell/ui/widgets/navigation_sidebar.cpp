/*
 * Draws the shell's collapsible destination list: a brand block, rows that navigate through the
 * router, and a handle that folds the list. Expanding, collapsing and width changes all meet in
 * applyProgress(), which turns one progress value (0 collapsed, 1 expanded) into the fixed width,
 * the label visibility and the label opacity. Theme, translation tables and location arrive
 * through watches and a router signal, each with its own refresh method. The rows paint themselves
 * and only emit tapped(); the sidebar decides where that leads. Whatever can move a row or the
 * sidebar's edge also places the handle again.
 */
#include "features/shell/ui/widgets/navigation_sidebar.h"

#include "core/debug/keys/shell.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/focus/pressable.h"
#include "core/widgets/icons/app_icons.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/shell_text.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAnimationMs = 220;

// Label opacity while opening (second half) and closing (first 30 %).
double labelOpacity(double progress, bool opening)
{
    // Opening keeps the labels invisible until progress 0.5 and then eases them in: at 0.75 t is
    // 0.5 and the opacity 0.25.
    if (opening) {
        const double t = std::clamp((progress - 0.5) / 0.5, 0.0, 1.0);
        return t * t;
    }
    // While closing, progress runs from 1 down to 0, so the labels stay opaque until it drops
    // under 0.3: at 0.15 t is 0.5 and the opacity 0.75.
    const double t = std::clamp(progress / 0.3, 0.0, 1.0);
    return 1 - (1 - t) * (1 - t);
}

void setTextColor(QLabel *label, const QColor &color, double opacity = 1.0)
{
    // The fade multiplies the colour's own alpha, so a theme colour that is already translucent
    // keeps its proportion.
    setShellTextColor(label, withOpacity(color, color.alphaF() * opacity));
}

// A faint line between destination groups.
class SidebarDivider final : public QWidget
{
public:
    explicit SidebarDivider(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(MCPDebugKeys::sidebarGroupDivider());
        setFixedHeight(9);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // One pixel high with 4 px free above and below, which makes up the fixed height of 9; 8
        // px stay free at either end.
        painter.fillRect(QRectF(8, 4, width() - 16, 1), m_color);
    }

private:
    QColor m_color;
};

} // namespace

NavigationSidebarItem::NavigationSidebarItem(NavigationItem item, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    // First, so no plain interface is made for it before.
    exposeAsPushButton(this, [this] { Q_EMIT tapped(); });
    setObjectName(MCPDebugKeys::navRoute(m_item.route));
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a click navigates without leaving a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    // The item's own label serves as the spoken name until setLabel() brings the translated one.
    setAccessibleName(m_item.label);
}

NavigationSidebarItem::~NavigationSidebarItem() = default;

void NavigationSidebarItem::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    // The tooltip carries the label only while the row shows just its icon; setShowLabel() keeps
    // the same rule, so the two may be called in either order.
    setToolTip(m_showLabel ? QString() : label);
    update();
}

void NavigationSidebarItem::setSelected(bool selected)
{
    m_selected = selected;
    // The selection is otherwise only a matter of colour and weight, so it is put into words for
    // screen readers.
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void NavigationSidebarItem::setShowLabel(bool show)
{
    m_showLabel = show;
    setToolTip(show ? QString() : m_label);
    update();
}

void NavigationSidebarItem::setTheme(const ThemeData &theme)
{
    m_theme = theme;
    update();
}

void NavigationSidebarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = m_theme.colorScheme;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // Selection wins over hover, and a theme without a valid hover colour gets a 6 % tint of the
    // text colour.
    if (m_selected)
        painter.fillPath(path, scheme.primaryContainer);
    else if (m_hovered)
        painter.fillPath(path, m_theme.hoverColor.isValid() ? m_theme.hoverColor : withOpacity(scheme.onSurface, 0.06));
    if (hasFocus()) {
        painter.setPen(QPen(scheme.primary, 2));
        // Pulled in by 1 px, half the pen's width, so the outline is not clipped at the widget's
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    const QColor color = m_selected ? scheme.primary : scheme.onSurfaceVariant;
    const QPixmap icon =
        AppIcons::pixmap(m_selected ? m_item.selectedIcon : m_item.icon, color, 22, devicePixelRatioF());
    if (!m_showLabel) {
        painter.drawPixmap(QPointF((width() - 22) / 2.0, (height() - 22) / 2.0), icon);
        return;
    }
    painter.drawPixmap(QPointF(14, (height() - 22) / 2.0), icon);
    QFont labelFont = font();
    labelFont.setPixelSize(14);
    labelFont.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(color);
    // The text starts at 48 (14 margin, 22 icon, 12 gap) and stops 8 px before the right edge: a
    // row 220 wide leaves 164 for it.
    const QRectF textRect(14 + 22 + 12, 0, width() - 14 - 22 - 12 - 8, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideRight, int(textRect.width())));
}

void NavigationSidebarItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap counts on release and only inside the row, so a press can be called off by dragging
    // away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void NavigationSidebarItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        Q_EMIT tapped();
    else
        QWidget::keyPressEvent(event);
}

void NavigationSidebarItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void NavigationSidebarItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

NavigationSidebar::NavigationSidebar(ProviderContainer &container, AppRouter &router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(router)
    , m_animation(new QVariantAnimation(this))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::navigationSidebar());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 12);
    column->setSpacing(12);

    // The widgets are built before anything is watched: the theme and translation callbacks reach
    // the brand labels, the rows and the collapse button without null checks.
    buildBrand(column);
    buildDestinationList(column);
    buildCollapseToggle();
    followTheme();
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        relabel();
    });
    connect(&m_router, &AppRouter::locationChanged, this, &NavigationSidebar::updateSelection);
    updateSelection();
}

void NavigationSidebar::buildBrand(QVBoxLayout *column)
{
    auto *brand = new QWidget(this);
    brand->setObjectName(MCPDebugKeys::navigationBrand());
    auto *brandColumn = new QVBoxLayout(brand);
    brandColumn->setContentsMargins(0, 0, 0, 0);
    brandColumn->setSpacing(6);
    auto *brandRow = new QHBoxLayout;
    brandRow->setSpacing(10);
    m_brandIcon = new QLabel(brand);
    m_brandIcon->setObjectName(MCPDebugKeys::navigationBrandIcon());
    m_brandIcon->setFixedSize(44, 44);
    brandRow->addWidget(m_brandIcon);
    m_brandTitle = new QLabel(brand);
    m_brandTitle->setObjectName(MCPDebugKeys::navigationBrandTitle());
    QFont titleFont = m_brandTitle->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::Bold);
    m_brandTitle->setFont(titleFont);
    brandRow->addWidget(m_brandTitle, 1);
    brandColumn->addLayout(brandRow);
    m_slogan = new QLabel(brand);
    m_slogan->setObjectName(MCPDebugKeys::navigationBrandSlogan());
    m_slogan->setAlignment(Qt::AlignCenter);
    // A long slogan (English) takes a second line instead of losing both ends.
    m_slogan->setWordWrap(true);
    QFont sloganFont = m_slogan->font();
    sloganFont.setPixelSize(11);
    m_slogan->setFont(sloganFont);
    brandColumn->addWidget(m_slogan);
    column->addWidget(brand);
}

void NavigationSidebar::buildDestinationList(QVBoxLayout *column)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::navigationList());
    // Only a frame around the items: as a Tab stop it would take the focus with no ring.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *listWidget = new QWidget(scroll);
    listWidget->setAutoFillBackground(false);
    m_list = new QVBoxLayout(listWidget);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(4);

    const QList<NavigationItem> visible = getNavigationItems();
    // Empty before the first item, so no divider leads the list. Each item is compared only with
    // the one before it: groups A, A, B give one divider, while A, B, A would give two.
    std::optional<NavGroup> group;
    for (const NavigationItem &item : visible) {
        if (group && *group != item.group) {
            auto *divider = new SidebarDivider(listWidget);
            m_dividers.append(divider);
            m_list->addWidget(divider);
        }
        group = item.group;
        const QString route = item.route;
        auto *row = new NavigationSidebarItem(item, listWidget);
        connect(row, &NavigationSidebarItem::tapped, this, [this, route] {
            // A tap on the row whose path is already current asks the router for that route's
            // branch; from anywhere else, a sub-page included, it goes to the route.
            if (m_router.location().path == route)
                m_router.goBranch(branchIndexOfRoute(route));
            else
                m_router.go(route);
        });
        // The rows sit inside the scroll area, so their moves and resizes do not reach the
        // sidebar's own handlers; eventFilter() picks them up.
        row->installEventFilter(this);
        m_items.append(row);
        m_list->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading its
    // rows.
    m_list->addStretch();
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);
}

void NavigationSidebar::buildCollapseToggle()
{
    m_collapse = new QToolButton(this);
    m_collapse->setObjectName(MCPDebugKeys::sidebarCollapseToggle());
    m_collapse->setFixedSize(32, 48);
    m_collapse->setAutoRaise(true);
    connect(m_collapse, &QToolButton::clicked, this,
            [this] { m_container.notifier(navExpandedProvider).toggle(m_expanded); });

    m_animation->setDuration(kAnimationMs);
    // Each animation step goes through applyProgress(), the same path as an immediate change.
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyProgress(value.toDouble()); });
}

void NavigationSidebar::followTheme()
{
    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_theme = theme;
        for (NavigationSidebarItem *item : m_items)
            item->setTheme(theme);
        for (QWidget *divider : m_dividers)
            static_cast<SidebarDivider *>(divider)->setColor(withOpacity(theme.divider.color, 0.5));
        QPixmap mark(44, 44);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 44, 44);
        gradient.setColorAt(0, theme.colorScheme.primary);
        gradient.setColorAt(1, theme.colorScheme.tertiary);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, 44, 44), 12, 12);
        painter.fillPath(path, gradient);
        // The 26 px glyph is centred on the 44 px tile: (44 - 26) / 2 = 9.
        painter.drawPixmap(9, 9, AppIcons::pixmap(QStringLiteral("folder_special"), theme.colorScheme.onPrimary, 26));
        // Painting must end before the pixmap is handed to the label, as a pixmap should not be
        // copied while a painter is active on it.
        painter.end();
        m_brandIcon->setPixmap(mark);
        setTextColor(m_brandTitle, theme.colorScheme.onSurface);
        m_collapse->setIcon(
            AppIcons::icon(m_expanded ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                           theme.colorScheme.onSurfaceVariant, 16));
        // The label colours include the fade, so they are set again at the current progress;
        // otherwise a theme change in mid-animation would show the title at full opacity.
        applyProgress(m_progress);
    });
}

NavigationSidebar::~NavigationSidebar() = default;

void NavigationSidebar::setExpanded(bool expanded)
{
    // Until the first call m_expandedSet is empty, so that call is carried out even if it asks for
    // the state m_expanded already has by default.
    const bool first = !m_expandedSet.has_value();
    if (!first && *m_expandedSet == expanded)
        return;
    m_expandedSet = expanded;
    // Set before any progress is applied, because applyProgress() reads m_expanded to choose
    // between the opening and the closing fade.
    m_expanded = expanded;
    m_animation->stop();
    // Before the sidebar is on screen the state is taken as it is, not animated.
    if (first || !isVisible()) {
        applyProgress(expanded ? 1.0 : 0.0);
    } else {
        // Starts from where the sidebar stands, not from an end: reversed at progress 0.4, a
        // closing sidebar opens from 0.4 to 1 without a jump.
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(expanded ? 1.0 : 0.0);
        m_animation->start();
    }
    m_collapse->setIcon(AppIcons::icon(expanded ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                                       m_theme.colorScheme.onSurfaceVariant, 16));
    // The toggle's tooltip and spoken name depend on m_expanded, so they change with it.
    relabel();
}

void NavigationSidebar::setSidebarWidth(double width)
{
    m_sidebarWidth = clampSidebarWidth(width);
    // Reapplies the present progress, so a new width takes effect at once without changing whether
    // the sidebar is open, closed or on its way.
    applyProgress(m_progress);
}

// Safe to repeat with the same value, which is how theme and width changes refresh the layout. The
// order matters at the end: the button is placed once the width is set.
void NavigationSidebar::applyProgress(double progress)
{
    m_progress = progress;
    const double width = sidebarAnimatedWidth(m_sidebarWidth, progress);
    setFixedWidth(int(std::round(width)));
    m_showLabels = sidebarShowsLabels(m_sidebarWidth, width);
    const bool opening = m_expanded;
    const double opacity = labelOpacity(progress, opening);
    m_brandTitle->setVisible(m_showLabels);
    m_slogan->setVisible(m_showLabels);
    setTextColor(m_brandTitle, m_theme.colorScheme.onSurface, opacity);
    setTextColor(m_slogan, m_theme.colorScheme.onSurfaceVariant, opacity);
    for (NavigationSidebarItem *item : m_items)
        item->setShowLabel(m_showLabels);
    placeCollapseButton();
}

void NavigationSidebar::relabel()
{
    // Points to data held by m_tables, or is null without tables, so it is used within this call
    // and not stored.
    const QHash<QString, QString> *translations = shellTranslations(m_tables);
    for (NavigationSidebarItem *item : m_items)
        item->setLabel(item->item().translatedLabel(translations));
    m_brandTitle->setText(shellText(m_tables, QStringLiteral("app.title"), QStringLiteral("Orvane")));
    m_slogan->setText(shellText(m_tables, QStringLiteral("app.slogan"), QStringLiteral("端侧智能体运行与编排平台")));
    m_brandIcon->setAccessibleName(
        m_tables ? shellText(m_tables, QStringLiteral("app.logo_label"), QStringLiteral("Orvane标志"))
                 : QStringLiteral("Orvane"));
    const QString toggle = m_expanded
                               ? shellText(m_tables, QStringLiteral("sidebar.collapse"), QStringLiteral("收起侧边栏"))
                               : shellText(m_tables, QStringLiteral("sidebar.expand"), QStringLiteral("展开侧边栏"));
    m_collapse->setToolTip(toggle);
    m_collapse->setAccessibleName(toggle);
}

void NavigationSidebar::updateSelection()
{
    // Built in the order of m_items, so the index found in it is also the index of the row. An
    // index that fits no row leaves them all unselected.
    QList<NavigationItem> visible;
    for (const NavigationSidebarItem *item : m_items)
        visible.append(item->item());
    m_selectedIndex = selectedNavigationIndex(visible, m_router.location().path, m_router.currentBranch());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == m_selectedIndex);
}

void NavigationSidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCollapseButton();
}

bool NavigationSidebar::eventFilter(QObject *watched, QEvent *event)
{
    // A row moved by a longer tagline or a scroll may meet the handle.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeCollapseButton();
    // The event is only observed; the row still gets it.
    return QWidget::eventFilter(watched, event);
}

// Searches outward from the middle, one pixel at a time and downward first. With a sidebar 600
// high and a handle of 48 the middle is 276, so it tries 276, then 277, 275, 278, 274 and so on.
void NavigationSidebar::placeCollapseButton()
{
    // The handle spans the rows' width: it takes the free place nearest the
    // middle, between or below the rows, never over one.
    constexpr int kGap = 4;
    const int height = m_collapse->height();
    QList<QRect> rows;
    for (const NavigationSidebarItem *item : std::as_const(m_items))
        rows << QRect(item->mapTo(this, QPoint(0, 0)), item->size()).adjusted(0, -kGap, 0, kGap);
    const auto isFree = [&rows, height, this](int top) {
        // Tested over the full width although the button is only 32 px wide, so a place beside a
        // row never counts as free.
        const QRect box(0, top, width(), height);
        return std::none_of(rows.cbegin(), rows.cend(), [&box](const QRect &row) { return row.intersects(box); });
    };
    const int middle = (this->height() - height) / 2;
    // Remains the result if the search finds no free place.
    int top = middle;
    for (int step = 0; step <= this->height(); ++step) {
        // A candidate must also lie wholly within the sidebar, at the bottom here and at the top
        // in the second test.
        if (middle + step + height <= this->height() && isFree(middle + step)) {
            top = middle + step;
            break;
        }
        if (middle - step >= 0 && isFree(middle - step)) {
            top = middle - step;
            break;
        }
    }
    m_collapse->move(width() - m_collapse->width(), top);
    m_collapse->raise();
    // The tab behind the button is painted by the sidebar itself from the button's geometry, so
    // moving the button needs a repaint here.
    update();
}

void NavigationSidebar::paintEvent(QPaintEvent *)
{
    // Transparent over the shell's gradient; only the collapse tab is drawn.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tab;
    const QRectF box(m_collapse->geometry());
    // Stretched 12 px past the right edge, where the widget clips it: the left corners show
    // rounded and the right side ends flush.
    tab.addRoundedRect(box.adjusted(0, 0, 12, 0), 12, 12);
    painter.fillPath(tab, withOpacity(m_theme.colorScheme.surfaceContainerHigh, 0.9));
}
