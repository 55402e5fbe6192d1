/*
 * Stands in for a page that needs a login and leaves for the return path once the user is logged
 * in. A stack holds a loading view and a prompt, and the watcher on authStatusProvider picks
 * between them. Both that watcher and the login dialog's success callback end in scheduleReturn,
 * which navigates once. Texts come from retranslate and colours from applyTheme, so a language or
 * theme change updates the existing widgets without rebuilding them.
 */
#include "features/auth/ui/pages/auth_required_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/layout/centred_page_scroll.h"
#include "core/navigation/navigator.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/icons/icon_badge.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

AuthRequiredPage::AuthRequiredPage(ProviderContainer &container, QString returnTo, QString featureName, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_returnTo(std::move(returnTo))
    , m_featureName(std::move(featureName))
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::authRequiredPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new CentredPageScroll(this);
    outer->addWidget(scroll);
    m_content = scroll->content();
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(m_content);
    contentLayout->addWidget(m_views);

    // Added first, so it is index 0 of the stack; the status watcher selects views by number and
    // relies on this order.
    auto *loading = new QWidget;
    loading->setObjectName(MCPDebugKeys::authRequiredLoading());
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setSpacing(16);
    // The invalid colour is a placeholder until applyTheme sets the real one at the end of the
    // constructor.
    m_loadingRing = new ProgressRing(QColor(), 36, 3, loading);
    loadingColumn->addWidget(m_loadingRing, 0, Qt::AlignHCenter);
    m_loadingText = new QLabel(loading);
    m_loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(m_loadingText);
    m_views->addWidget(loading);

    // Index 1 of the stack, shown when the status has settled without a login.
    auto *prompt = new QWidget;
    prompt->setObjectName(MCPDebugKeys::authRequiredPrompt());
    auto *column = new QVBoxLayout(prompt);
    column->setSpacing(16);
    m_badge = new QLabel(prompt);
    m_badge->setFixedSize(96, 96);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_title = new QLabel(prompt);
    m_title->setObjectName(MCPDebugKeys::authRequiredTitle());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_message = new QLabel(prompt);
    m_message->setObjectName(MCPDebugKeys::authRequiredMessage());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    // A plain QBoxLayout, because resizeEvent has to switch its direction. It gets its owner when
    // it is added to the centred row below, whose stretches keep the buttons in the middle.
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_buttons->setSpacing(12);
    m_login = new QPushButton(prompt);
    m_login->setObjectName(MCPDebugKeys::authRequiredLogin());
    m_login->setProperty("variant", QStringLiteral("filled"));
    m_buttons->addWidget(m_login, 0, Qt::AlignCenter);
    m_home = new QPushButton(prompt);
    m_home->setObjectName(MCPDebugKeys::authRequiredBackHome());
    m_home->setProperty("variant", QStringLiteral("outlined"));
    m_buttons->addWidget(m_home, 0, Qt::AlignCenter);
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(m_buttons);
    centred->addStretch();
    column->addLayout(centred);
    m_views->addWidget(prompt);

    connect(m_login, &QPushButton::clicked, this, &AuthRequiredPage::openLoginDialog);
    connect(m_home, &QPushButton::clicked, this, [this] { Navigator::go(this, QStringLiteral("/")); });

    // Registered after all widgets exist, since the callbacks write to them. The labels and
    // buttons have no text until retranslate runs.
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { retranslate(); });
    m_watcher.watch(authStatusProvider, [this](const AsyncValue<AuthStatus> &status) {
        // A failed status counts as logged out, so the user gets the prompt and not an endless
        // ring. While a reload still carries an old logged-in value, isLoading keeps loggedIn
        // false: the ring shows, but no return is scheduled yet.
        const AuthStatus *value = status.hasError() ? nullptr : status.valueOrNull();
        const bool loggedIn = !status.isLoading() && value && value->loggedIn;
        // Loading, or logged in and about to leave: the loading view.
        m_views->setCurrentIndex(status.isLoading() || loggedIn ? 0 : 1);
        if (loggedIn)
            scheduleReturn();
    });
    // Needs the badge, labels, ring and buttons, so it comes last.
    applyTheme();
}

AuthRequiredPage::~AuthRequiredPage() = default;

