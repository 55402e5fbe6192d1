/*
 * Drives the password reset dialog with simulated clicks and keys over a fake client, and checks
 * its texts, its fields and the requests the client recorded. A reset has two steps, a request for
 * a code and then a completion with that code and a new password, and one primary button sends
 * both. The client answers both steps from resetResult, so a test sets that field before the press
 * that needs it. Refusals made by the dialog itself are checked straight after the press, while
 * the outcome of a request is waited for with the QTRY macros.
 */
#include "core/debug/keys/auth.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/ui/pages/login_page.h"
#include "features/auth/ui/pages/password_reset_dialog.h"
#include "features/auth/ui/widgets/auth_form_widgets.h"

#include "features/auth/auth_screen_harness.h"
#include "support/app_test.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Opens the dialog over a window of its own and records how it closes. The harness passed in has
// to outlive this object, because the dialog is opened on the harness's scope; the tests declare
// the harness first for that reason.
struct ResetUnderTest
{
    ResetUnderTest(AuthScreenHarness &h, const QString &initialEmail)
    {
        window.resize(900, 700);
        // The window is shown before the dialog opens, because isVisible() on a child is true only
        // when its ancestors are shown too.
        window.show();
        frame =
            PasswordResetDialog::open(h.scope, &window, initialEmail, [this](std::optional<CompletedPasswordReset> r) {
                // Closes are counted apart from the result: a cancelled dialog hands over an empty
                // optional, which result alone could not tell from a callback that has not run.
                ++closes;
                result = std::move(r);
            });
        dialog = frame->findChild<PasswordResetDialog *>();
    }
    QLineEdit *field(const QString &name) const { return child<QLineEdit>(frame, name); }
    void press() const { QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton); }
    // Takes the dialog to the code and password step with a successful answer. A non-empty message
    // becomes the text the dialog then shows.
    void enterStepTwo(AuthScreenHarness &h, const QString &message = {}) const
    {
        // The answer is in place before the click, and it stays there afterwards: a test that
        // needs another outcome for the completion must replace it.
        h.client->resetResult = PasswordResetResult{{true, message}};
        press();
        QTRY_VERIFY(dialog->codeSent());
    }

    QWidget window;
    // A QPointer becomes null when the frame is destroyed, so a test can ask whether the dialog is
    // still open without touching a dead object.
    QPointer<ResponsiveDialog> frame;
    PasswordResetDialog *dialog = nullptr;
    int closes = 0;
    std::optional<CompletedPasswordReset> result;
};

} // namespace

// Each slot builds a fresh harness, so request counts, digests and prepared answers do not carry
// over from one test to the next.
class TestPasswordResetDialog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anInvalidAddressSendsNothing();
    void successWithoutMessageMovesOn();
    void completionChecksInOrder_data();
    void completionChecksInOrder();
    void failedCompletionEmptiesThePasswords();
    void successMessageSurvivesTyping();
    void busyDisablesCancel();
    void enterPressesThePrimaryButton();
    void completedResetFillsTheLoginForm();
    void edgeFailureShowsThePublicMessage();
};

// Opens with an empty address, which is refused before a request is made: the error is there
// without waiting and the client's count stays 0.
void TestPasswordResetDialog::anInvalidAddressSendsNothing()
{
    AuthScreenHarness h;
    ResetUnderTest t(h, QString());
    QVERIFY(!t.frame->barrierDismissible());
    // The primary button's object name tells the step. It is the request key here and becomes the
    // complete key once the code is sent.
    QCOMPARE(t.dialog->primaryButton()->objectName(), MCPDebugKeys::authPasswordResetRequest());
    QVERIFY(!t.field(QStringLiteral("auth_password_reset_code"))->isVisible());
    t.press();
    QCOMPARE(t.dialog->message(), QStringLiteral("请输入有效的邮箱地址"));
    QVERIFY(t.dialog->messageIsError());
    QCOMPARE(h.client->count(QStringLiteral("requestPasswordReset")), 0);
}

// An answer without a message still has to move the dialog to step two. The blanks around the
// address are gone in the request the client records.
void TestPasswordResetDialog::successWithoutMessageMovesOn()
{
    AuthScreenHarness h;
    ResetUnderTest t(h, QStringLiteral(" ann@example.org "));
    t.enterStepTwo(h);
    QCOMPARE(h.client->emails, QStringList{QStringLiteral("ann@example.org")});
    QCOMPARE(t.dialog->message(), QString());
    // With no text to show, the message widget still exists but is hidden.
    QVERIFY(!child<QWidget>(t.frame, MCPDebugKeys::authPasswordResetMessage())->isVisible());
    // The address is locked from here on, so the code and the address it was requested for stay
    // together.
    QVERIFY(!t.field(QStringLiteral("auth_password_reset_email"))->isEnabled());
    QVERIFY(t.field(QStringLiteral("auth_password_reset_code"))->isVisible());
    QCOMPARE(t.dialog->primaryButton()->objectName(), MCPDebugKeys::authPasswordResetComplete());
    QCOMPARE(t.dialog->primaryButton()->text(), QStringLiteral("重置密码"));
}

