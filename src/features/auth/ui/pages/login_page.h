#pragma once

#include "core/state/provider_watcher.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <array>
#include <optional>

class AuthCaptchaField;
class AuthMessageBanner;
class AuthTextField;
class ProgressRing;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The login and registration screen inside the login dialog. Every request
// goes through AuthNotifier; passwords leave it only as digests, made just
// before the call. After every await it first checks that it is still shown.
class LoginPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginPage)

public:
    explicit LoginPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LoginPage() override;

    // 0: login, 1: registration.
    int currentTab() const;
    // In a dialog: the page is as tall as what it shows needs, up to
    // maxHeight, so nothing scrolls while that fits.
    void fitHeightToContent(int maxHeight);

Q_SIGNALS:
    // The close button: the holder closes the page.
    void closeRequested();
    // Signed in; the holder closes the page.
    void loginSucceeded();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTabStrip(QVBoxLayout *column, QWidget *body);
    void fitHeight();
    void buildMessageSlot(QVBoxLayout *column, QWidget *body);
    void buildFooter(QVBoxLayout *outer);
    struct LoginForm
    {
        AuthTextField *email = nullptr;
        AuthTextField *password = nullptr;
        AuthCaptchaField *captcha = nullptr;
        QPushButton *submit = nullptr;
        ProgressRing *busy = nullptr;
        QPushButton *forgotPassword = nullptr;
        QPushButton *resendVerification = nullptr;
    };
    struct RegisterForm
    {
        AuthTextField *email = nullptr;
        AuthTextField *password = nullptr;
        AuthTextField *confirmation = nullptr;
        AuthTextField *displayName = nullptr;
        AuthCaptchaField *captcha = nullptr;
        QPushButton *submit = nullptr;
        ProgressRing *busy = nullptr;
        QPushButton *resendVerification = nullptr;
    };

    QString text(const QString &key, const QString &fallback) const;
    QWidget *buildHeader();
    QWidget *buildLoginForm();
    QWidget *buildRegisterForm();
    AuthCaptchaField *makeCaptcha(const QString &prefix, AuthCaptchaPurpose purpose, QWidget *parent);
    QPushButton *makeSubmit(const QString &key, const QString &label, ProgressRing *&busy, QWidget *parent);
    void watchLocalEdits(AuthTextField *field);

    void selectTab(int index);
    QCoro::Task<> loadCaptcha(AuthCaptchaPurpose purpose);
    QCoro::Task<> doLogin();
    QCoro::Task<> doRegister();
    QCoro::Task<> resendVerification(std::optional<QString> requested);
    void openResendDialog();
    void openPasswordReset();

    void showLocal(const QString &message, bool error);
    void clearLocal();
    void clearMessages();
    void refresh();
    void applyTheme();

    AuthNotifier &notifier();
    AuthCaptchaField *captchaField(AuthCaptchaPurpose purpose) const;
    static int slot(AuthCaptchaPurpose purpose) { return purpose == AuthCaptchaPurpose::login ? 0 : 1; }

    ProviderContainer &m_container;
    AuthNotifierState m_state;
    std::array<std::optional<AuthCaptcha>, 2> m_captchas;
    std::array<bool, 2> m_captchaLoading{false, false};
    // Why the last captcha load failed (the public text of the failure), so a
    // submit names the unreachable service instead of asking for the answer.
    std::array<std::optional<QString>, 2> m_captchaFailures;
    std::optional<QString> m_pendingVerificationEmail;
    std::optional<QString> m_localMessage;
    bool m_localIsError = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    int m_fitMaxHeight = 0;
    QWidget *m_tabStrip = nullptr;
    QPushButton *m_loginTab = nullptr;
    QPushButton *m_registerTab = nullptr;
    QStackedWidget *m_forms = nullptr;
    AuthMessageBanner *m_errorBanner = nullptr;
    AuthMessageBanner *m_successBanner = nullptr;
    QWidget *m_logo = nullptr;
    QWidget *m_title = nullptr;
    QPushButton *m_close = nullptr;
    LoginForm m_login;
    RegisterForm m_register;
    ProviderWatcher m_watcher;
};
