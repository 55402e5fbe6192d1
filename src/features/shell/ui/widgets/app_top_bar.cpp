/*
 * Builds the shell's top bar: a 64 px strip with a centred page title, the user menu at the right
 * and a faint line along the bottom. A location change or new translation tables lead to
 * retitle(), which works out the full title and hands over to relayout(); a resize goes to
 * relayout() directly. The full text stays in m_fullTitle, so each relayout() cuts it afresh for
 * the room there is. A theme change only stores the new theme and repaints.
 */
#include "features/shell/ui/widgets/app_top_bar.h"

#include "core/debug/keys/shell.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "features/shell/presentation/models/navigation_item.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/ui/router/app_router.h"
#include "features/shell/ui/widgets/shell_text.h"
#include "features/shell/ui/widgets/user_menu_button.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

AppTopBar::AppTopBar(ProviderContainer &container, AppRouter &router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::appTopBar());
    setFixedHeight(64);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::topBarPageTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_title->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    // Only a stretch and the menu go into the row; relayout() sets the title's geometry by hand,
    // so that it centres on the whole bar and not on the space left of the menu.
    m_row = new QHBoxLayout(this);
    m_row->addStretch();
    m_userMenu = new UserMenuButton(container, this);
    connect(m_userMenu, &UserMenuButton::navigationRequested, this,
            [this](const QString &location) { m_router.go(location); });
    m_row->addWidget(m_userMenu);

    // The watches start after the title, row and menu exist, because retitle() and relayout()
    // dereference all three.
    m_watcher.watch(appThemeDataProvider, [this](const ThemeData &theme) {
        m_theme = theme;
        update();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &tables) {
        m_tables = tables;
        retitle();
    });
    connect(&router, &AppRouter::locationChanged, this, &AppTopBar::retitle);
    relayout();
}

AppTopBar::~AppTopBar() = default;

QString AppTopBar::title() const
{
    return m_fullTitle;
}

void AppTopBar::retitle()
{
    m_fullTitle = topBarPageTitle(m_router.location().path, shellTranslations(m_tables));
    m_title->setToolTip(m_fullTitle);
    relayout();
}

void AppTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void AppTopBar::relayout()
{
    const double w = width();
    const int padding = w < 360 ? 8 : (AppLayoutConstraints::isCompact(w) ? 12 : 24);
    m_row->setContentsMargins(padding, 0, padding, 0);
    m_userMenu->setCompact(w < 520);
    // Centred over the whole bar, so it keeps the menu's width (and a gap)
    // free on both sides; a narrower bar cuts it, and only a bar with no room
    // left for a few characters hides it. A pane beside a sidebar is narrower
    // than the window, so the width class alone would hide it too early.
    const int menu = m_userMenu->sizeHint().width() + padding + 12;
    // The menu's space comes off both sides to keep the centre: with a menu hint of 100 and
    // padding 24 it is 136 a side, so a bar of 800 leaves 528.
    const int room = width() - 2 * menu;
    const QString shown = m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, std::max(0, room));
    m_title->setText(shown);
    m_title->setVisible(!AppLayoutConstraints::isCompact(w) && room >= 48 && !shown.isEmpty());
    m_title->setGeometry(menu, 0, std::max(0, room), height());
    m_title->lower();
}

void AppTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor line = m_theme.colorScheme.outlineVariant;
    line.setAlphaF(0.4);
    painter.setPen(line);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