// The rows are built so that the message reveals which check came first: code, then length, then
// equality of the two passwords.
void TestPasswordResetDialog::completionChecksInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("empty code, wrong passwords too") << " " << "1" << "2" << "请输入邮件中的重置代码";
    // Two equal passwords of seven characters, one short of the limit of 8, so length is the one
    // rule broken.
    QTest::newRow("seven characters") << "c1" << "1234567" << "1234567" << "密码长度不能少于 8 位";
    // Both passwords have eight characters and differ in the last, 8 against 9, so the length
    // check passes and the comparison refuses.
    QTest::newRow("mismatch") << "c1" << "12345678" << "12345679" << "两次密码输入不一致";
    // clang-format on
}

void TestPasswordResetDialog::completionChecksInOrder()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, expected);
    AuthScreenHarness h;
    ResetUnderTest t(h, QStringLiteral("a@b.cd"));
    t.enterStepTwo(h);
    t.field(QStringLiteral("auth_password_reset_code"))->setText(code);
    t.field(QStringLiteral("auth_password_reset_new_password"))->setText(password);
    t.field(QStringLiteral("auth_password_reset_confirm_password"))->setText(confirmation);
    t.press();
    QCOMPARE(t.dialog->message(), expected);
    QVERIFY(t.dialog->messageIsError());
    // No waiting is needed for the message, and a refusal of this kind sends no completion.
    QCOMPARE(h.client->count(QStringLiteral("completePasswordReset")), 0);
    // A refusal by the dialog keeps the typed password, unlike a refusal by the service, which
    // empties both password fields.
    QCOMPARE(t.field(QStringLiteral("auth_password_reset_new_password"))->text(), password);
}

// After a refusal by the service the passwords must be typed again, while the code stays and the
// dialog remains open with its callback not run.
void TestPasswordResetDialog::failedCompletionEmptiesThePasswords()
{
    AuthScreenHarness h;
    ResetUnderTest t(h, QStringLiteral("a@b.cd"));
    t.enterStepTwo(h);
    // Replaced only after step two is reached, since the same field has just answered the code
    // request with success.
    h.client->resetResult = PasswordResetResult{{false, QStringLiteral("重置代码无效")}};
    t.field(QStringLiteral("auth_password_reset_code"))->setText(QStringLiteral(" 0042 "));
    t.field(QStringLiteral("auth_password_reset_new_password"))->setText(QStringLiteral("new password"));
    t.field(QStringLiteral("auth_password_reset_confirm_password"))->setText(QStringLiteral("new password"));
    t.press();
    QTRY_COMPARE(t.dialog->message(), QStringLiteral("重置代码无效"));
    QVERIFY(t.dialog->messageIsError());
    // The password leaves as the hex text of its SHA-256 hash. The list holds one entry, so the
    // code request added no digest.
    QCOMPARE(h.client->digests,
             QList<QByteArray>{QCryptographicHash::hash("new password", QCryptographicHash::Sha256).toHex()});
    QCOMPARE(t.field(QStringLiteral("auth_password_reset_new_password"))->text(), QString());
    QCOMPARE(t.field(QStringLiteral("auth_password_reset_confirm_password"))->text(), QString());
    // The field keeps the code exactly as typed, blanks and leading zeros included.
    QCOMPARE(t.field(QStringLiteral("auth_password_reset_code"))->text(), QStringLiteral(" 0042 "));
    QVERIFY(t.frame && t.frame->isVisible());
    QCOMPARE(t.closes, 0);
}

// Typing clears an error but not a success notice. The notice stays after "12" is typed; then an
// empty code brings up an error, and a single "x" in a password field removes it.
void TestPasswordResetDialog::successMessageSurvivesTyping()
{
    AuthScreenHarness h;
    ResetUnderTest t(h, QStringLiteral("a@b.cd"));
    t.enterStepTwo(h, QStringLiteral("重置代码已发送"));
    QVERIFY(!t.dialog->messageIsError());
    QTest::keyClicks(t.field(QStringLiteral("auth_password_reset_code")), QStringLiteral("12"));
    QCOMPARE(t.dialog->message(), QStringLiteral("重置代码已发送"));
    t.field(QStringLiteral("auth_password_reset_code"))->clear();
    t.press();
    QCOMPARE(t.dialog->message(), QStringLiteral("请输入邮件中的重置代码"));
    QTest::keyClicks(t.field(QStringLiteral("auth_password_reset_new_password")), QStringLiteral("x"));
    QCOMPARE(t.dialog->message(), QString());
}

