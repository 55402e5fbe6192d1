/*
 * Runs the login and registration screen. The constructor builds the tabs, the message slot, the
 * two stacked forms and the footer, then watches the shared auth state and starts the first
 * captcha load. State is kept in members and shown by refresh(), which rewrites the messages,
 * buttons and captcha fields from them. doLogin() and doRegister() take the same path: check the
 * input locally, digest the password, empty its field, send the request through the notifier, then
 * load a new captcha. The coroutines hold a QPointer to the page, because they can outlive it, and
 * stop after an await once it is gone.
 */
#include "features/auth/ui/pages/login_page.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/auth.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/auth/domain/models/auth_input_rules.h"
#include "features/auth/ui/pages/password_reset_dialog.h"
#include "features/auth/ui/pages/resend_verification_dialog.h"
#include "features/auth/ui/widgets/auth_captcha_field.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

LoginPage::LoginPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::authLoginPage());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);
    auto *body = new QWidget;
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 0, 12, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(12);

    buildTabStrip(column, body);
    buildMessageSlot(column, body);
    // The order of the two calls below fixes the indexes, login 0 and registration 1. selectTab(),
    // currentTab() and refresh() depend on those numbers.
    m_forms = new QStackedWidget(body);
    m_forms->addWidget(buildLoginForm());
    m_forms->addWidget(buildRegisterForm());
    column->addWidget(m_forms);
    column->addStretch();
    scroll->setWidget(body);

    // The footer goes into the outer layout, not the scrolled body, so the close button stays in
    // view while a tall form scrolls. fitHeight() has to subtract its height for the same reason.
    buildFooter(outer);

    // Enter belongs to the password field; in a dialog it would also press
    // the first auto-default button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // The watch starts only after the forms and banners exist, because its callback runs
    // refresh(), which uses their pointers without a null check.
    m_watcher.watch(authNotifierProvider, [this](const AuthNotifierState &state) {
        // The copy lets refresh() run for purely local changes too, without asking the notifier
        // again.
        m_state = state;
        refresh();
    });
    applyTheme();
    refresh();
    // Once the page is set up, on the next pass of the event loop.
    QTimer::singleShot(0, this, [this] { fireAndForget(loadCaptcha(AuthCaptchaPurpose::login)); });
}

void LoginPage::buildTabStrip(QVBoxLayout *column, QWidget *body)
{
    m_tabStrip = new QWidget(body);
    m_tabStrip->setObjectName(MCPDebugKeys::authTabStrip());
    // Lets the style sheet from applyTheme() paint a background on this plain container widget.
    m_tabStrip->setAttribute(Qt::WA_StyledBackground);
    auto *tabs = new QHBoxLayout(m_tabStrip);
    tabs->setContentsMargins(4, 4, 4, 4);
    tabs->setSpacing(4);
    // A button group is exclusive by default, so checking one tab unchecks the other.
    auto *group = new QButtonGroup(this);
    m_loginTab = new QPushButton(text(QStringLiteral("auth.sign_in"), QStringLiteral("登录")), m_tabStrip);
    m_loginTab->setObjectName(MCPDebugKeys::authLoginTab());
    m_registerTab = new QPushButton(text(QStringLiteral("auth.register"), QStringLiteral("注册")), m_tabStrip);
    m_registerTab->setObjectName(MCPDebugKeys::authRegisterTab());
    for (QPushButton *tab : {m_loginTab, m_registerTab}) {
        tab->setCheckable(true);
        tab->setProperty("variant", QStringLiteral("tab"));
        group->addButton(tab);
        tabs->addWidget(tab, 1);
    }
    m_loginTab->setChecked(true);
    // clicked comes from a press and not from setChecked(), so the setChecked() inside selectTab()
    // does not call it again.
    connect(m_loginTab, &QPushButton::clicked, this, [this] { selectTab(0); });
    connect(m_registerTab, &QPushButton::clicked, this, [this] { selectTab(1); });
    column->addWidget(m_tabStrip);
    column->addSpacing(12);
}

