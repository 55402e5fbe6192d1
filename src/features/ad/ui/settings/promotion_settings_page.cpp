/*
 * Shows the page for pausing or resuming promotions and the icon button that opens it. The page
 * builds its widgets once, mostly without text; render() then fills in texts and visibility from
 * the preference in the container, run by a watcher and by a 60-second timer. The pause and resume
 * buttons go through act(), which awaits the controller and posts a feedback message, while the
 * new state reaches the page through the watched preference. Colours are kept apart in
 * applyTheme(), which runs at construction and on theme changes. The button creates a new page per
 * click and returns the focus when that page is destroyed.
 */
#include "features/ad/ui/settings/promotion_settings_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/ad.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/heading_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/ad/presentation/providers/promotion_providers.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

// A label that assistive technology reads as a heading.
namespace {

// 24 hours × 60 minutes, the upper bound that remainingMinutes() clamps to.
constexpr int kMaxPauseMinutes = 1'440;

// The label starts empty and belongs to parent; render() gives it its text. Plain text format
// makes Qt show any markup in a translation literally.
QLabel *wrappedLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PromotionSettingsPage::PromotionSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(MCPDebugKeys::promotionSettingsPage());
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar goes straight into the outer column, not into the scroll area, so title and back
    // button stay in place while the sections scroll.
    buildBar(column);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(MCPDebugKeys::promotionSettingsScroll());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(MCPDebugKeys::promotionSettingsContent());
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(8);

    buildDisplaySection(content, list);
    buildButtons(content, list);
    buildPrivacySection(content, list);
    // The stretch takes up spare height, which keeps the sections together at the top of a tall
    // window.
    list->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // From here on the order matters: applyTheme() and render() use the widget pointers without
    // null checks, so the build methods must have run before the theme, the watcher and the timer
    // are set up.
    applyTheme();
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    m_watcher->watch(promotionPreferenceProvider, [this](const PromotionPreference &) { render(); });
    // Passing time changes no provider, so the watcher alone would leave the minutes left standing
    // still.
    m_minuteTimer = m_container.read(promotionTimersProvider)->periodic(std::chrono::seconds(60), [this] { render(); });
}

void PromotionSettingsPage::buildBar(QVBoxLayout *column)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(MCPDebugKeys::promotionSettingsBar());
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    barRow->setSpacing(8);
    m_back = new QToolButton(bar);
    m_back->setObjectName(MCPDebugKeys::promotionSettingsBack());
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIconSize(QSize(22, 22));
    // The navigator is looked up at the click, not at construction, because openSettings() creates
    // the page without a parent. If none is found, the click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    barRow->addWidget(m_back);
    m_title = new QLabel(bar);
    m_title->setObjectName(MCPDebugKeys::promotionSettingsTitle());
    barRow->addWidget(m_title, 1);
    column->addWidget(bar);
}

void PromotionSettingsPage::buildDisplaySection(QWidget *content, QVBoxLayout *list)
{
    m_heading = new HeadingLabel(content);
    m_heading->setObjectName(MCPDebugKeys::adDisplayHeading());
    list->addWidget(m_heading);
    m_status = wrappedLabel(content, QStringLiteral("ad_status"));
    list->addWidget(m_status);
    m_until = wrappedLabel(content, QStringLiteral("ad_paused_until"));
    list->addWidget(m_until);
    m_remaining = wrappedLabel(content, MCPDebugKeys::adPauseRemaining());
    list->addWidget(m_remaining);
    m_migration = wrappedLabel(content, QStringLiteral("ad_migration_notice"));
    list->addWidget(m_migration);
    m_hint = wrappedLabel(content, QStringLiteral("ad_pause_hint"));
    list->addWidget(m_hint);
}