// While a reply is outstanding the dialog cannot be left by the cancel button, Escape or a tap
// outside. Once the reply arrives, cancel works again.
void TestPasswordResetDialog::busyDisablesCancel()
{
    AuthScreenHarness h;
    // Holds the reply back, so the busy state lasts until complete() is called below.
    h.client->holdReset = true;
    ResetUnderTest t(h, QStringLiteral("a@b.cd"));
    t.press();
    // The held reply shows that the request has reached the client, so the checks that follow look
    // at the busy state and not at the moment before it.
    QTRY_COMPARE(h.client->resetReplies.count(), 1);
    QVERIFY(t.dialog->isBusy());
    QVERIFY(!t.dialog->cancelButton()->isEnabled());
    QVERIFY(!t.dialog->primaryButton()->isEnabled());
    QVERIFY(!t.field(QStringLiteral("auth_password_reset_email"))->isEnabled());
    QTest::keyClick(t.field(QStringLiteral("auth_password_reset_email")), Qt::Key_Escape);
    t.frame->tapOutside();
    QVERIFY(t.frame && t.frame->isVisible());
    h.client->resetReplies.complete(0, PasswordResetResult{{true, QString()}});
    QTRY_VERIFY(!t.dialog->isBusy());
    QVERIFY(t.dialog->cancelButton()->isEnabled());
    QTest::mouseClick(t.dialog->cancelButton(), Qt::LeftButton);
    QTRY_COMPARE(t.closes, 1);
    // Cancelling runs the callback once with an empty result, even though a code was already sent.
    QVERIFY(!t.result);
}

// Return in the address field must act as one press of the primary button: one request goes out,
// and the frame neither closes nor sends a second.
void TestPasswordResetDialog::enterPressesThePrimaryButton()
{
    AuthScreenHarness h;
    ResetUnderTest t(h, QStringLiteral("a@b.cd"));
    h.client->resetResult = PasswordResetResult{{true, QString()}};
    QTest::keyClick(t.field(QStringLiteral("auth_password_reset_email")), Qt::Key_Return);
    QTRY_VERIFY(t.dialog->codeSent());
    QCOMPARE(h.client->count(QStringLiteral("requestPasswordReset")), 1);
    QVERIFY(t.frame && t.frame->isVisible());
}

// Follows the reset from the login page and back: the typed address goes into the dialog
// unchanged, and comes back trimmed, with the old password cleared and the success message in the
// page's banner.
void TestPasswordResetDialog::completedResetFillsTheLoginForm()
{
    AuthScreenHarness h;
    QWidget window;
    window.resize(900, 760);
    auto *page = new LoginPage(h.scope, &window);
    page->resize(560, 640);
    window.show();
    child<QLineEdit>(page, MCPDebugKeys::authLoginEmail())->setText(QStringLiteral("  ann@example.org "));
    child<QLineEdit>(page, MCPDebugKeys::authLoginPassword())->setText(QStringLiteral("old"));
    QTest::mouseClick(child<QPushButton>(page, MCPDebugKeys::authOpenPasswordReset()), Qt::LeftButton);
    PasswordResetDialog *dialog = nullptr;
    // The search is repeated until the dialog exists. The extra parentheses mark the assignment
    // inside the condition as intended.
    QTRY_VERIFY((dialog = window.findChild<PasswordResetDialog *>()));
    QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("auth_password_reset_email"))->text(),
             QStringLiteral("  ann@example.org "));
    h.client->resetResult = PasswordResetResult{{true, QString()}};
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->codeSent());
    h.client->resetResult = PasswordResetResult{{true, QStringLiteral("密码已重置，请使用新密码登录")}};
    child<QLineEdit>(dialog, QStringLiteral("auth_password_reset_code"))->setText(QStringLiteral("c"));
    child<QLineEdit>(dialog, QStringLiteral("auth_password_reset_new_password"))->setText(QStringLiteral("12345678"));
    child<QLineEdit>(dialog, QStringLiteral("auth_password_reset_confirm_password"))
        ->setText(QStringLiteral("12345678"));
    // The dialog is destroyed after a successful completion, so its end is observed through a
    // guard; the plain pointer must not be used after the wait.
    QPointer<PasswordResetDialog> guard(dialog);
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QCOMPARE(child<QLineEdit>(page, MCPDebugKeys::authLoginEmail())->text(), QStringLiteral("ann@example.org"));
    QCOMPARE(child<QLineEdit>(page, MCPDebugKeys::authLoginPassword())->text(), QString());
    auto *banner = child<AuthMessageBanner>(page, QStringLiteral("auth_success_banner"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->message(), QStringLiteral("密码已重置，请使用新密码登录"));
    // The reset never touched the shared state.
    QVERIFY(!h.scope.read(authNotifierProvider).successMessage);
}

// A failed call, as opposed to an answer that says no, must also end in an error text. The test
// looks for the diagnostic number label in it and checks that the dialog stays in step one.
void TestPasswordResetDialog::edgeFailureShowsThePublicMessage()
{
    AuthScreenHarness h;
    h.client->failures.insert(QStringLiteral("requestPasswordReset"), 14);
    ResetUnderTest t(h, QStringLiteral("a@b.cd"));
    t.press();
    QTRY_VERIFY(!t.dialog->message().isEmpty());
    QVERIFY(t.dialog->messageIsError());
    QVERIFY(t.dialog->message().contains(QStringLiteral("诊断编号")));
    QVERIFY(!t.dialog->codeSent());
}

// The class has Q_OBJECT and is defined in a .cpp file, so the moc file is included below, after
// the definition.
APP_TEST(TestPasswordResetDialog)

#include "test_password_reset_dialog.moc"
