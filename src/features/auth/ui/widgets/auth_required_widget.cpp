/*
 * Stacks a login prompt and a feature's content in one widget and shows one of them according to
 * the login state. The prompt's button only opens the login dialog; the switch to the content
 * comes from the watched login provider, so a login made elsewhere has the same effect. A second
 * watch rewrites the prompt's texts when the language service changes. Colours follow the theme
 * through the prompt's own change events.
 */
#include "features/auth/ui/widgets/auth_required_widget.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/icons/icon_badge.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// The centred prompt with the login button.
class FullPageLoginPrompt final : public QScrollArea
{
public:
    // Builds the labels and the button without text or colours. The calls to retranslate and
    // applyTheme at the end fill them in, and both need all of these widgets to exist.
    FullPageLoginPrompt(ProviderContainer &container, const QString &featureName, QWidget *parent)
        : QScrollArea(parent)
        , m_container(container)
        , m_featureName(featureName)
    {
        setObjectName(MCPDebugKeys::authFullPagePrompt());
        setFrameShape(QFrame::NoFrame);
        // Lets the page grow with the viewport, which gives the stretches above and below the
        // prompt room to centre it. A window that is too small scrolls instead.
        setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(16);
        column->addStretch();
        m_badge = new QLabel(page);
        // Must match the badge size of 112 used in applyTheme.
        m_badge->setFixedSize(112, 112);
        column->addWidget(m_badge, 0, Qt::AlignHCenter);
        m_title = new QLabel(page);
        m_title->setAlignment(Qt::AlignCenter);
        column->addWidget(m_title);
        m_message = new QLabel(page);
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        column->addWidget(m_message);
        m_login = new QPushButton(page);
        m_login->setObjectName(MCPDebugKeys::authRequiredLogin());
        m_login->setProperty("variant", QStringLiteral("filled"));
        column->addWidget(m_login, 0, Qt::AlignHCenter);
        m_hint = new QLabel(page);
        m_hint->setAlignment(Qt::AlignCenter);
        column->addWidget(m_hint);
        column->addStretch();
        // The page was created without a parent; from here on the scroll area owns it.
        setWidget(page);
        // The prompt serves as context, so the dialog opens over its window. The result is not
        // awaited, and a click while a login dialog is open does nothing, since
        // showAuthLoginDialog returns at once.
        connect(m_login, &QPushButton::clicked, this,
                [this] { fireAndForget(showAuthLoginDialog(m_container, this)); });
        retranslate();
        applyTheme();
    }

    // Safe to repeat, as it only replaces texts. The feature name is the one given at
    // construction, so it keeps its language when the others change.
    void retranslate()
    {
        m_title->setText(i18n::tr(&m_container, QStringLiteral("auth.required.title"), QStringLiteral("需要登录")));
        // The name fills the {feature} slot: "Chat" gives 使用「Chat」功能前 in the fallback text.
        m_message->setText(i18n::tr(&m_container, QStringLiteral("auth.required.message"),
                                    QStringLiteral("使用「{feature}」功能前，请先登录您的账号"),
                                    {{QStringLiteral("feature"), m_featureName}}));
        m_login->setText(i18n::tr(&m_container, QStringLiteral("auth.login_register"), QStringLiteral("登录 / 注册")));
        m_hint->setText(
            i18n::tr(&m_container, QStringLiteral("auth.login_hint"), QStringLiteral("登录后即可使用全部功能")));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QScrollArea::changeEvent(event);
        if (ThemeContextX::isThemeChange(event))
            applyTheme();
    }

private:
    void applyTheme()
    {
        const ThemeData &theme = ThemeContextX::of(this);
        const ColorScheme &scheme = theme.colorScheme;
        // The badge and the button icon are pictures with the colours drawn in, so they have to be
        // made anew for each theme.
        m_badge->setPixmap(iconBadge(QStringLiteral("lock_outline"), scheme.onPrimaryContainer, 64,
                                     scheme.primaryContainer, 112, devicePixelRatioF()));
        m_title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.headlineSmall, scheme.onSurface, 1.0, 700));
        m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyLarge, scheme.onSurface, 0.6));
        m_hint->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodySmall, scheme.onSurface, 0.4));
        m_login->setIcon(AppIcons::icon(QStringLiteral("login"), scheme.onPrimary, 18));
    }

    // Used again at each click and each language change, so the container must outlive this
    // prompt.
    ProviderContainer &m_container;
    QString m_featureName;
    QLabel *m_badge = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_login = nullptr;
    QLabel *m_hint = nullptr;
};

} // namespace

// The content is taken over whether or not anyone is logged in; it exists behind the prompt from
// the start.
AuthRequiredWidget::AuthRequiredWidget(ProviderContainer &container, const QString &featureName, QWidget *content,
                                       QWidget *parent)
    : QWidget(parent)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::authRequiredWidget());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(this);
    layout->addWidget(m_views);
    auto *prompt = new FullPageLoginPrompt(container, featureName, m_views);
    // The order of these two calls fixes the indexes used below: 0 is the prompt, 1 the content.
    // The first widget added becomes the current one, so the prompt shows until the login watch
    // says otherwise.
    m_views->addWidget(prompt);
    // Adding the content makes the stack its parent. A null content is replaced by an empty widget
    // so that index 1 exists.
    m_views->addWidget(content ? content : new QWidget);
    // The service value is ignored and serves only as a signal. The raw prompt pointer holds
    // because m_watcher, a member, is destroyed before the base class deletes the child widgets.
    m_watcher.watch(effectiveI18nProvider, [prompt](const std::optional<I18nService> &) { prompt->retranslate(); });
    m_watcher.watch(isLoggedInProvider, [this](bool loggedIn) { m_views->setCurrentIndex(loggedIn ? 1 : 0); });
}

AuthRequiredWidget::~AuthRequiredWidget() = default;