void PromotionSettingsPage::buildButtons(QWidget *content, QVBoxLayout *list)
{
    auto *buttons = new QWidget(content);
    auto *buttonRow = new WrapLayout(buttons, 12, 12);
    buttonRow->setContentsMargins(0, 4, 0, 0);
    m_pause = new QPushButton(buttons);
    m_pause->setObjectName(MCPDebugKeys::adPause());
    // A clicked handler cannot await, so the coroutine is started and left to itself; act() checks
    // on its own whether the page still exists when it resumes.
    connect(m_pause, &QPushButton::clicked, this, [this] { fireAndForget(act(true)); });
    buttonRow->addWidget(m_pause);
    m_resume = new QPushButton(buttons);
    m_resume->setObjectName(MCPDebugKeys::adResume());
    connect(m_resume, &QPushButton::clicked, this, [this] { fireAndForget(act(false)); });
    buttonRow->addWidget(m_resume);
    m_retry = new QPushButton(buttons);
    m_retry->setObjectName(MCPDebugKeys::adRetry());
    m_retry->setFlat(true);
    // Retry calls load() whether it was reading or saving that failed. Unlike act() it posts no
    // feedback message; the result shows in the status line.
    connect(m_retry, &QPushButton::clicked, this,
            [this] { fireAndForget(m_container.notifier(promotionPreferenceProvider).load()); });
    buttonRow->addWidget(m_retry);
    for (QPushButton *button : {m_pause, m_resume, m_retry})
        button->setCursor(Qt::PointingHandCursor);
    list->addWidget(buttons);
}

void PromotionSettingsPage::buildPrivacySection(QWidget *content, QVBoxLayout *list)
{
    // The layout adds its own spacing of 8 between two widgets, so a spacer of 24 - 8 = 16 gives a
    // gap of 24 in all. The spacer of 12 - 8 = 4 further down gives 12 in the same way.
    list->addSpacing(24 - list->spacing());
    m_privacyHeading = new HeadingLabel(content);
    m_privacyHeading->setObjectName(MCPDebugKeys::adPrivacyHeading());
    list->addWidget(m_privacyHeading);
    m_privacy = wrappedLabel(content, QStringLiteral("ad_privacy_context"));
    list->addWidget(m_privacy);
    list->addSpacing(12 - list->spacing());
    m_personalization = wrappedLabel(content, QStringLiteral("ad_personalization_off"));
    list->addWidget(m_personalization);
}

PromotionSettingsPage::~PromotionSettingsPage()
{
    // The timer callback captures this and calls render(), so the timer has to go before the child
    // widgets are destroyed by the base class.
    m_minuteTimer.reset();
}

// The division drops the started minute: 90 seconds left give 90,000 / 60,000 = 1, and 59 seconds
// give 0. An end in the past gives zero or a negative number and is clamped to 0, while 25 hours
// would give 1,500 and are clamped to 1,440.
int PromotionSettingsPage::remainingMinutes(const QDateTime &now, const QDateTime &pausedUntil)
{
    const qint64 minutes = now.msecsTo(pausedUntil) / 60'000;
    return int(std::clamp<qint64>(minutes, 0, kMaxPauseMinutes));
}

