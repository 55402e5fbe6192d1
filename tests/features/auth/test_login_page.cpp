/*
 * Works the login page through its widgets, alone or inside a dialog, and checks banners, field
 * contents and the calls that reach the client. The harness's client returns preset results and
 * records calls, addresses, captcha ids and password digests, so most tests set a result, fill
 * fields by object name, tap a button and compare. Captcha ids count up across both forms, which
 * makes cap-1, cap-2 and cap-3 a record of how often a captcha was fetched. The tests that run
 * over languages and themes also change the application's look and a global failure-text lookup,
 * and both are put back before the next row. The last test uses plain provider containers in place
 * of the harness.
 */
#include "core/debug/keys/auth.h"
#include "features/auth/ui/pages/login_page.h"
#include "features/auth/ui/widgets/auth_captcha_field.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/diagnostics/public_failure_text.h"
#include "core/connection/grpc_transport_error.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/auth_screen_harness.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A shown login page over the harness, its first login captcha on screen.
struct PageUnderTest
{
    // Brings the page to the state the tests start from. A failing captcha has to be arranged
    // before the page exists, because the page requests its first one without being asked.
    explicit PageUnderTest(AuthScreenHarness &h, bool captchaFails = false)
    {
        if (captchaFails)
            h.client->failures.insert(QStringLiteral("createAuthCaptcha"), 14);
        window.resize(700, 700);
        page = new LoginPage(h.scope, &window);
        // The slot writes through this, so the struct has to stay where it was built. Using the
        // page as context ends the connection with the page.
        QObject::connect(page, &LoginPage::loginSucceeded, page, [this] { ++successes; });
        page->resize(560, 640);
        window.show();
        // Later counts build on this wait: each test starts with one captcha request made, seen
        // either as cap-1 on screen or as one counted call that failed.
        if (!captchaFails)
            QTRY_COMPARE(captcha(QStringLiteral("auth_login"))->shownCaptchaId(), QStringLiteral("cap-1"));
        else
            QTRY_COMPARE(h.client->count(QStringLiteral("createAuthCaptcha")), 1);
    }

    QLineEdit *field(const QString &name) const { return child<QLineEdit>(page, name); }
    QPushButton *button(const QString &name) const { return child<QPushButton>(page, name); }
    // Finds the captcha widget as the parent of its answer box: "auth_login" leads to
    // "auth_login_captcha_answer" and from there one level up. If the box were nested one layout
    // widget deeper, the cast would give null.
    AuthCaptchaField *captcha(const QString &prefix) const
    {
        return qobject_cast<AuthCaptchaField *>(field(prefix + QStringLiteral("_captcha_answer"))->parentWidget());
    }
    // A hidden banner reads as an empty string even if it still holds a message, so comparing with
    // QString() means that the user sees no error.
    QString errorBanner() const
    {
        auto *banner = child<AuthMessageBanner>(page, MCPDebugKeys::authMessageBanner());
        return banner->isVisible() ? banner->message() : QString();
    }
    // Success has a banner of its own, so a test can tell the two kinds apart by where the text
    // appears.
    QString successBanner() const
    {
        auto *banner = child<AuthMessageBanner>(page, QStringLiteral("auth_success_banner"));
        return banner->isVisible() ? banner->message() : QString();
    }
    // The click is delivered before this returns, so the outcome of a check made in the page
    // itself can be compared right after it, without polling.
    void tap(const QString &name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Owns the page as its child widget, so the page goes when the struct does.
    QWidget window;
    LoginPage *page = nullptr;
    // Counts emissions instead of storing a flag, so that a login reported twice is noticed.
    int successes = 0;
};

// What a call that found its service unavailable (status 14) reads as.
QString unreachableText()
{
    // Made afresh on each call, so it follows whatever failure-text lookup is installed at that
    // moment and can be compared with a banner in any language.
    return publicErrorMessage(std::make_exception_ptr(GrpcTransportError(14)));
}

} // namespace

// Tests build their own harness, so recorded calls and captcha ids start over in every row;
// dialogs still open at top level are what cleanup has to remove.
class TestLoginPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void loginChecks_data();
    void loginChecks();
    void registrationChecks_data();
    void registrationChecks();
    void digestOfThePasswordAsTyped_data();
    void digestOfThePasswordAsTyped();
    void loginRequestRenewsTheCaptcha_data();
    void loginRequestRenewsTheCaptcha();
    void registrationSuccessOffersTheResend();
    void resendDialogSendsOnlyAValidAddress();
    void enterInThePasswordLogsInOnce();
    void secretFieldsHideWithBullets();
    void editingClearsOnlyTheLocalMessage();
    void messageMovesNoField();
    void passwordResetIsFramedOverTheLogin();
    void failedCaptchaShowsLoadFailed();
    void unreachableCaptchaSaysSo_data();
    void unreachableCaptchaSaysSo();
    void liteSignInNamesTheMissingService_data();
    void liteSignInNamesTheMissingService();
};