void LoginPage::buildMessageSlot(QVBoxLayout *column, QWidget *body)
{
    // One place for the message, kept while empty: a message that comes and
    // goes never moves the fields under the pointer.
    auto *messageSlot = new QWidget(body);
    messageSlot->setObjectName(MCPDebugKeys::authMessageSlot());
    auto *slotGrid = new QGridLayout(messageSlot);
    slotGrid->setContentsMargins(0, 0, 0, 0);
    m_errorBanner = new AuthMessageBanner(MCPDebugKeys::authMessageBanner(), true, messageSlot);
    m_successBanner = new AuthMessageBanner(QStringLiteral("auth_success_banner"), false, messageSlot);
    for (AuthMessageBanner *banner : {m_errorBanner, m_successBanner}) {
        QSizePolicy policy = banner->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        banner->setSizePolicy(policy);
        // Both banners lie in the same grid cell, and the slot is as tall as the taller one.
        // refresh() gives a text to one of them at most.
        slotGrid->addWidget(banner, 0, 0);
    }
    column->addWidget(messageSlot);
}

void LoginPage::buildFooter(QVBoxLayout *outer)
{
    auto *footer = new QHBoxLayout;
    footer->addStretch();
    m_close = new QPushButton(text(QStringLiteral("common.close"), QStringLiteral("关闭")), this);
    m_close->setObjectName(MCPDebugKeys::authLoginClose());
    m_close->setProperty("variant", QStringLiteral("text"));
    connect(m_close, &QPushButton::clicked, this, &LoginPage::closeRequested);
    footer->addWidget(m_close);
    outer->addLayout(footer);
}

LoginPage::~LoginPage() = default;

int LoginPage::currentTab() const
{
    return m_forms->currentIndex();
}

QString LoginPage::text(const QString &key, const QString &fallback) const
{
    return i18n::tr(&m_container, key, fallback);
}

AuthNotifier &LoginPage::notifier()
{
    return m_container.notifier(authNotifierProvider);
}

// Gives null until the form of that purpose has been built.
AuthCaptchaField *LoginPage::captchaField(AuthCaptchaPurpose purpose) const
{
    return purpose == AuthCaptchaPurpose::login ? m_login.captcha : m_register.captcha;
}

// Shows one form and leaves what was typed in the other as it is, since only the stack index
// changes. Messages are cleared because they may concern the form being left.
void LoginPage::selectTab(int index)
{
    clearMessages();
    m_forms->setCurrentIndex(index);
    (index == 0 ? m_loginTab : m_registerTab)->setChecked(true);
    const AuthCaptchaPurpose purpose = index == 0 ? AuthCaptchaPurpose::login : AuthCaptchaPurpose::registration;
    // A captcha already held is kept, so going back and forth does not replace it. After a failed
    // load the entry is empty, and coming back to the tab tries again.
    if (!m_captchas[slot(purpose)])
        fireAndForget(loadCaptcha(purpose));
    // The refresh() inside clearMessages() still saw the old index; this one puts the busy ring on
    // the right button.
    refresh();
}

// Loads the captcha of one form and records either the captcha or the reason for the failure. It
// runs when a tab needs one, on the field's refresh request and after each login or registration
// request.
QCoro::Task<> LoginPage::loadCaptcha(AuthCaptchaPurpose purpose)
{
    QPointer<LoginPage> self(this);
    const int i = slot(purpose);
    m_captchaLoading[i] = true;
    // The old answer belongs to the image that is about to be replaced.
    captchaField(purpose)->answer()->clear();
    refresh();
    auto step = awaitOutcome(notifier().createAuthCaptcha(purpose), publicFailure);
    const Outcome<AuthCaptcha> captcha = co_await step;
    if (!self)
        co_return;
    // Once a load has ended, exactly one of captcha and failure is set for this purpose. The
    // submit checks use that to tell a failed load from an answer that is still to be typed.
    m_captchas[i] = captcha ? std::optional<AuthCaptcha>(*captcha) : std::nullopt;
    // The box says the load failed; the reason waits for a submit.
    m_captchaFailures[i] = captcha ? std::nullopt : std::optional<QString>(captcha.failure());
    m_captchaLoading[i] = false;
    refresh();
}

