// The widgets of the login page: its header and its two forms.
#include "core/debug/keys/auth.h"
#include "features/auth/ui/pages/login_page.h"

#include "core/async/uncaught_error.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/cards/progress_ring.h"
#include "features/auth/ui/widgets/auth_captcha_field.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// Builds the logo and title without a parent; the layout that the constructor adds the header to
// takes it over. The logo stays blank until applyTheme() sets its pixmap.
QWidget *LoginPage::buildHeader()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *logo = new QLabel(header);
    logo->setObjectName(MCPDebugKeys::authLoginLogo());
    logo->setFixedSize(56, 56);
    // The member is a plain QWidget pointer, as is m_title, but applyTheme() casts both back to
    // QLabel without a check. Another widget type here would break that cast.
    m_logo = logo;
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto *title = new QLabel(text(QStringLiteral("app.title"), QStringLiteral("Orvane")), header);
    title->setObjectName(MCPDebugKeys::authLoginTitle());
    title->setAlignment(Qt::AlignCenter);
    m_title = title;
    column->addWidget(title);
    return header;
}

// Creates the captcha field for one form. The prefix keeps the object names of the two forms
// apart: "auth_login" gives auth_login_captcha_answer, auth_login_captcha_image and
// auth_login_captcha_refresh.
AuthCaptchaField *LoginPage::makeCaptcha(const QString &prefix, AuthCaptchaPurpose purpose, QWidget *parent)
{
    auto *field =
        new AuthCaptchaField({prefix + QStringLiteral("_captcha_answer"), prefix + QStringLiteral("_captcha_image"),
                              prefix + QStringLiteral("_captcha_refresh")},
                             {text(QStringLiteral("auth.captcha"), QStringLiteral("验证码")),
                              text(QStringLiteral("auth.captcha_load_failed"), QStringLiteral("加载失败")),
                              text(QStringLiteral("auth.captcha_refresh"), QStringLiteral("刷新验证码"))},
                             parent);
    // The purpose is captured by value, since the parameter is gone when the signal arrives. It
    // ties the refresh to the captcha entry of this form.
    connect(field, &AuthCaptchaField::refreshRequested, this, [this, purpose] { fireAndForget(loadCaptcha(purpose)); });
    return field;
}

// Returns the button and hands its ring back through the busy reference. The caller has to add the
// button's parentWidget(), the holder, to its layout; adding the button itself would take it out
// of the holder.
QPushButton *LoginPage::makeSubmit(const QString &key, const QString &label, ProgressRing *&busy, QWidget *parent)
{
    // The holder keeps the 48 pixels: the style sheet's minimum height would
    // let a fixed-height button shrink.
    auto *holder = new QWidget(parent);
    holder->setFixedHeight(48);
    auto *fill = new QVBoxLayout(holder);
    fill->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(label, holder);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("filled"));
    // A push button keeps its own height by default; this policy makes it fill the holder's fixed
    // height.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fill->addWidget(button);
    // The ring is a child of the button, so it lies on top of it and is destroyed with it. The
    // empty colour is only a start value that applyTheme() replaces before the page is shown.
    busy = new ProgressRing(QColor(), 20, 2, button);
    // refresh() decides from here on when the ring is visible.
    busy->hide();
    return button;
}

void LoginPage::watchLocalEdits(AuthTextField *field)
{
    // Only the page's own message goes; one from the shared state stays.
    connect(field, &QLineEdit::textEdited, this, [this] {
        // Without a local message there is nothing to reset, so typing then costs no refresh().
        if (m_localMessage)
            clearLocal();
    });
}