void TestLoginPage::cleanup()
{
    // The list is returned by value, so deleting widgets does not disturb the loop over it.
    // Windows that are not dialogs are left alone.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(widget))
            delete widget;
    }
}

void TestLoginPage::loginChecks_data()
{
    // Rows follow the order of the checks: address, password, answer. Fields belonging to earlier
    // checks are valid in each row, so the message can only come from the check the row is named
    // after.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("captchaFails");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("empty address") << "" << "pw" << "1234" << false << "请填写邮箱";
    // Blanks alone count as an empty address, not as an invalid one.
    QTest::newRow("blank address") << "   " << "pw" << "1234" << false << "请填写邮箱";
    QTest::newRow("no dot after the at") << "a@b" << "pw" << "1234" << false << "请输入有效的邮箱地址";
    QTest::newRow("blank inside") << "a b@c.d" << "pw" << "1234" << false << "请输入有效的邮箱地址";
    QTest::newRow("two at signs") << "a@b@c.d" << "pw" << "1234" << false << "请输入有效的邮箱地址";
    // The address passes in spite of the blanks around it, since they are trimmed before it is
    // checked; that is why the password is what gets reported.
    QTest::newRow("empty password") << " a@b.c " << "" << "1234" << false << "请填写密码";
    // A one-character password gets past the login form, which has no minimum length; the answer
    // is blank after trimming and is asked for.
    QTest::newRow("blank answer") << "a@b.c" << "p" << "   " << false << "请输入验证码";
    // clang-format on
    // The captcha service could not be reached: the page says so, not "enter the captcha".
    // clang-format off
    QTest::newRow("no captcha") << "a@b.c" << "p" << "1234" << true << "unreachable";
    // clang-format on
}

void TestLoginPage::loginChecks()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, answer);
    QFETCH(bool, captchaFails);
    QFETCH(QString, expected);
    AuthScreenHarness h;
    PageUnderTest t(h, captchaFails);
    t.field(MCPDebugKeys::authLoginEmail())->setText(email);
    t.field(MCPDebugKeys::authLoginPassword())->setText(password);
    t.field(MCPDebugKeys::authLoginCaptchaAnswer())->setText(answer);
    t.tap(MCPDebugKeys::authLoginSubmit());
    // The row's "unreachable" is a marker, not a message: the real text is built at run time and
    // takes its place here.
    QCOMPARE(t.errorBanner(), expected == QLatin1String("unreachable") ? unreachableText() : expected);
    // A refusal by the page itself must not reach the service, so the only captcha request is
    // still the one from setup.
    QCOMPARE(h.client->count(QStringLiteral("login")), 0);
    // The captcha and its answer stay for the corrected attempt.
    QCOMPARE(h.client->count(QStringLiteral("createAuthCaptcha")), 1);
    QCOMPARE(t.field(MCPDebugKeys::authLoginCaptchaAnswer())->text(), answer);
    QCOMPARE(t.field(MCPDebugKeys::authLoginPassword())->text(), password);
}

void TestLoginPage::registrationChecks_data()
{
    // As for the login form, each row keeps the earlier checks satisfied. The order here is
    // address, password present, password length, confirmation, answer.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("captchaFails");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("empty address") << "" << "12345678" << "12345678" << "1" << false << "请填写邮箱";
    QTest::newRow("no dot after the at") << "a@b" << "12345678" << "12345678" << "1" << false << "请输入有效的邮箱地址";
    QTest::newRow("blank inside") << "a@b c.d" << "12345678" << "12345678" << "1" << false << "请输入有效的邮箱地址";
    QTest::newRow("empty password") << "a@b.c" << "" << "" << "1" << false << "请填写密码";
    // Both entries agree, so length is the only thing wrong: 7 is below the minimum of 8.
    QTest::newRow("seven characters") << "a@b.c" << "1234567" << "1234567" << "1" << false << "密码长度不能少于 8 位";
    // Length is counted in UTF-16 units. Each of these characters takes two, so four make 8 and
    // meet the minimum; the confirmation has only 6, and the mismatch message proves that the
    // length check was passed.
    QTest::newRow("seven code units of two-unit characters are enough") << "a@b.c" << "😀😀😀😀" << "😀😀😀"
                                                                         << "1" << false << "两次密码输入不一致";
    // Passwords are compared as typed. Trimming the confirmation would turn 9 characters into 8
    // and hide the difference.
    QTest::newRow("trailing blank differs") << "a@b.c" << "12345678" << "12345678 " << "1" << false
                                            << "两次密码输入不一致";
    QTest::newRow("blank answer") << "a@b.c" << "12345678" << "12345678" << " " << false << "请输入验证码";
    QTest::newRow("no captcha") << "a@b.c" << "12345678" << "12345678" << "1" << true << "unreachable";
    // clang-format on
}

