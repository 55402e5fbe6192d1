#include "features/shell/ui/pages/shell_page.h"

#include "core/debug/keys/shell.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/focus/focus_return.h"
#include "features/shell/presentation/models/navigation_item.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/app_status_bar.h"
#include "features/shell/ui/widgets/app_top_bar.h"
#include "features/shell/ui/widgets/navigation_sidebar.h"
#include "features/shell/ui/widgets/shell_text.h"
#include "features/shell/ui/widgets/sidebar_resize_handle.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

// The panel behind the pages: its own fill, a top and left border and a
// rounded top-left corner.
class ShellContentPanel final : public QWidget
{
public:
    explicit ShellContentPanel(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(MCPDebugKeys::shellContentPanel());
    }
    void setColumn(QWidget *column) { m_column = column; }
    void setColumnMaxWidth(int width)
    {
        m_maxWidth = width;
        placeColumn();
    }
    void setTheme(const ThemeData &theme)
    {
        m_visual = ThemeDataVisualX::visual(theme);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeColumn(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double r = 24;
        QPainterPath path;
        path.moveTo(0, height());
        path.lineTo(0, r);
        path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
        path.lineTo(width(), 0);
        path.lineTo(width(), height());
        path.closeSubpath();
        painter.fillPath(path, m_visual.contentPanelBackground);
        QPainterPath border;
        border.moveTo(0.75, height());
        border.lineTo(0.75, r);
        border.arcTo(QRectF(0.75, 0.75, 2 * r, 2 * r), 180, -90);
        border.lineTo(width(), 0.75);
        painter.setPen(QPen(m_visual.contentPanelBorder, 1.5));
        painter.drawPath(border);
    }

private:
    // Centred, at most the maximum width, inside the border.
    void placeColumn()
    {
        if (!m_column)
            return;
        const int available = std::max(0, width() - 2);
        const int w = std::min(available, m_maxWidth);
        m_column->setGeometry(2 + (available - w) / 2, 2, w, std::max(0, height() - 2));
    }

    AppVisualTheme m_visual;
    QWidget *m_column = nullptr;
    int m_maxWidth = 1200;
};

ShellPage::ShellPage(ProviderContainer &container, AppRouter &router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(router)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::shellPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new NavigationSidebar(container, router, this);
    row->addWidget(m_sidebar);
    m_handle = new SidebarResizeHandle(this);
    m_handle->setCurrentWidth(m_sidebarWidth);
    connect(m_handle, &SidebarResizeHandle::widthRequested, this, &ShellPage::setSidebarWidth);
    row->addWidget(m_handle);
    m_line = new QFrame(this);
    m_line->setObjectName(MCPDebugKeys::shellDividerLine());
    m_line->setFixedWidth(1);
    m_line->setAutoFillBackground(true);
    row->addWidget(m_line);

    m_panel = new ShellContentPanel(this);
    m_column = new QWidget(m_panel);
    m_panel->setColumn(m_column);
    m_column->setObjectName(MCPDebugKeys::shellContentColumn());
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new AppTopBar(container, router, m_column);
    column->addWidget(m_topBar);
    column->addWidget(router.branchStack(), 1);
    row->addWidget(m_panel, 1);
    outer->addLayout(row, 1);

    m_statusBar = new AppStatusBar(container, router, this);
    outer->addWidget(m_statusBar);

    // Each region is its own stop for keyboard traversal.
    setTabOrder(m_sidebar, m_handle);
    setTabOrder(m_handle, m_panel);
    setTabOrder(m_panel, m_statusBar);

    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_theme = theme;
        const AppVisualTheme visual = ThemeDataVisualX::visual(theme);
        QPalette palette = m_line->palette();
        palette.setColor(QPalette::Window, visual.shellDivider);
        m_line->setPalette(palette);
        m_panel->setTheme(theme);
        m_handle->setTheme(theme);
        update();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        retextHandle();
    });
    m_watcher.watch(navExpandedProvider, [this](const std::optional<bool> &choice) {
        m_expandedChoice = choice;
        updateLayout();
    });
    connect(&router, &AppRouter::locationChanged, this, &ShellPage::updateLayout);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &ShellPage::keepFocusOnPage);
    updateLayout();
}