QString AuthRequiredPage::normalizedReturnTo() const
{
    return normalizedAuthReturnTo(m_returnTo);
}

void AuthRequiredPage::openLoginDialog()
{
    // The page may be gone by the time the login succeeds, so the callback checks a QPointer
    // before touching it. The status is invalidated either way, which makes other users of the
    // provider see the login. The container is held by plain pointer and must outlive the
    // callback.
    QPointer<AuthRequiredPage> self(this);
    ProviderContainer *container = &m_container;
    fireAndForget(showAuthLoginDialog(m_container, this, {.announceSuccess = true, .onSuccess = [self, container] {
                                                              container->invalidate(authStatusProvider);
                                                              if (self)
                                                                  self->scheduleReturn();
                                                          }}));
}

void AuthRequiredPage::scheduleReturn()
{
    // A successful login can arrive twice, from the dialog's callback and from the reloaded
    // status. The flag is not cleared again, so one page object navigates back at most once.
    if (m_returnScheduled)
        return;
    m_returnScheduled = true;
    // Deferred so that the provider notification or dialog callback that led here finishes before
    // navigation can remove the page. With this as context, the timer does nothing if the page is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { Navigator::go(this, normalizedReturnTo()); });
}

void AuthRequiredPage::retranslate()
{
    // A name of only spaces trims to empty and is replaced by the generic wording, so the message
    // does not show empty quotation marks.
    QString feature = m_featureName.trimmed();
    if (feature.isEmpty())
        feature = i18n::tr(&m_container, QStringLiteral("auth.current_feature"), QStringLiteral("当前功能"));
    m_loadingText->setText(
        i18n::tr(&m_container, QStringLiteral("auth.loading_status"), QStringLiteral("正在读取登录状态...")));
    m_title->setText(i18n::tr(&m_container, QStringLiteral("auth.required.title"), QStringLiteral("需要登录")));
    // The feature name goes in through the {feature} placeholder, so each translation can put it
    // where its grammar needs it.
    m_message->setText(i18n::tr(&m_container, QStringLiteral("auth.required.route_message"),
                                QStringLiteral("使用「{feature}」前，请先登录账号。登录成功后会自动返回刚才的页面。"),
                                {{QStringLiteral("feature"), feature}}));
    m_login->setText(i18n::tr(&m_container, QStringLiteral("auth.login_register"), QStringLiteral("登录 / 注册")));
    m_home->setText(i18n::tr(&m_container, QStringLiteral("common.back_home"), QStringLiteral("返回首页")));
}

void AuthRequiredPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The two buttons stack when they no longer fit side by side.
    const int sideBySide = m_login->sizeHint().width() + m_home->sizeHint().width() + m_buttons->spacing();
    // With hints of 120 and 100 and a spacing of 12, the row needs 232: a content width of 231
    // stacks the buttons, 232 keeps them side by side. The width comes from the page's own width,
    // so it doesn't depend on the inner layout having been updated already.
    m_buttons->setDirection(CentredPageScroll::contentWidthFor(width()) < sideBySide ? QBoxLayout::TopToBottom
                                                                                     : QBoxLayout::LeftToRight);
}

void AuthRequiredPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are baked into style sheets, a pixmap and icons, which don't follow the theme by
    // themselves and must be made again.
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void AuthRequiredPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The badge size of 96 matches the label's fixed size, with a 56 icon inside. Passing the
    // device pixel ratio lets the pixmap be drawn for the current screen's scale.
    m_badge->setPixmap(iconBadge(QStringLiteral("lock_person"), scheme.primary, 56,
                                 withOpacity(scheme.primaryContainer, 0.55), 96, devicePixelRatioF()));
    m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.headlineSmall, scheme.onSurface, 1.0, 700));
    m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, scheme.onSurfaceVariant));
    m_loadingText->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, scheme.onSurfaceVariant));
    m_loadingRing->setColor(scheme.primary);
    // Each icon takes the colour that suits its button's variant: onPrimary on the filled one,
    // primary on the outlined one.
    m_login->setIcon(AppIcons::icon(QStringLiteral("login"), scheme.onPrimary, 18));
    m_home->setIcon(AppIcons::icon(QStringLiteral("home"), scheme.primary, 18));
}