void TestLoginPage::registrationChecks()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, answer);
    QFETCH(bool, captchaFails);
    QFETCH(QString, expected);
    AuthScreenHarness h;
    PageUnderTest t(h, captchaFails);
    t.tap(MCPDebugKeys::authRegisterTab());
    QCOMPARE(t.page->currentTab(), 1);
    // Opening the registration tab fetches a captcha of its own. The login form already used
    // cap-1, so this one is cap-2, or the second failed call when the service is down.
    if (!captchaFails)
        QTRY_COMPARE(t.captcha(QStringLiteral("auth_register"))->shownCaptchaId(), QStringLiteral("cap-2"));
    else
        QTRY_COMPARE(h.client->count(QStringLiteral("createAuthCaptcha")), 2);
    t.field(QStringLiteral("auth_register_email"))->setText(email);
    t.field(QStringLiteral("auth_register_password"))->setText(password);
    t.field(QStringLiteral("auth_register_confirm_password"))->setText(confirmation);
    t.field(QStringLiteral("auth_register_captcha_answer"))->setText(answer);
    t.tap(QStringLiteral("auth_register_submit"));
    QCOMPARE(t.errorBanner(), expected == QLatin1String("unreachable") ? unreachableText() : expected);
    QCOMPARE(h.client->count(QStringLiteral("register")), 0);
    // Still the two requests from opening the forms: a refused submit keeps the captcha along with
    // its answer.
    QCOMPARE(h.client->count(QStringLiteral("createAuthCaptcha")), 2);
    QCOMPARE(t.field(QStringLiteral("auth_register_captcha_answer"))->text(), answer);
}

void TestLoginPage::digestOfThePasswordAsTyped_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("expected");
    // The fixed digest checks the result independently of the hash call in the test. Rows with an
    // empty value are compared with the computed hash alone.
    QTest::newRow("password") << "password"
                              << QByteArray("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8");
    QTest::newRow("chinese") << "密码很长很长的一句话" << QByteArray();
    QTest::newRow("trailing blank") << "password " << QByteArray();
}