ShellPage::~ShellPage()
{
    // Children going away move the focus; the sidebar may already be gone.
    disconnect(m_focusWatch);
    // The branch stack belongs to the router; hand it back before the column goes.
    if (QStackedWidget *stack = m_router.branchStack(); stack && stack->parent() == m_column)
        stack->setParent(nullptr);
}

void ShellPage::setSidebarWidth(double width)
{
    m_sidebarWidth = clampSidebarWidth(width);
    m_sidebar->setSidebarWidth(m_sidebarWidth);
    m_handle->setCurrentWidth(m_sidebarWidth);
    retextHandle();
    publishMetrics();
}

void ShellPage::retextHandle()
{
    const int rounded = int(std::lround(m_sidebarWidth));
    m_handle->setTexts(shellText(m_tables, QStringLiteral("sidebar.resize"), QStringLiteral("调整侧边栏宽度")),
                       shellText(m_tables, QStringLiteral("sidebar.resize.value"),
                                 QStringLiteral("侧边栏宽度 {width} 像素"), {{QStringLiteral("width"), rounded}}),
                       shellText(m_tables, QStringLiteral("sidebar.resize.hint"),
                                 QStringLiteral("使用左右方向键调整；按住 Shift 可大幅调整")));
}

void ShellPage::keepFocusOnPage(QWidget *old, QWidget *now)
{
    // A focused control that locks or hides itself (a run button, a page left
    // by a shortcut) hands the focus down the tab chain, which wraps into the
    // sidebar. The user was on the page, so the focus stays there; a Tab or a
    // click (also a Tab off a locked control) is not redirected.
    // While the window is inactive (or a dialog holds the focus) no move is
    // reported: a control that locks or goes then leaves the window nothing to
    // restore on activation, and Qt takes the chain's first, the sidebar's.
    const QStackedWidget *stack = m_router.branchStack();
    if (!now || now->window() != window())
        return;
    const bool wasOnPage = std::exchange(m_focusWasOnPage, stack && stack->isAncestorOf(now));
    if (!stack || !m_sidebar->isAncestorOf(now) || tabLeavesLockedControl())
        return;
    const bool lostOnActivation = (!old || old->window() != window()) && wasOnPage;
    if (!lostOnActivation && (!old || !stack->isAncestorOf(old) || (old->isEnabled() && old->isVisible())))
        return;
    focusFirstControlOf(m_router.currentPage());
}

void ShellPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void ShellPage::updateLayout()
{
    m_expanded = m_expandedChoice.value_or(AppLayoutConstraints::isMediumOrWider(width()));
    m_sidebar->setSidebarWidth(m_sidebarWidth);
    m_sidebar->setExpanded(m_expanded);
    m_handle->setVisible(m_expanded);
    m_line->setVisible(!m_expanded);
    m_panel->setColumnMaxWidth(isFullBleedPath(m_router.location().path) ? QWIDGETSIZE_MAX : 1200);
    publishMetrics();
}

void ShellPage::publishMetrics()
{
    if (m_publishScheduled)
        return;
    m_publishScheduled = true;
    // After the current frame: a provider change must not land inside layout.
    QTimer::singleShot(0, this, [this] {
        m_publishScheduled = false;
        const double inset = contentLeftInsetFor(m_expanded, m_sidebarWidth);
        const AppShellLayoutMetrics current = m_container.read(appShellLayoutMetricsProvider);
        if (shouldPublishInset(current.contentLeftInset, inset))
            m_container.notifier(appShellLayoutMetricsProvider).updateContentLeftInset(inset);
    });
}

void ShellPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::vector<QColor> colors = ThemeDataVisualX::visual(m_theme).shellGradientColors();
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    const double stops[] = {0, 0.5, 1};
    for (size_t i = 0; i < colors.size() && i < 3; ++i)
        gradient.setColorAt(stops[i], colors[i]);
    painter.fillRect(rect(), gradient);
}
