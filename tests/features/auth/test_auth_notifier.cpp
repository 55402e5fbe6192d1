/*
 * Checks how the auth notifier turns service replies into its state: the stored login result,
 * success and error texts, the loading flag, and which operations reload the status or the profile
 * list. A test scripts the fake client, runs a notifier call to its end with waitForTask, then
 * reads the state and the call counts. Reloads happen in the root container while the notifier
 * lives in a child scope, so the harness listens on the root to make them countable. The last test
 * runs without the fake and expects the fixed unavailable text.
 */
#include "core/connection/node_agent_connection.h"
#include "core/i18n/language_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"

#include "features/auth/account_test_doubles.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

#include <functional>

namespace {

// The tail that marks an internal failure text; the brackets and colon are full-width characters
// and have to match exactly.
const QString kDiagnosticSuffix = QStringLiteral("（诊断编号：QX-2000）");

// Gives the same digest on each call, which lets a test compare what the client received with a
// freshly made one.
PasswordDigest digest()
{
    return PasswordDigest::ofPassword(QStringLiteral("pw"));
}

// A root container whose service answers from the fake client, with the
// notifier in a start-up scope as in the application.
struct Harness
{
    // Declaration order matters from here on. The service takes its factory from client, root
    // stores a pointer to service, scope points to root, and the subscriptions listen on root.
    // Members are destroyed in reverse, so none outlives what it uses.
    std::shared_ptr<FakeAuthClient> client = std::make_shared<FakeAuthClient>();
    AuthGrpcService service{factoryOf(client)};
    ProviderContainer root{{authGrpcServiceProvider.overrideWithValue(&service)}};
    // English here, so the registration test can recognise the language that was passed on.
    ProviderContainer scope{{bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_EN_US)}, &root};
    // The callbacks are empty on purpose: listening is what makes the providers load at once and
    // load again after an invalidation. The call counts in the tests start from this first load,
    // which is why they expect 1 before a reload and 2 after it.
    Subscription status =
        root.listen(authStatusProvider, [](const AsyncValue<AuthStatus> *, const AsyncValue<AuthStatus> &) {});
    Subscription profiles = root.listen(
        localProfilesProvider, [](const AsyncValue<ListProfilesResult> *, const AsyncValue<ListProfilesResult> &) {});

    // Resolved through scope rather than root, because the language override exists only there.
    AuthNotifier &notifier() { return scope.notifier(authNotifierProvider); }
    AuthNotifierState state() { return scope.read(authNotifierProvider); }
};

} // namespace

