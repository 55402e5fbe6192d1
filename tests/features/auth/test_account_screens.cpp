/*
 * Walks the account screens through their visible states and saves a picture of each, once per
 * language in the light look and once more in the dark. A data row picks the language and look,
 * the harness supplies a scripted client, and failures set on that client steer the dialogs into
 * their error states. Before a picture is taken, the test waits for the state, lets the event loop
 * settle and checks the visible texts. The steps build on each other: the reset dialog opens over
 * the login dialog, and both are gone before the page is shown.
 */
#include "core/async/uncaught_error.h"
#include "core/debug/keys/auth.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/ui/pages/auth_required_page.h"
#include "features/auth/ui/pages/password_reset_dialog.h"
#include "features/auth/ui/widgets/auth_login_dialog.h"

#include "features/auth/auth_screen_harness.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Nobody is logged in and the node agent cannot be reached: this edition.
Override loggedOut()
{
    // Replaces the whole status provider, so the scripted probe and status replies play no part in
    // these screens.
    return authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> { co_return AuthStatus::loggedOut(); });
}

// Runs several rounds because handling one event can post another, such as a layout pass followed
// by a repaint. It does not wait for anything that arrives later; the QTRY_VERIFY before it does
// that.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The public failure texts are fixed Chinese in every language; nothing else is.
void checkTexts(QWidget *root, const QString &tag, const QString &publicFailure = {})
{
    // An empty list fails too, since a screen without text would otherwise pass the language check
    // unnoticed. The check for Han characters applies to en_US alone. A QVERIFY that fails here
    // returns from this helper, not from the calling test.
    const QStringList texts = Screens::visibleTexts(root);
    QVERIFY(!texts.isEmpty());
    if (tag == QLatin1String("en_US")) {
        for (const QString &text : texts)
            QVERIFY2(text == publicFailure || !Screens::hasHan(text), qPrintable(text));
    }
}

} // namespace

// A single data-driven test covers the screens; cleanup() runs after each row, including one that
// stopped at a failed check.
class TestAccountScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void screens_data();
    void screens();
};

void TestAccountScreens::cleanup()
{
    // Deleting null does nothing, so this is harmless when the row has already closed the dialog
    // itself.
    delete openAuthLoginDialog();
    // Puts the light look back, so the dark row leaves nothing behind.
    Screens::applyLook(false);
}

void TestAccountScreens::screens_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("dark");
    for (const QString &tag : Screens::languageTags())
        QTest::newRow(qPrintable(tag)) << tag << false;
    // The row name has a space, but the picture names use the suffix built in screens(), here
    // "zh_CN_dark".
    QTest::newRow("zh_CN dark") << QStringLiteral("zh_CN") << true;
}

void TestAccountScreens::screens()
{
    QFETCH(QString, tag);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    const QString suffix = tag + (dark ? QStringLiteral("_dark") : QString());
    // Declared before the window, so it is destroyed after it; the page below is a child of the
    // window and uses h.scope.
    AuthScreenHarness h({loggedOut()}, Screens::languageOverrides(tag));
    // With this failing, both tabs show the label for a missing captcha image, which the waits
    // below rely on.
    h.client->failures.insert(QStringLiteral("createAuthCaptcha"), 14);
    h.client->failures.insert(QStringLiteral("requestPasswordReset"), 14);

    QWidget window;
    window.resize(1280, 850);
    window.show();

    // The login dialog, both tabs, as the edition shows them: no captcha.
    fireAndForget(showAuthLoginDialog(h.scope, &window));
    // The dialog is opened by a task nobody awaits, so the test polls until it is there before
    // taking its pointer.
    QTRY_VERIFY(isAuthLoginDialogOpen());
    QWidget *dialog = openAuthLoginDialog();
    QTRY_VERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::authLoginCaptchaImageFailed())->isVisible());
    settle();
    checkTexts(dialog, tag);
    QVERIFY(Screens::shoot(dialog, QStringLiteral("auth_login_dialog_login_%1.png").arg(suffix)));
    // A failed check shows its banner.
    QTest::mouseClick(dialog->findChild<QPushButton *>(MCPDebugKeys::authLoginSubmit()), Qt::LeftButton);
    // Checked without waiting: the form is still empty, and the banner has to appear during the
    // click itself.
    QVERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::authMessageBanner())->isVisible());
    settle();
    checkTexts(dialog, tag);
    QVERIFY(Screens::shoot(dialog, QStringLiteral("auth_login_dialog_error_%1.png").arg(suffix)));
    QTest::mouseClick(dialog->findChild<QPushButton *>(MCPDebugKeys::authRegisterTab()), Qt::LeftButton);
    // The register tab has a captcha label of its own, which is waited for separately.
    QTRY_VERIFY(dialog->findChild<QLabel *>(MCPDebugKeys::authRegisterCaptchaImageFailed())->isVisible());
    settle();
    checkTexts(dialog, tag);
    QVERIFY(Screens::shoot(dialog, QStringLiteral("auth_login_dialog_register_%1.png").arg(suffix)));

    // The reset dialog after its first request failed.
    ResponsiveDialog *reset = PasswordResetDialog::open(h.scope, dialog, QStringLiteral("ann@example.org"), {});
    auto *content = reset->findChild<PasswordResetDialog *>();
    QTest::mouseClick(content->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(!content->message().isEmpty());
    settle();
    QVERIFY(content->message().contains(QStringLiteral("诊断编号")));
    // The failure message is passed as the one text that may contain Chinese in the English row.
    checkTexts(reset, tag, content->message());
    QVERIFY(Screens::shoot(reset, QStringLiteral("auth_password_reset_%1.png").arg(suffix)));
    // The second step, once a code is on its way.
    h.client->failures.remove(QStringLiteral("requestPasswordReset"));
    // With the failure removed and a success scripted, the same button now leads to the second
    // step.
    h.client->resetResult = PasswordResetResult{{true, QString()}};
    QTest::mouseClick(content->primaryButton(), Qt::LeftButton);
    QTRY_VERIFY(content->codeSent());
    settle();
    // No exception is passed this time, so in English the earlier Chinese failure text must have
    // left the dialog.
    checkTexts(reset, tag);
    QVERIFY(Screens::shoot(reset, QStringLiteral("auth_password_reset_step2_%1.png").arg(suffix)));
    // The reset dialog was opened over the login dialog, so it goes first; its pointer could
    // otherwise be dangling by the time it is deleted.
    delete reset;
    delete openAuthLoginDialog();

    // The auth-required page with its prompt.
    auto *page = new AuthRequiredPage(h.scope, QStringLiteral("/meeting"), QString(), &window);
    page->resize(1280, 850);
    page->show();
    // The page may begin with its loading view, so the prompt is waited for.
    QTRY_VERIFY(showsLoginPrompt(page));
    settle();
    checkTexts(page, tag);
    QVERIFY(Screens::shoot(page, QStringLiteral("auth_required_page_%1.png").arg(suffix)));
}

APP_TEST(TestAccountScreens)

#include "test_account_screens.moc"