// Sends one login request if the local checks pass. They run from top to bottom and only the first
// failure is shown: with both email and password empty, the user reads only the email message.
QCoro::Task<> LoginPage::doLogin()
{
    clearMessages();
    // The trimmed address is used for the check and for the request. The password is never
    // trimmed, since spaces may be part of it.
    const QString email = m_login.email->text().trimmed();
    const QString answer = m_login.captcha->answer()->text().trimmed();
    std::optional<QString> error;
    if (email.isEmpty())
        error = text(QStringLiteral("auth.email_required"), QStringLiteral("请填写邮箱"));
    else if (!isValidAuthEmail(email))
        error = text(QStringLiteral("auth.email_invalid"), QStringLiteral("请输入有效的邮箱地址"));
    else if (m_login.password->text().isEmpty())
        error = text(QStringLiteral("auth.password_required"), QStringLiteral("请填写密码"));
    else if (!m_captchas[0] && m_captchaFailures[0])
        error = m_captchaFailures[0];
    else if (!m_captchas[0] || answer.isEmpty())
        error = text(QStringLiteral("auth.captcha_required"), QStringLiteral("请输入验证码"));
    if (error) {
        showLocal(*error, true);
        co_return;
    }
    // Made just before the call from the text as typed; the field empties at once.
    PasswordDigest digest = PasswordDigest::ofPassword(m_login.password->text());
    // The field stays empty after a failed login too, so another try needs the password typed
    // again.
    m_login.password->clear();
    // The last check above has returned if there was no captcha, so the dereference holds. The id
    // is copied because the captcha entry is replaced by the reload below.
    const QString captchaId = m_captchas[0]->id;
    QPointer<LoginPage> self(this);
    auto step = notifier().login(answer, captchaId, email, std::move(digest));
    // A false result sets no local message; an error text can then only come from the watched
    // state through refresh().
    const bool loggedIn = co_await step;
    if (!self)
        co_return;
    // Each captcha serves one request, whatever its outcome.
    auto reload = loadCaptcha(AuthCaptchaPurpose::login);
    co_await reload;
    // The reload was another await, and loadCaptcha() also returns normally when the page is gone,
    // so the pointer is tested again.
    if (!self || !loggedIn)
        co_return;
    // The signal comes last because the holder closes the page in response; nothing after it
    // touches a member.
    Q_EMIT loginSucceeded();
}

// Works like doLogin() with two more password checks, and stays on the registration tab
// afterwards. It signs nobody in: on success it remembers the address for a resend and prepares
// the login form.
QCoro::Task<> LoginPage::doRegister()
{
    clearMessages();
    const QString email = m_register.email->text().trimmed();
    const QString answer = m_register.captcha->answer()->text().trimmed();
    // The first failure wins here as well: a password that is too short and also differs from its
    // confirmation gets only the length message.
    std::optional<QString> error;
    if (email.isEmpty())
        error = text(QStringLiteral("auth.email_required"), QStringLiteral("请填写邮箱"));
    else if (!isValidAuthEmail(email))
        error = text(QStringLiteral("auth.email_invalid"), QStringLiteral("请输入有效的邮箱地址"));
    else if (m_register.password->text().isEmpty())
        error = text(QStringLiteral("auth.password_required"), QStringLiteral("请填写密码"));
    else if (m_register.password->text().size() < kMinPasswordLength)
        error = text(QStringLiteral("auth.password_min_length"), QStringLiteral("密码长度不能少于 8 位"));
    else if (m_register.password->text() != m_register.confirmation->text())
        error = text(QStringLiteral("auth.password_mismatch"), QStringLiteral("两次密码输入不一致"));
    else if (!m_captchas[1] && m_captchaFailures[1])
        error = m_captchaFailures[1];
    else if (!m_captchas[1] || answer.isEmpty())
        error = text(QStringLiteral("auth.captcha_required"), QStringLiteral("请输入验证码"));
    if (error) {
        showLocal(*error, true);
        co_return;
    }
    PasswordDigest digest = PasswordDigest::ofPassword(m_register.password->text());
    m_register.password->clear();
    // The confirmation holds the same clear text, so it has to go together with the password.
    m_register.confirmation->clear();
    const QString captchaId = m_captchas[1]->id;
    // The name is optional and has no check; an empty one is sent as it is.
    const QString displayName = m_register.displayName->text().trimmed();
    QPointer<LoginPage> self(this);
    auto step = notifier().registerAccount(answer, captchaId, displayName, email, std::move(digest));
    const RegisterResult result = co_await step;
    if (!self)
        co_return;
    auto reload = loadCaptcha(AuthCaptchaPurpose::registration);
    co_await reload;
    if (!self || !result.success)
        co_return;
    // Having a value here is what makes refresh() show the resend button below the registration
    // form.
    m_pendingVerificationEmail = email;
    showLocal(result.message.isEmpty() ? text(QStringLiteral("auth.register_verification_sent"),
                                              QStringLiteral("注册成功，请查收验证邮件后激活账号"))
                                       : result.message,
              false);
    // Prepares the login tab for the new account. setText() does not emit textEdited, so the
    // success message just set is not wiped by watchLocalEdits().
    m_login.email->setText(email);
    m_login.password->clear();
    refresh();
}