void TestLoginPage::digestOfThePasswordAsTyped()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, expected);
    AuthScreenHarness h;
    h.client->loginResult = LoginResult{false, QStringLiteral("验证码错误"), {}};
    PageUnderTest t(h);
    t.field(MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.c"));
    t.field(MCPDebugKeys::authLoginPassword())->setText(password);
    t.field(MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("abcd"));
    t.tap(MCPDebugKeys::authLoginSubmit());
    // The digest is recorded even though the login is refused, so the preset refusal does not get
    // in the way.
    QTRY_COMPARE(h.client->digests.size(), 1);
    const QByteArray sent = h.client->digests.first();
    // What is sent is the SHA-256 of the UTF-8 bytes as lower-case hex: 32 bytes, so 64 digits.
    QCOMPARE(sent, QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(sent)).hasMatch());
    if (!expected.isEmpty())
        QCOMPARE(sent, expected);
    // Unlike the address, the password is not trimmed. Trimming it here would lock out a user
    // whose password ends in a blank.
    if (password.endsWith(QLatin1Char(' ')))
        QVERIFY(sent != QCryptographicHash::hash(password.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

void TestLoginPage::loginRequestRenewsTheCaptcha_data()
{
    QTest::addColumn<bool>("success");
    QTest::newRow("refused") << false;
    QTest::newRow("logged in") << true;
}

// Runs the same request with both outcomes: accepted or refused, the used captcha is replaced and
// the secret inputs are emptied.
void TestLoginPage::loginRequestRenewsTheCaptcha()
{
    QFETCH(bool, success);
    AuthScreenHarness h;
    h.client->loginResult = LoginResult{success, success ? QString() : QStringLiteral("验证码错误"), {}};
    PageUnderTest t(h);
    t.field(MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("  ann@example.org "));
    t.field(MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("secret"));
    t.field(MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral(" x7k2 "));
    t.tap(MCPDebugKeys::authLoginSubmit());
    // The new id shows that the request has been answered, so the recorded values can be read
    // without further waiting.
    QTRY_COMPARE(t.captcha(QStringLiteral("auth_login"))->shownCaptchaId(), QStringLiteral("cap-2"));
    // Only the value sent is trimmed; the field itself keeps the blanks the user typed, as checked
    // further down.
    QCOMPARE(h.client->emails, QStringList{QStringLiteral("ann@example.org")});
    // The request carries the id of the captcha that was on screen at submit, not that of its
    // replacement.
    QCOMPARE(h.client->captchaIds, QStringList{QStringLiteral("cap-1")});
    QCOMPARE(t.field(MCPDebugKeys::authLoginPassword())->text(), QString());
    QCOMPARE(t.field(MCPDebugKeys::authLoginCaptchaAnswer())->text(), QString());
    QCOMPARE(t.field(MCPDebugKeys::authLoginEmail())->text(), QStringLiteral("  ann@example.org "));
    QTRY_COMPARE(t.successes, success ? 1 : 0);
    // One more pass lets a repeated success signal arrive, which the wait above would have missed.
    QCoreApplication::processEvents();
    QCOMPARE(t.successes, success ? 1 : 0);
    if (!success)
        QCOMPARE(t.errorBanner(), QStringLiteral("验证码错误"));
}

void TestLoginPage::registrationSuccessOffersTheResend()
{
    AuthScreenHarness h;
    h.client->registerResult.success = true;
    h.client->mailResult.success = true;
    PageUnderTest t(h);
    t.tap(MCPDebugKeys::authRegisterTab());
    // Submitting needs the registration form's own captcha, so its arrival is awaited first.
    QTRY_COMPARE(t.captcha(QStringLiteral("auth_register"))->shownCaptchaId(), QStringLiteral("cap-2"));
    QVERIFY(!t.button(MCPDebugKeys::authResendVerificationAfterRegistration())->isVisible());
    t.field(QStringLiteral("auth_register_email"))->setText(QStringLiteral(" new@example.org"));
    t.field(QStringLiteral("auth_register_password"))->setText(QStringLiteral("12345678"));
    t.field(QStringLiteral("auth_register_confirm_password"))->setText(QStringLiteral("12345678"));
    t.field(QStringLiteral("auth_register_captcha_answer"))->setText(QStringLiteral("ab"));
    t.tap(QStringLiteral("auth_register_submit"));
    QTRY_COMPARE(t.successBanner(), QStringLiteral("注册成功，请查收验证邮件后激活账号"));
    // The page stays on the registration tab so that the success message and the resend button
    // remain in view.
    QCOMPARE(t.page->currentTab(), 1);
    QVERIFY(t.button(MCPDebugKeys::authResendVerificationAfterRegistration())->isVisible());
    // The trimmed address is carried over to the login form, ready for signing in after
    // activation.
    QCOMPARE(t.field(MCPDebugKeys::authLoginEmail())->text(), QStringLiteral("new@example.org"));
    QCOMPARE(t.field(QStringLiteral("auth_register_password"))->text(), QString());
    QCOMPARE(t.field(QStringLiteral("auth_register_confirm_password"))->text(), QString());
    // The third id: cap-1 for login, cap-2 for opening this tab, cap-3 to replace the one the
    // registration used up.
    QTRY_COMPARE(t.captcha(QStringLiteral("auth_register"))->shownCaptchaId(), QStringLiteral("cap-3"));

    // The resend button goes to the registered address.
    t.tap(MCPDebugKeys::authResendVerificationAfterRegistration());
    QTRY_COMPARE(h.client->count(QStringLiteral("resendEmailVerification")), 1);
    QCOMPARE(h.client->emails.last(), QStringLiteral("new@example.org"));
    QTRY_COMPARE(t.successBanner(), QStringLiteral("验证邮件已重新发送"));
}

void TestLoginPage::resendDialogSendsOnlyAValidAddress()
{
    AuthScreenHarness h;
    h.client->mailResult.success = true;
    PageUnderTest t(h);
    // Not a valid address, yet it is still carried into the dialog so the user can correct it
    // there.
    t.field(MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("typed"));
    t.tap(MCPDebugKeys::authOpenResendVerification());
    QDialog *dialog = nullptr;
    // The dialog may appear some passes after the click, so the lookup is repeated inside the
    // polled condition; the inner parentheses mark the assignment as intended.
    QTRY_VERIFY((dialog = t.window.findChild<QDialog *>(MCPDebugKeys::authResendVerificationDialog())));
    // The dialog may delete itself on closing. Through this pointer a hidden dialog and a
    // destroyed one both count as closed.
    QPointer<QDialog> guard(dialog);
    auto *field = child<QLineEdit>(dialog, QStringLiteral("auth_resend_verification_email"));
    QCOMPARE(field->text(), QStringLiteral("typed"));
    auto *send = child<QPushButton>(dialog, MCPDebugKeys::authResendVerification());
    QTest::mouseClick(send, Qt::LeftButton);
    // Gives a wrongly accepted address time to close the dialog or send a request before both are
    // ruled out.
    QCoreApplication::processEvents();
    QVERIFY(guard && guard->isVisible());
    QCOMPARE(h.client->count(QStringLiteral("resendEmailVerification")), 0);
    // Valid once trimmed; the address recorded below has no blanks.
    field->setText(QStringLiteral(" a@b.cd "));
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_VERIFY(!guard || !guard->isVisible());
    QTRY_COMPARE(h.client->count(QStringLiteral("resendEmailVerification")), 1);
    QCOMPARE(h.client->emails.last(), QStringLiteral("a@b.cd"));
    QTRY_COMPARE(t.successBanner(), QStringLiteral("验证邮件已重新发送"));
    // The address is now pending: the registration form offers it again.
    t.tap(MCPDebugKeys::authRegisterTab());
    QVERIFY(t.button(MCPDebugKeys::authResendVerificationAfterRegistration())->isVisible());
}

// A QLineEdit lets Return travel on after reporting it, and a QDialog answers the key by clicking
// its default button. One key press could therefore log in twice or press some other button, which
// is why this test needs a real dialog around the page.
void TestLoginPage::enterInThePasswordLogsInOnce()
{
    AuthScreenHarness h;
    h.client->loginResult = LoginResult{false, QStringLiteral("验证码错误"), {}};
    // Inside a dialog, as the login dialog holds it.
    QDialog dialog;
    auto *page = new LoginPage(h.scope, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    dialog.resize(600, 640);
    dialog.show();
    QTRY_VERIFY(child<QLabel>(page, MCPDebugKeys::authLoginCaptchaImage())->isVisible());
    child<QLineEdit>(page, MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.c"));
    child<QLineEdit>(page, MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("1"));
    auto *password = child<QLineEdit>(page, MCPDebugKeys::authLoginPassword());
    password->setText(QStringLiteral("pw"));
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_COMPARE(h.client->count(QStringLiteral("login")), 1);
    // A second login caused by the same key press would be sent by now, so the count is compared
    // once more.
    QCoreApplication::processEvents();
    QCOMPARE(h.client->count(QStringLiteral("login")), 1);
    // Return must neither close the dialog nor press the registration tab.
    QVERIFY(dialog.isVisible());
    QCOMPARE(page->currentTab(), 0);
}

void TestLoginPage::secretFieldsHideWithBullets()
{
    AuthScreenHarness h;
    PageUnderTest t(h);
    // Looked up as the page's own field type, although the other tests use the same widget as a
    // plain QLineEdit.
    auto *password = child<AuthTextField>(t.page, MCPDebugKeys::authLoginPassword());
    auto *registration = child<AuthTextField>(t.page, QStringLiteral("auth_register_password"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // Asks on-screen keyboards and input methods not to store, predict or capitalise what is
    // typed.
    QVERIFY(password->inputMethodHints().testFlags(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                                   | Qt::ImhNoAutoUppercase));
    // 0x2022 is the code point of the bullet. The field is passed along because a style can answer
    // differently for each widget.
    QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), 0x2022);
    // The eye inside the field is named after it.
    auto *eye = password->findChild<QAction *>(password->objectName() + QStringLiteral("_visibility"));
    QVERIFY(eye);
    QCOMPARE(eye->toolTip(), QStringLiteral("切换密码显示"));
    eye->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    // Each field has its own flag.
    QCOMPARE(registration->echoMode(), QLineEdit::Password);
    // The same action works as a toggle, so a second trigger has to hide the text again.
    eye->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

void TestLoginPage::editingClearsOnlyTheLocalMessage()
{
    AuthScreenHarness h;
    h.client->loginResult = LoginResult{false, QStringLiteral("账号或密码错误"), {}};
    PageUnderTest t(h);
    // Nothing is filled in, so the page answers with its own message and the client is not
    // involved.
    t.tap(MCPDebugKeys::authLoginSubmit());
    QCOMPARE(t.errorBanner(), QStringLiteral("请填写邮箱"));
    // Typed with key events, since setText() does not emit textEdited; only this way does the
    // field see what a user's edit looks like.
    QTest::keyClicks(t.field(MCPDebugKeys::authLoginEmail()), QStringLiteral("a"));
    QCOMPARE(t.errorBanner(), QString());
    // A message of the shared state stays while the user types.
    t.field(MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.c"));
    t.field(MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("pw"));
    t.field(MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("1"));
    t.tap(MCPDebugKeys::authLoginSubmit());
    // This refusal comes from the client's preset result, hence the wait, whereas the first
    // message was there at once.
    QTRY_COMPARE(t.errorBanner(), QStringLiteral("账号或密码错误"));
    QTest::keyClicks(t.field(MCPDebugKeys::authLoginEmail()), QStringLiteral("x"));
    QCOMPARE(t.errorBanner(), QStringLiteral("账号或密码错误"));
    // A tab tap clears every message.
    t.tap(MCPDebugKeys::authRegisterTab());
    QCOMPARE(t.errorBanner(), QString());
}

void TestLoginPage::messageMovesNoField()
{
    AuthScreenHarness h;
    PageUnderTest t(h);
    // Positions are taken relative to the page, so a shift in any container between page and field
    // shows up as well.
    const auto top = [&](const QString &name) { return t.field(name)->mapTo(t.page, QPoint(0, 0)).y(); };
    const QStringList names = {MCPDebugKeys::authLoginEmail(), MCPDebugKeys::authLoginPassword(),
                               MCPDebugKeys::authLoginCaptchaAnswer()};
    QList<int> before;
    for (const QString &name : names)
        before << top(name);
    QVERIFY(Screens::shoot(&t.window, QStringLiteral("login_form_before_submit.png")));
    t.tap(MCPDebugKeys::authLoginSubmit());
    QCOMPARE(t.errorBanner(), QStringLiteral("请填写邮箱"));
    // Layout changes are applied through posted events, so the positions are read only after a
    // pass.
    QCoreApplication::processEvents();
    QVERIFY(Screens::shoot(&t.window, QStringLiteral("login_form_after_empty_submit.png")));
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(top(names[i]), before[i]);
    // Focus moving between fields and the message going leave them where they are.
    t.field(MCPDebugKeys::authLoginPassword())->setFocus();
    QTest::keyClicks(t.field(MCPDebugKeys::authLoginEmail()), QStringLiteral("a"));
    QCOMPARE(t.errorBanner(), QString());
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(top(names[i]), before[i]);
    // The message sits above the fields, whole.
    auto *banner = child<AuthMessageBanner>(t.page, MCPDebugKeys::authMessageBanner());
    t.tap(MCPDebugKeys::authLoginSubmit());
    QVERIFY(banner->isVisible());
    // The banner's lower edge may touch the top of the address field, the first position recorded,
    // but must not go below it.
    QVERIFY(banner->mapTo(t.page, QPoint(0, banner->height())).y() <= before[0]);
}

void TestLoginPage::passwordResetIsFramedOverTheLogin()
{
    AuthScreenHarness h;
    PageUnderTest t(h);
    t.tap(MCPDebugKeys::authOpenPasswordReset());
    ResponsiveDialog *reset = nullptr;
    // Polls for the object and then for its visibility; while no dialog exists the condition stops
    // at the null pointer.
    QTRY_VERIFY((reset = t.page->findChild<ResponsiveDialog *>()) && reset->isVisible());
    // The window behind is dimmed and the dialog has an edge of its own.
    QVERIFY(reset->scrim());
    // The dimming layer belongs to the top-level window and fills it, so parts outside the page
    // are covered too.
    QCOMPARE(reset->scrim()->parentWidget(), t.page->window());
    QCOMPARE(reset->scrim()->geometry(), t.page->window()->rect());
    // Compares two pixels at half height, one on the left edge and one 6 pixels further in. If
    // they are equal, the dialog has no visible border.
    const QImage box = reset->grab().toImage();
    QVERIFY(box.pixelColor(0, box.height() / 2).rgb() != box.pixelColor(6, box.height() / 2).rgb());
    reset->reject();
}

void TestLoginPage::failedCaptchaShowsLoadFailed()
{
    AuthScreenHarness h;
    PageUnderTest t(h, true);
    auto *failed = child<QLabel>(t.page, MCPDebugKeys::authLoginCaptchaImageFailed());
    QTRY_VERIFY(failed->isVisible());
    QCOMPARE(failed->text(), QStringLiteral("加载失败"));
    auto *refresh = child<QWidget>(t.page, QStringLiteral("auth_login_captcha_refresh"));
    // Refreshing is the user's way out of a failed load, so the button must stay usable.
    QVERIFY(refresh->isEnabled());
    // Never requested for registration until its tab is tapped.
    QCOMPARE(h.client->count(QStringLiteral("createAuthCaptcha")), 1);
}

void TestLoginPage::unreachableCaptchaSaysSo_data()
{
    Screens::addLanguageAndThemeRows();
}

// With the captcha showing "load failed" and the answer typed, signing in
// names the unreachable service in the interface language, and a later
// captcha that loads brings the usual checks back.
void TestLoginPage::unreachableCaptchaSaysSo()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // The look applies to the whole application. The inner block ends first, so the page and
    // harness are gone before the light look is put back.
    Screens::applyLook(dark);
    {
        AuthScreenHarness h({}, Screens::languageOverrides(language));
        const std::optional<I18nService> tables = h.scope.read(effectiveI18nProvider);
        QVERIFY(tables);
        // The lookup is global and holds its own copy of the tables, so it does not depend on the
        // local variable.
        setPublicFailureLookup(
            [tables](const QString &key, const QString &fallback) { return tables->tr(key, fallback); });
        // Runs on an early return from a failed check too, and keeps this row's language out of
        // later tests. Declared before the page, it acts only after the page has been destroyed.
        const auto restore = qScopeGuard([] { setPublicFailureLookup({}); });
        PageUnderTest t(h, true);
        QTRY_VERIFY(child<QLabel>(t.page, MCPDebugKeys::authLoginCaptchaImageFailed())->isVisible());
        t.field(MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.c"));
        t.field(MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("secret"));
        t.field(MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("ab12"));
        t.tap(MCPDebugKeys::authLoginSubmit());
        const QString banner = t.errorBanner();
        QCOMPARE(banner, unreachableText());
        // Only the beginning is compared with the table entry, since the full text may say more
        // after it.
        QVERIFY(banner.startsWith(tables->tr(QStringLiteral("common.public_failure.grpc.connection"))));
        QVERIFY(banner != tables->tr(QStringLiteral("auth.captcha_required")));
        QCOMPARE(h.client->count(QStringLiteral("login")), 0);
        const QString suffix = dark ? QStringLiteral("dark") : language;
        QVERIFY(Screens::shoot(&t.window, QStringLiteral("login_captcha_unreachable_%1.png").arg(suffix)));
        // Han characters in the English interface would mean that some text was left untranslated;
        // on failure the visible texts are printed.
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(&t.window).join(QString())),
                     qPrintable(Screens::visibleTexts(&t.window).join('|')));

        // The service answers again: a new captcha, and an empty answer is asked for as before.
        h.client->failures.remove(QStringLiteral("createAuthCaptcha"));
        QTest::mouseClick(child<QToolButton>(t.page, QStringLiteral("auth_login_captcha_refresh")), Qt::LeftButton);
        QTRY_VERIFY(!t.captcha(QStringLiteral("auth_login"))->shownCaptchaId().isEmpty());
        // The password is checked before the answer, so it has to be present for the captcha
        // message to be the one that appears.
        t.field(MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("secret"));
        t.tap(MCPDebugKeys::authLoginSubmit());
        QCOMPARE(t.errorBanner(), tables->tr(QStringLiteral("auth.captcha_required")));
    }
    if (dark)
        Screens::applyLook(false);
}

void TestLoginPage::liteSignInNamesTheMissingService_data()
{
    Screens::addEveryLanguageInBothThemesRows();
}

// The sign-in dialog over the providers the program installs, with this
// edition's own client: the captcha cannot load, and signing in says in one
// sentence that the processing service is not in this edition, the form and
// its button still in view.
void TestLoginPage::liteSignInNamesTheMissingService()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    {
        // The root has no overrides, so the installed providers are in force; the child scope
        // changes nothing but the language.
        ProviderContainer root;
        ProviderContainer scope(Screens::languageOverrides(language), &root);
        const std::optional<I18nService> tables = scope.read(effectiveI18nProvider);
        QVERIFY(tables);
        setPublicFailureLookup(
            [tables](const QString &key, const QString &fallback) { return tables->tr(key, fallback); });
        const auto restore = qScopeGuard([] { setPublicFailureLookup({}); });
        QWidget window;
        window.resize(1280, 800);
        window.show();
        // Not awaited, because the test has to carry on and operate the dialog while it is open.
        fireAndForget(showAuthLoginDialog(scope, &window));
        QTRY_VERIFY(isAuthLoginDialogOpen());
        QWidget *dialog = openAuthLoginDialog();
        // The box reads "load failed" before its first load too: let that load run and fail.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QTRY_VERIFY(child<QLabel>(dialog, MCPDebugKeys::authLoginCaptchaImageFailed())->isVisible());
        child<QLineEdit>(dialog, MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("a@b.c"));
        child<QLineEdit>(dialog, MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("secret"));
        child<QLineEdit>(dialog, MCPDebugKeys::authLoginCaptchaAnswer())->setText(QStringLiteral("ab12"));
        auto *submit = child<QPushButton>(dialog, MCPDebugKeys::authLoginSubmit());
        QTest::mouseClick(submit, Qt::LeftButton);
        // There is no recording client to poll here, so a fixed number of passes gives the sign-in
        // time to report.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();

        // The sentence the edition's other screens give for the missing service.
        auto *banner = child<AuthMessageBanner>(dialog, MCPDebugKeys::authMessageBanner());
        QVERIFY(banner->isVisible());
        const QString edition = tables->tr(QStringLiteral("chat.input.local_service_unavailable"));
        // An empty entry would match an empty banner, and the comparison below would then prove
        // nothing.
        QVERIFY(!edition.isEmpty());
        QCOMPARE(banner->message(), edition);
        QLabel *sentence = nullptr;
        // Picks out the label that carries the sentence, because the banner may contain others.
        for (QLabel *label : banner->findChildren<QLabel *>()) {
            if (label->text() == edition)
                sentence = label;
        }
        QVERIFY(sentence);
        // Whole-number division gives the lines shown: a label 40 pixels high with a line spacing
        // of 18 counts as 2. English may take two lines, the other languages one.
        const int lines = sentence->height() / sentence->fontMetrics().lineSpacing();
        QVERIFY2(lines <= (language == QLatin1String("en_US") ? 2 : 1), qPrintable(QString::number(lines)));

        // The button stays whole inside the dialog and its scrolled view.
        QVERIFY(submit->isVisible());
        const QRect button(submit->mapTo(dialog, QPoint()), submit->size());
        QVERIFY(dialog->rect().contains(button));
        auto *scroll = dialog->findChild<QScrollArea *>();
        QWidget *viewport = scroll->viewport();
        // Being inside the dialog is not enough: content of a scroll area can lie within the
        // dialog's rectangle and still be cut off by the viewport.
        QVERIFY(viewport->rect().contains(QRect(submit->mapTo(viewport, QPoint()), submit->size())));
        // So does everything else, with nothing to scroll, in the window's start size.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A maximum of 0 means that the content fits and there is nothing to scroll; the passes
        // before it let the layout settle first.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        auto *forgot = child<QPushButton>(dialog, MCPDebugKeys::authOpenPasswordReset());
        QVERIFY(forgot->isVisible());
        QVERIFY(viewport->rect().contains(QRect(forgot->mapTo(viewport, QPoint()), forgot->size())));
        // The name holds both theme and language, so rows do not overwrite each other's pictures.
        const QString suffix = (dark ? QStringLiteral("dark_") : QString()) + language;
        QVERIFY(Screens::shoot(dialog, QStringLiteral("login_lite_edition_%1.png").arg(suffix)));
        if (language == QLatin1String("en_US"))
            QVERIFY2(!Screens::hasHan(Screens::visibleTexts(dialog).join(QString())),
                     qPrintable(Screens::visibleTexts(dialog).join('|')));
        // Removed while the containers it was opened with still exist.
        delete dialog;
    }
    // The rows share one application, so a dark row puts the light look back for whatever runs
    // next.
    if (dark)
        Screens::applyLook(false);
}

APP_TEST(TestLoginPage)

#include "test_login_page.moc"