// Rebuilds the visible state from the container each time and keeps nothing from the previous run,
// so it may be called at any moment once the widgets exist. Each phase has its own status text,
// and the switch has no default, so a new PromotionPhase needs a case here.
void PromotionSettingsPage::render()
{
    auto t = [this](const char *key, const char *fallback, const TrArgs &args = {}) {
        return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
    };
    const PromotionPreference preference = m_container.read(promotionPreferenceProvider);
    m_back->setToolTip(t("document_tools.back", "返回"));
    m_title->setText(t("ads.settings.title", "推广设置"));
    m_heading->setText(t("ads.display.title", "推广展示"));
    switch (preference.phase) {
    case PromotionPhase::loading:
        m_status->setText(t("ads.settings.loading", "正在读取推广设置…"));
        break;
    case PromotionPhase::enabled:
        m_status->setText(t("ads.status.enabled", "推广内容已开启"));
        break;
    case PromotionPhase::paused:
        m_status->setText(t("ads.status.paused", "推广内容已暂停"));
        break;
    case PromotionPhase::saving:
        m_status->setText(t("ads.settings.saving", "正在保存…"));
        break;
    case PromotionPhase::failed:
        m_status->setText(t("ads.settings.failed", "推广设置读取或保存失败"));
        break;
    }
    // The pause details depend on pausedUntil and not on the phase. They therefore stay visible in
    // any phase, such as saving, whose preference still carries an end time.
    const bool paused = preference.pausedUntil.has_value();
    m_until->setVisible(paused);
    m_remaining->setVisible(paused);
    m_migration->setVisible(paused && preference.migrationNotice);
    if (paused) {
        const QLocale locale = m_container.read(localeProvider);
        // The end time is converted to the system's time zone, while the wording and order of date
        // and time follow the app's locale.
        const QDateTime local = preference.pausedUntil->toLocalTime();
        const QString time = locale.toString(local.date(), QLocale::LongFormat) + QLatin1Char(' ')
                             + locale.toString(local.time(), QLocale::ShortFormat);
        m_until->setText(t("ads.pause.until", "暂停至 {time}", {{QStringLiteral("time"), time}}));
        // The provider holds a callable clock, hence the second pair of parentheses. Reading the
        // time through it keeps this page on the clock given to the container.
        const int minutes = remainingMinutes(m_container.read(promotionClockProvider)(), *preference.pausedUntil);
        m_remaining->setText(t("ads.pause.remaining", "剩余 {duration} 分钟", {{QStringLiteral("duration"), minutes}}));
        m_migration->setText(t("ads.migration.notice", "推广设置已迁移到新版本，之前的暂停设置已重置。"));
    }
    m_hint->setText(t("ads.pause.hint", "暂停后 24 小时内不再显示推广内容。"));
    m_pause->setText(t("ads.pause.action", "暂停推广 24 小时"));
    m_resume->setText(t("ads.resume.action", "恢复推广"));
    m_retry->setText(t("common.retry", "Retry"));
    // While loading or saving, all three buttons are hidden, so no second action can be started
    // from the page. Enabled shows pause, paused shows pause and resume, and failed shows retry
    // alone.
    m_pause->setVisible(preference.phase == PromotionPhase::enabled || preference.phase == PromotionPhase::paused);
    m_resume->setVisible(preference.phase == PromotionPhase::paused);
    m_retry->setVisible(preference.phase == PromotionPhase::failed);
    m_privacyHeading->setText(t("ads.privacy.title", "隐私说明"));
    m_privacy->setText(t("ads.privacy.context", "推广内容只根据当前页面的上下文选择，不使用你的文件内容或个人资料。"));
    m_personalization->setText(t("ads.personalization.off", "个性化推广已关闭。"));
}

// Sets colours, fonts and the back icon from the current theme and touches no text, so it can run
// before the first render().
void PromotionSettingsPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The rules select by object name because a bare background rule on the page would also apply
    // to its child widgets. The names here must equal the ones the widgets received from
    // MCPDebugKeys.
    setStyleSheet(
        QStringLiteral(
            "#promotion_settings_page, #promotion_settings_bar, #promotion_settings_content { background: %1; }")
            .arg(ThemeContextX::cssColor(scheme.surface)));
    m_back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), scheme.onSurface, 22));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface));
    for (QLabel *heading : {m_heading, m_privacyHeading})
        heading->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleMedium, scheme.onSurface, 1.0, 600));
    m_status->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, scheme.onSurface));
    for (QLabel *label : {m_until, m_remaining, m_migration, m_hint, m_privacy, m_personalization})
        label->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));
    // The four values fill %1 to %4 in this order: background, text, border, hover background. One
    // arg() call replaces them in a single pass, so a percent sign inside a value is not taken for
    // a placeholder.
    auto buttonCss = [](const QString &background, const QString &text, const QString &border, const QString &hover) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 18px;"
                              " padding: 8px 18px; min-height: 20px; }"
                              "QPushButton:hover { background: %4; }")
            .arg(background, text, border, hover);
    };
    const QString primary = ThemeContextX::cssColor(scheme.primary);
    const QString wash = ThemeContextX::cssColor(scheme.primary, 0.08);
    m_pause->setStyleSheet(buttonCss(primary, ThemeContextX::cssColor(scheme.onPrimary), QStringLiteral("none"),
                                     ThemeContextX::cssColor(scheme.primary, 0.88)));
    m_resume->setStyleSheet(buttonCss(QStringLiteral("transparent"), primary,
                                      QStringLiteral("1px solid ") + ThemeContextX::cssColor(scheme.outline), wash));
    m_retry->setStyleSheet(buttonCss(QStringLiteral("transparent"), primary, QStringLiteral("none"), wash));
}

void PromotionSettingsPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Setting the page's own style sheet sends a style change too.
    if (ThemeContextX::isThemeChange(event) && m_back && !m_applyingTheme) {
        // Without the flag, applyTheme() would come back here through its own setStyleSheet() call
        // and recurse. The check on m_back skips events that arrive before buildBar() has created
        // the widgets.
        m_applyingTheme = true;
        applyTheme();
        m_applyingTheme = false;
    }
}

// Runs one pause or resume to its end and then posts a single message. The user can leave the page
// during the wait, so after the await nothing may be read through this.
QCoro::Task<> PromotionSettingsPage::act(bool pause)
{
    QPointer<PromotionSettingsPage> self(this);
    // Taken as a local reference so that the code after the await reaches the container without
    // going through the page.
    ProviderContainer &container = m_container;
    // Remembered so that an answer arriving after a change of scope is not reported to the new
    // one.
    const PromotionScope scope = container.read(promotionScopeProvider);
    PromotionPreferenceController &controller = container.notifier(promotionPreferenceProvider);
    auto acting = pause ? controller.pause() : controller.resume();
    co_await acting;
    // self is tested first; with the page gone or the scope changed, the coroutine ends without a
    // message, though the controller's work has already been done.
    if (!self || container.read(promotionScopeProvider) != scope)
        co_return;
    // Read again after the await, because the controller reports failure through the phase and not
    // through a return value used here.
    const PromotionPreference preference = container.read(promotionPreferenceProvider);
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    auto t = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    // Failure is judged by the phase, but the success message follows the requested action: pause
    // reports paused, resume reports enabled.
    if (preference.phase == PromotionPhase::failed)
        feedback.error(t("ads.settings.failed", "推广设置读取或保存失败"));
    else if (pause)
        feedback.info(t("ads.status.paused", "推广内容已暂停"));
    else
        feedback.info(t("ads.status.enabled", "推广内容已开启"));
}

PromotionSettingsButton::PromotionSettingsButton(ProviderContainer &container, QWidget *focusNode, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_focusNode(focusNode)
{
    setObjectName(MCPDebugKeys::adSettings());
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(22, 22));
    applyTheme();
    m_watcher = std::make_unique<ProviderWatcher>(m_container, this);
    // Watching the translations, not only reading them once, lets the tooltip and accessible name
    // follow a language change.
    m_watcher->watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
    connect(this, &QToolButton::clicked, this, &PromotionSettingsButton::openSettings);
}

void PromotionSettingsButton::applyTexts()
{
    setToolTip(i18n::tr(&m_container, QStringLiteral("ads.settings.open"), QStringLiteral("推广设置")));
    // The button shows only an icon, so screen readers need this name. It is copied from the
    // tooltip and must be set after it.
    setAccessibleName(toolTip());
}

PromotionSettingsButton::~PromotionSettingsButton() = default;

void PromotionSettingsButton::applyTheme()
{
    setIcon(AppIcons::icon(QStringLiteral("privacy_tip"), ThemeContextX::of(this).colorScheme.onSurfaceVariant, 22));
}

void PromotionSettingsButton::changeEvent(QEvent *event)
{
    // No re-entry flag is needed as on the page, since applyTheme() here sets an icon and no style
    // sheet.
    QToolButton::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void PromotionSettingsButton::openSettings()
{
    // The page has no parent yet; Navigator::pushFrom() below receives it. The destroyed handler
    // is connected before that, so it is in place however soon the page goes away.
    auto *page = new PromotionSettingsPage(m_container);
    QPointer<PromotionSettingsButton> self(this);
    // Three things can be gone by the time the page is destroyed. The context object drops the
    // connection with the button, self covers the button once more, and m_focusNode is a QPointer
    // that turns null when its widget is deleted.
    connect(page, &QObject::destroyed, this, [self] {
        if (self && self->m_focusNode)
            self->m_focusNode->setFocus(Qt::OtherFocusReason);
    });
    Navigator::pushFrom(this, page);
}