// Without an argument it uses the remembered address, with one it uses that address trimmed. If
// the result is empty, it returns without a request or a message.
QCoro::Task<> LoginPage::resendVerification(std::optional<QString> requested)
{
    const QString address = requested ? requested->trimmed() : m_pendingVerificationEmail.value_or(QString());
    if (address.isEmpty())
        co_return;
    // Done only after the empty check, so a call that sends nothing leaves the current message
    // standing.
    clearMessages();
    QPointer<LoginPage> self(this);
    auto step = notifier().resendEmailVerification(address);
    const VerificationMailResult result = co_await step;
    if (!self || !result.success)
        co_return;
    showLocal(result.message.isEmpty()
                  ? text(QStringLiteral("auth.verification_resent"), QStringLiteral("验证邮件已重新发送"))
                  : result.message,
              false);
}

void LoginPage::openResendDialog()
{
    // The callback captures the guarded pointer instead of this, because the page may be gone by
    // the time the dialog reports back.
    QPointer<LoginPage> self(this);
    openResendVerificationDialog(m_container, this, m_login.email->text(), [self](std::optional<QString> address) {
        if (!self || !address)
            return;
        // Remembering the address also brings up the resend button on the registration tab.
        self->m_pendingVerificationEmail = *address;
        self->refresh();
        fireAndForget(self->resendVerification(*address));
    });
}

void LoginPage::openPasswordReset()
{
    QPointer<LoginPage> self(this);
    PasswordResetDialog::open(m_container, this, m_login.email->text(),
                              [self](std::optional<CompletedPasswordReset> completed) {
                                  if (!self || !completed)
                                      return;
                                  self->m_login.email->setText(completed->email);
                                  // A password typed before the reset is out of date now.
                                  self->m_login.password->clear();
                                  self->showLocal(completed->message, false);
                              });
}

// There is one local message at a time; a new one replaces the last, whether that was an error or
// a success.
void LoginPage::showLocal(const QString &message, bool error)
{
    m_localMessage = message;
    m_localIsError = error;
    refresh();
}

void LoginPage::clearLocal()
{
    m_localMessage.reset();
    m_localIsError = false;
    refresh();
}

// Unlike clearLocal(), this also drops the shared error. m_state is only a copy, so that error has
// to be cleared at its source, the notifier.
void LoginPage::clearMessages()
{
    m_localMessage.reset();
    m_localIsError = false;
    notifier().clearError();
    refresh();
}