// Each test builds its own harness or containers, so neither state nor call counts carry over.
class TestAuthNotifier final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void successfulLoginStoresTheResultAndReloadsTheStatus()
    {
        Harness h;
        // Waits for the first load to finish being requested, so that the 2 expected further down
        // can only come from the reload after login.
        QTRY_COMPARE(h.client->count(QStringLiteral("publicAuthReadiness")), 1);
        // The third member lists spaces whose certificates were not refreshed; with "s9" in it the
        // login succeeds but the summary carries a warning.
        h.client->loginResult = LoginResult{true, QStringLiteral("ok"), {QStringLiteral("s9")}};
        QVERIFY(waitForTask(
            h.notifier().login(QStringLiteral("1234"), QStringLiteral("cap"), QStringLiteral("a@b.c"), digest())));
        // A copy taken now, so it can be compared with the state after clearError().
        const AuthNotifierState state = h.state();
        QCOMPARE(state.lastLoginResult, std::optional<LoginResult>(h.client->loginResult));
        // The message is built from the result by the summary function; the reply's own "ok" is
        // not shown.
        QCOMPARE(state.successMessage, std::optional<QString>(formatLoginCertificateSummary(h.client->loginResult)));
        QVERIFY(!state.error);
        QVERIFY(!state.isLoading);
        // The reload runs on its own after login has returned, hence the polling.
        QTRY_COMPARE(h.client->count(QStringLiteral("publicAuthReadiness")), 2);
        QCOMPARE(h.client->digests, QList<QByteArray>{digest().hex().toByteArray()});

        // Despite its name, clearError() drops the success message as well, but it must keep the
        // last login result.
        h.notifier().clearError();
        QCOMPARE(h.state().lastLoginResult, state.lastLoginResult);
        QVERIFY(!h.state().successMessage);
    }

    void refusedLoginShowsTheMessage()
    {
        Harness h;
        h.client->loginResult = LoginResult{false, QStringLiteral("验证码错误"), {}};
        QVERIFY(
            !waitForTask(h.notifier().login(QStringLiteral("1"), QStringLiteral("c"), QStringLiteral("e"), digest())));
        QCOMPARE(h.state().error, std::optional<QString>(QStringLiteral("验证码错误")));
        // A refusal is still an answer, so the result is stored just as for a success.
        QCOMPARE(h.state().lastLoginResult, std::optional<LoginResult>(h.client->loginResult));
        // Still only the first load: a refused login changes nothing that would call for a new
        // status.
        QCOMPARE(h.client->count(QStringLiteral("publicAuthReadiness")), 1);
    }

    void registrationPassesTheLanguage()
    {
        Harness h;
        h.client->registerResult.success = true;
        h.client->registerResult.message = QStringLiteral("已发送验证邮件");
        const RegisterResult result = waitForTask(h.notifier().registerAccount(
            QStringLiteral("1"), QStringLiteral("c"), QStringLiteral("Ann"), QStringLiteral("e"), digest()));
        QVERIFY(result.success);
        // The caller passes no language; the notifier takes it from the scope's override.
        QCOMPARE(h.client->language, std::optional<Language>(Language::LANGUAGE_EN_US));
        // Here the message of the reply is shown as it came, unlike for a login.
        QCOMPARE(h.state().successMessage, std::optional<QString>(QStringLiteral("已发送验证邮件")));
    }

    void logout()
    {
        Harness h;
        // The service answers false without throwing, so there is no message to show and a fixed
        // text is expected.
        h.client->logoutResult = false;
        QVERIFY(!waitForTask(h.notifier().logout()));
        QCOMPARE(h.state().error, std::optional<QString>(QStringLiteral("退出失败，请重试")));
        // Called without arguments, logout() must sign out and keep the certificates.
        QCOMPARE(h.client->logoutMode, std::optional<LogoutMode>(LogoutMode::signOut));
        QCOMPARE(h.client->removeCerts, std::optional<bool>(false));

        h.client->logoutResult = true;
        QVERIFY(waitForTask(h.notifier().logout(LogoutMode::switchAccount, true)));
        // Compared with a fresh state, so the error left by the refused attempt has to be gone as
        // well.
        QCOMPARE(h.state(), AuthNotifierState());
        QCOMPARE(h.client->logoutMode, std::optional<LogoutMode>(LogoutMode::switchAccount));
        QCOMPARE(h.client->removeCerts, std::optional<bool>(true));
        // Made up of the first load by the harness and one reload.
        QTRY_COMPARE(h.client->count(QStringLiteral("listProfiles")), 2);
    }

    void deletingALocalProfileReloadsAfterARefusalOnly()
    {
        Harness h;
        // The baseline has to be reached first, or the later count of 2 could not be told apart
        // from a late first load.
        QTRY_COMPARE(h.client->count(QStringLiteral("listProfiles")), 1);
        h.client->deleteProfileResult = SimpleResult{false, QStringLiteral("无法删除当前账号")};
        const SimpleResult refused = waitForTask(h.notifier().deleteLocalProfile(QStringLiteral("p1")));
        QVERIFY(!refused.success);
        QCOMPARE(h.state().error, std::optional<QString>(QStringLiteral("无法删除当前账号")));
        // The service did answer, so the list is fetched again although nothing was deleted.
        QTRY_COMPARE(h.client->count(QStringLiteral("listProfiles")), 2);

        // From here the same call fails in transport. The failure takes precedence over the
        // scripted refusal, because answer() checks it before returning the value.
        h.client->failures.insert(QStringLiteral("deleteLocalProfile"), 14);
        const SimpleResult thrown = waitForTask(h.notifier().deleteLocalProfile(QStringLiteral("p1")));
        QVERIFY(!thrown.success);
        // The exception has been turned into a result with a text of its own, and the same text
        // must be in the state.
        QVERIFY(!thrown.message.isEmpty());
        QCOMPARE(h.state().error, std::optional<QString>(thrown.message));
        // Gives an unwanted reload the chance to run; without this the count below could pass
        // simply because it was read too early.
        QCoreApplication::processEvents();
        QCOMPARE(h.client->count(QStringLiteral("listProfiles")), 2);
    }

    void profileAndPasswordTexts()
    {
        Harness h;
        h.client->profile = UserProfile{QStringLiteral("Ann"), QStringLiteral("a@b.c")};
        QCOMPARE(waitForTask(h.notifier().updateProfile(QStringLiteral("Ann"), QStringLiteral("a@b.c"))),
                 h.client->profile);
        QCOMPARE(h.state().successMessage, std::optional<QString>(QStringLiteral("资料已更新")));
        // An answer without a profile counts as a failed update, although no exception is thrown.
        h.client->profile.reset();
        QVERIFY(!waitForTask(h.notifier().updateProfile(QStringLiteral("Ann"), QStringLiteral("a@b.c"))));
        QCOMPARE(h.state().error, std::optional<QString>(QStringLiteral("更新失败")));
        h.client->changePasswordResult.success = true;
        QVERIFY(waitForTask(h.notifier().changePassword(digest(), digest())).success);
        QCOMPARE(h.state().successMessage, std::optional<QString>(QStringLiteral("密码已修改")));
    }

    // No service is overridden, so each operation meets the edition's own missing service. Results
    // that carry a message are checked directly; login, updateProfile and logout have none, so
    // their text is read from the state.
    void liteEditionGivesThePublicText()
    {
        ProviderContainer root;
        ProviderContainer scope({bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_ZH_CN)}, &root);
        // The notifier belongs to scope, so this reference is good only as long as scope lives.
        AuthNotifier &n = scope.notifier(authNotifierProvider);
        auto stateError = [&] {
            const std::optional<QString> error = scope.read(authNotifierProvider).error;
            return error ? *error : QString();
        };
        // The lambdas capture by reference and run in this order on one notifier; the index in the
        // failure output is the position in this list.
        const QList<std::function<QString()>> operations = {
            [&] {
                waitForTask(n.login(QStringLiteral("1"), QStringLiteral("c"), QStringLiteral("e"), digest()));
                return stateError();
            },
            [&] {
                return waitForTask(n.registerAccount(QStringLiteral("1"), QStringLiteral("c"), QStringLiteral("n"),
                                                     QStringLiteral("e"), digest()))
                    .message;
            },
            [&] { return waitForTask(n.resendEmailVerification(QStringLiteral("e"))).message; },
            [&] { return waitForTask(n.requestPasswordReset(QStringLiteral("e"))).message; },
            [&] {
                return waitForTask(n.completePasswordReset(QStringLiteral("e"), digest(), QStringLiteral("c"))).message;
            },
            [&] {
                waitForTask(n.updateProfile(QStringLiteral("n"), QStringLiteral("e")));
                return stateError();
            },
            [&] { return waitForTask(n.changePassword(digest(), digest())).message; },
            [&] { return waitForTask(n.verifyRealName(QStringLiteral("1"), QStringLiteral("n"))).message; },
            [&] { return waitForTask(n.deleteAccount(digest())).message; },
            [&] {
                waitForTask(n.logout());
                return stateError();
            },
            [&] { return waitForTask(n.unbindCurrentDevice()).message; },
            [&] { return waitForTask(n.deleteLocalProfile(QStringLiteral("p"))).message; },
        };
        for (int i = 0; i < operations.size(); ++i) {
            const QString text = operations.at(i)();
            // The edition's sentence for the service it leaves out, not an internal failure.
            QVERIFY2(text == kNodeAgentUnavailableText, qPrintable(QString::number(i) + QLatin1Char(' ') + text));
            QVERIFY(!text.contains(kDiagnosticSuffix));
            // The loading flag has to be cleared on the failure path too, or the screens would
            // stay busy.
            QVERIFY(!scope.read(authNotifierProvider).isLoading);
        }
        // This call has no result type that could carry a text, so the exception reaches the
        // caller.
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(n.createAuthCaptcha(AuthCaptchaPurpose::login)));
    }
};

APP_TEST(TestAuthNotifier)
#include "test_auth_notifier.moc"
