/*
 * Provides a tool button that opens the promotion settings and the page it opens. A click runs
 * openSettings, which builds a new page each time, hooks its destruction and pushes it through the
 * Navigator. The page's back button pops that Navigator, and the focus returns once the page
 * object is destroyed, not when pop is called.
 */
#include "features/task_monitor/presentation/widgets/promotion_settings_button.h"

#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/widgets/icons/app_icons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

PromotionSettingsButton::PromotionSettingsButton(ProviderContainer &container, QWidget *focusTarget, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_focusTarget(focusTarget)
{
    setObjectName(QStringLiteral("ad_settings"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(AppIcons::icon(QStringLiteral("privacy_tip"), palette().color(QPalette::WindowText), 22));
    setIconSize(QSize(22, 22));
    setToolTip(i18n::tr(&m_container, QStringLiteral("ads.settings.open"), QStringLiteral("推广设置")));
    connect(this, &QToolButton::clicked, this, &PromotionSettingsButton::openSettings);
}

PromotionSettingsButton::~PromotionSettingsButton() = default;

// Each call makes a new page, so its texts follow the language in use at opening.
void PromotionSettingsButton::openSettings()
{
    auto *page = new PromotionSettingsPage(m_container);
    QPointer<PromotionSettingsButton> self(this);
    // Connected before the push, so that no end of the page can be missed. Qt drops the connection
    // with the button, its context object, and the weak pointers cover a button or focus target
    // that goes away first. The lambda must not use the page, which is already being torn down
    // when destroyed is emitted.
    connect(page, &QObject::destroyed, this, [self] {
        if (self && self->m_focusTarget)
            self->m_focusTarget->setFocus(Qt::OtherFocusReason);
    });
    Navigator::pushFrom(this, page);
}

PromotionSettingsPage::PromotionSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("promotion_settings_page"));
    auto *column = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("promotion_settings_back"));
    back->setAutoRaise(true);
    back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), palette().color(QPalette::WindowText), 22));
    back->setToolTip(i18n::tr(&container, QStringLiteral("document_tools.back"), QStringLiteral("返回")));
    connect(back, &QToolButton::clicked, this, [this] {
        // Looked up at click time because openSettings constructs the page without a parent,
        // before it is pushed. Without a navigator the click does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    bar->addWidget(back);
    auto *title = new QLabel(i18n::tr(&container, QStringLiteral("ads.settings.title"), QStringLiteral("推广设置")), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(20);
    title->setFont(font);
    bar->addWidget(title, 1);
    column->addLayout(bar);
    auto *status = new QLabel(
        i18n::tr(&container, QStringLiteral("ads.privacy.context"),
                 QStringLiteral("推广内容只根据当前页面的上下文选择，不使用你的文件内容或个人资料。")),
        this);
    status->setWordWrap(true);
    column->addWidget(status);
    // The stretch takes the spare height and keeps the bar and text at the top.
    column->addStretch();
}

PromotionSettingsPage::~PromotionSettingsPage() = default;