// Derives everything visible from the members and the current tab, so it can be called at any time
// after the forms are built and as often as needed.
void LoginPage::refresh()
{
    // A local error comes before the shared one, but a local success does not hide a shared error.
    // With local success "A" and state error "B", error becomes "B" and "A" is held back until "B"
    // is gone.
    const QString error = m_localMessage && m_localIsError ? *m_localMessage : m_state.error.value_or(QString());
    const QString success = m_localMessage && !m_localIsError ? *m_localMessage
                                                              : m_state.successMessage.value_or(QString());
    m_errorBanner->setMessage(error);
    // Both share one place; the error is the one to read.
    m_successBanner->setMessage(error.isEmpty() ? success : QString());

    const bool busy = m_state.isLoading;
    const int tab = m_forms->currentIndex();
    const struct
    {
        QPushButton *submit;
        ProgressRing *ring;
        QString label;
        bool active;
    } submits[] = {
        {m_login.submit, m_login.busy, text(QStringLiteral("auth.sign_in"), QStringLiteral("登录")), tab == 0},
        {m_register.submit, m_register.busy, text(QStringLiteral("auth.register"), QStringLiteral("注册")), tab == 1},
    };
    for (const auto &entry : submits) {
        // One request blocks both submit buttons, but only the button of the visible tab shows the
        // ring in place of its label.
        const bool ring = busy && entry.active;
        entry.submit->setEnabled(!busy);
        entry.submit->setText(ring ? QString() : entry.label);
        entry.ring->setVisible(ring);
        // The ring is a child of the button without a layout, so it is centred by hand. A 20 pixel
        // ring in a 300 by 48 button goes to x = (300 - 20) / 2 = 140 and y = (48 - 20) / 2 = 14.
        entry.ring->move((entry.submit->width() - entry.ring->width()) / 2,
                         (entry.submit->height() - entry.ring->height()) / 2);
    }
    m_login.forgotPassword->setEnabled(!busy);
    m_login.resendVerification->setEnabled(!busy);
    m_register.resendVerification->setVisible(m_pendingVerificationEmail.has_value());
    m_register.resendVerification->setEnabled(!busy);

    // Both fields are updated, not just the visible one, since a load may finish after the user
    // has changed tabs.
    for (AuthCaptchaPurpose purpose : {AuthCaptchaPurpose::login, AuthCaptchaPurpose::registration}) {
        AuthCaptchaField *field = captchaField(purpose);
        field->setLoading(m_captchaLoading[slot(purpose)]);
        field->setCaptcha(m_captchas[slot(purpose)]);
    }
}

void LoginPage::fitHeightToContent(int maxHeight)
{
    m_fitMaxHeight = maxHeight;
    // The filter reports later layout changes of the body to fitHeight(). Installing it again on a
    // second call does not make it run twice.
    m_body->installEventFilter(this);
    fitHeight();
}

void LoginPage::fitHeight()
{
    // Zero means that fitHeightToContent() was not called, and the scroll area keeps its normal
    // stretching size.
    if (m_fitMaxHeight <= 0)
        return;
    // A longer sentence (a wrapped message in English) makes the form taller.
    const int width = m_scroll->viewport()->width() > 1 ? m_scroll->viewport()->width() : this->width();
    const int needed = m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
    // A layout may report a spacing of -1, which must not reduce the footer height.
    const int footer = m_close->sizeHint().height() + std::max(0, layout()->spacing());
    // With a maximum of 600 and a footer of 38, a body that needs 400 gets 400, and one that needs
    // 700 gets 562 and scrolls.
    m_scroll->setFixedHeight(std::min(needed, m_fitMaxHeight - footer));
}

bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends this event to the body when the size needs of its contents change, for example when
    // a field is shown or a text wraps. It is only observed here and still reaches the body.
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void LoginPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

void LoginPage::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    static_cast<QLabel *>(m_logo)->setPixmap(
        AppIcons::pixmap(QStringLiteral("cloud_circle"), scheme.primary, 56, devicePixelRatioF()));
    static_cast<QLabel *>(m_title)->setStyleSheet(
        ThemeContextX::textCss(theme.textTheme.titleLarge, scheme.onSurface, 1.0, 700));
    // The id selector must equal the object name from MCPDebugKeys::authTabStrip(), or the strip
    // loses its background. The four colours fill %1 to %4 in order: strip, unselected text,
    // selected tab, selected text.
    m_tabStrip->setStyleSheet(
        QStringLiteral("#auth_tab_strip { background: %1; border-radius: 12px; }"
                       "QPushButton[variant=\"tab\"] { background: transparent; color: %2; border-radius: 10px;"
                       " min-height: 28px; }"
                       "QPushButton[variant=\"tab\"]:checked { background: %3; color: %4; }")
            .arg(ThemeContextX::cssColor(scheme.surfaceContainerHigh), ThemeContextX::cssColor(scheme.onSurface, 0.7),
                 ThemeContextX::cssColor(scheme.primary), ThemeContextX::cssColor(scheme.onPrimary)));
    m_login.busy->setColor(scheme.onPrimary);
    m_register.busy->setColor(scheme.onPrimary);
    // The colour is drawn into the icon, so a theme change needs a new one.
    m_register.resendVerification->setIcon(AppIcons::icon(QStringLiteral("mark_email_unread"), scheme.primary, 18));
}
