/*
 * Draws the bar above the content: a centred page title and the user menu at the right. The title
 * is recomputed by retitle() when the location or the language changes, while relayout() adapts
 * padding, title and menu to the width.
 */
#include "features/shell/presentation/widgets/app_top_bar.h"

#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "features/shell/presentation/models/navigation_item.h"
#include "features/shell/presentation/providers/shell_providers.h"
#include "features/shell/presentation/router/app_router.h"
#include "features/shell/presentation/widgets/shell_text.h"
#include "features/shell/presentation/widgets/user_menu_button.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

AppTopBar::AppTopBar(ProviderContainer &container, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_router(router), m_watcher(container, this)
{
    setObjectName(QStringLiteral("app_top_bar"));
    setFixedHeight(64);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("top_bar_page_title"));
    m_title->setAlignment(Qt::AlignCenter);
    // The label spans the whole bar, so it must let clicks through.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_title->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    // Only the menu joins the row. The title is placed by hand in relayout(), so the menu's width
    // does not push it off centre.
    m_row = new QHBoxLayout(this);
    m_row->addStretch();
    m_userMenu = new UserMenuButton(container, [this](const QString &location) { m_router.go(location); }, this);
    m_row->addWidget(m_userMenu);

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
    return m_title->text();
}

void AppTopBar::retitle()
{
    // The translations pointer is used only within this call, so replacing m_tables later is
    // harmless.
    m_title->setText(topBarPageTitle(m_router.location().path, shellTranslations(m_tables)));
}

void AppTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void AppTopBar::relayout()
{
    const double w = width();
    // Below 360 the padding is 8, then 12 while compact, else 24.
    const int padding = w < 360 ? 8 : (AppLayoutConstraints::isCompact(w) ? 12 : 24);
    m_row->setContentsMargins(padding, 0, padding, 0);
    m_title->setVisible(AppLayoutConstraints::isMediumOrWider(w));
    m_title->setGeometry(0, 0, width(), height());
    // Keeps the full-width title beneath the menu.
    m_title->lower();
    m_userMenu->setCompact(w < 520);
}

void AppTopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor line = m_theme.colorScheme.outlineVariant;
    line.setAlphaF(0.4);
    painter.setPen(line);
    // The last pixel row, as rows count from 0.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