// Fills every pointer in m_login. refresh(), applyTheme() and captchaField() use them unchecked,
// so a widget left out here would crash the constructor's first refresh().
QWidget *LoginPage::buildLoginForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString toggle = text(QStringLiteral("auth.toggle_password_visibility"), QStringLiteral("切换密码显示"));
    m_login.email = new AuthTextField(MCPDebugKeys::authLoginEmail(),
                                      text(QStringLiteral("auth.email"), QStringLiteral("邮箱")),
                                      {.icon = QStringLiteral("mail_outline")}, form);
    // The hint only guides input methods such as on-screen keyboards. Other characters can still
    // arrive, so doLogin() checks the address itself.
    m_login.email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_login.email);
    m_login.password = new AuthTextField(
        MCPDebugKeys::authLoginPassword(), text(QStringLiteral("auth.password"), QStringLiteral("密码")),
        {.icon = QStringLiteral("lock_outline"), .secret = true, .visibilityToggle = true, .toggleTooltip = toggle},
        form);
    // Enter starts a login just as the button does, busy or not.
    connect(m_login.password, &QLineEdit::returnPressed, this, [this] { fireAndForget(doLogin()); });
    column->addWidget(m_login.password);
    m_login.captcha = makeCaptcha(QStringLiteral("auth_login"), AuthCaptchaPurpose::login, form);
    column->addWidget(m_login.captcha);
    // makeSubmit() sets m_login.busy through its reference parameter, so both pointers are ready
    // after this call.
    m_login.submit = makeSubmit(MCPDebugKeys::authLoginSubmit(),
                                text(QStringLiteral("auth.sign_in"), QStringLiteral("登录")), m_login.busy, form);
    connect(m_login.submit, &QPushButton::clicked, this, [this] { fireAndForget(doLogin()); });
    // The holder goes into the column, because it carries the fixed height.
    column->addWidget(m_login.submit->parentWidget());
    auto *links = new QVBoxLayout;
    links->setSpacing(0);
    m_login.forgotPassword =
        new QPushButton(text(QStringLiteral("auth.forgot_password"), QStringLiteral("忘记密码？")), form);
    m_login.forgotPassword->setObjectName(MCPDebugKeys::authOpenPasswordReset());
    m_login.resendVerification = new QPushButton(
        text(QStringLiteral("auth.resend_verification_question"), QStringLiteral("验证邮件已过期或未收到？")), form);
    m_login.resendVerification->setObjectName(MCPDebugKeys::authOpenResendVerification());
    for (QPushButton *link : {m_login.forgotPassword, m_login.resendVerification}) {
        link->setProperty("variant", QStringLiteral("text"));
        links->addWidget(link, 0, Qt::AlignHCenter);
    }
    connect(m_login.forgotPassword, &QPushButton::clicked, this, &LoginPage::openPasswordReset);
    connect(m_login.resendVerification, &QPushButton::clicked, this, &LoginPage::openResendDialog);
    column->addLayout(links);
    // The captcha answer is not part of this list, so typing it leaves a local message standing.
    for (AuthTextField *field : {m_login.email, m_login.password})
        watchLocalEdits(field);
    return form;
}

// Fills every pointer in m_register, on which refresh() and applyTheme() depend just as they do on
// m_login. No field here is connected to Enter, unlike the login password; doRegister() is started
// by the button.
QWidget *LoginPage::buildRegisterForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QString toggle = text(QStringLiteral("auth.toggle_password_visibility"), QStringLiteral("切换密码显示"));
    // One set of options serves both password fields, so they look and behave alike, each with its
    // own visibility toggle.
    const AuthTextField::Options secret{
        .icon = QStringLiteral("lock_outline"), .secret = true, .visibilityToggle = true, .toggleTooltip = toggle};
    m_register.email = new AuthTextField(QStringLiteral("auth_register_email"),
                                         text(QStringLiteral("auth.email"), QStringLiteral("邮箱")),
                                         {.icon = QStringLiteral("mail_outline")}, form);
    m_register.email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    column->addWidget(m_register.email);
    // The label names the minimum length in its text, while doRegister() tests kMinPasswordLength.
    // A change of the limit has to reach the label and the error message as well.
    m_register.password = new AuthTextField(
        QStringLiteral("auth_register_password"),
        text(QStringLiteral("auth.password_with_min_length"), QStringLiteral("密码（至少 8 位）")), secret, form);
    column->addWidget(m_register.password);
    m_register.confirmation =
        new AuthTextField(QStringLiteral("auth_register_confirm_password"),
                          text(QStringLiteral("auth.confirm_password"), QStringLiteral("确认密码")), secret, form);
    column->addWidget(m_register.confirmation);
    m_register.displayName =
        new AuthTextField(QStringLiteral("auth_register_display_name"),
                          text(QStringLiteral("auth.display_name_optional"), QStringLiteral("显示名称（可选）")),
                          {.icon = QStringLiteral("badge")}, form);
    column->addWidget(m_register.displayName);
    m_register.captcha = makeCaptcha(QStringLiteral("auth_register"), AuthCaptchaPurpose::registration, form);
    column->addWidget(m_register.captcha);
    m_register.submit = makeSubmit(QStringLiteral("auth_register_submit"),
                                   text(QStringLiteral("auth.register"), QStringLiteral("注册")), m_register.busy,
                                   form);
    connect(m_register.submit, &QPushButton::clicked, this, [this] { fireAndForget(doRegister()); });
    column->addWidget(m_register.submit->parentWidget());
    // The button is always created, but refresh() keeps it hidden until m_pendingVerificationEmail
    // has a value.
    m_register.resendVerification =
        new QPushButton(text(QStringLiteral("auth.resend_verification"), QStringLiteral("重新发送验证邮件")), form);
    m_register.resendVerification->setObjectName(MCPDebugKeys::authResendVerificationAfterRegistration());
    m_register.resendVerification->setProperty("variant", QStringLiteral("text"));
    // Passing no address makes resendVerification() use the remembered one, not what the email
    // field holds at that moment.
    connect(m_register.resendVerification, &QPushButton::clicked, this,
            [this] { fireAndForget(resendVerification(std::nullopt)); });
    column->addWidget(m_register.resendVerification, 0, Qt::AlignHCenter);
    for (AuthTextField *field :
         {m_register.email, m_register.password, m_register.confirmation, m_register.displayName})
        watchLocalEdits(field);
    return form;
}
