/*
 * Provides the title bar of a settings subpage. Back first looks for a page to pop and asks the
 * leave guards before doing so; with nothing to pop it goes to the fallback location, if one is
 * set. The back button's texts follow the language provider, while icon and title colours follow
 * the theme.
 */
#include "features/settings/ui/widgets/settings_subpage_bar.h"

#include "core/i18n/language_providers.h"
#include "core/navigation/leave_guard.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

SettingsSubpageBar::SettingsSubpageBar(ProviderContainer &container, const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
    , m_watcher(container, this)
{
    // The prefix keeps the names of different pages apart: "about" gives about_app_bar, about_back
    // and about_title.
    setObjectName(keyPrefix + QStringLiteral("_app_bar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    m_back = new QToolButton(this);
    m_back->setObjectName(keyPrefix + QStringLiteral("_back"));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIconSize(QSize(22, 22));
    connect(m_back, &QToolButton::clicked, this, [this] {
        Navigator *navigator = Navigator::of(this);
        if (navigator && navigator->canPop())
            // The router asks for the fallback route; a pop asks here.
            LeaveGuards::leave(navigator->top(), [navigator = QPointer<Navigator>(navigator)] {
                if (navigator)
                    navigator->pop();
            });
        else if (!m_fallback.isEmpty())
            Navigator::go(this, m_fallback);
    });
    row->addWidget(m_back);
    m_title = new QLabel(this);
    m_title->setObjectName(keyPrefix + QStringLiteral("_title"));
    m_title->setAccessibleName(QString());
    row->addWidget(m_title, 1);
    // The callback keeps a reference to the container, which must outlive the bar.
    m_watcher.watch(effectiveI18nProvider, [this, &container](const std::optional<I18nService> &) {
        const QString back = i18n::tr(&container, QStringLiteral("document_tools.back"), QStringLiteral("返回"));
        m_back->setToolTip(back);
        m_back->setAccessibleName(back);
    });
    applyTheme();
}

SettingsSubpageBar::~SettingsSubpageBar() = default;

void SettingsSubpageBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The title takes all spare width, so actions line up at the far end in the order they are added.
void SettingsSubpageBar::addAction(QWidget *action)
{
    layout()->addWidget(action);
}

void SettingsSubpageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void SettingsSubpageBar::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    m_back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), theme.colorScheme.onSurface, 22));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, theme.colorScheme.onSurface, 1.0, 700));
}
