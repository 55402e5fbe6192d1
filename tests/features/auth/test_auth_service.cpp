/*
 * Checks the account service from the two-step status load up to whole calls through a fake
 * client. The status load first asks a public probe and makes the authenticated call only if the
 * probe says logged in; the tests count both calls to prove where it stops. Failures are checked
 * by exception text, raised events and captured log lines, since calls made before login must not
 * raise the events that other calls do. Pending events are process-wide, so cleanup() drains them
 * after each test.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_auth_required_events.h"
#include "core/log/log.h"
#include "features/auth/data/services/auth_grpc_service.h"

#include "features/auth/account_test_doubles.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>

namespace authpb = tessaramundelion::facade::auth;

namespace {

// The message expected from each listed operation in the lite edition test.
const QString kLite = QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版");

// Makes a status call that answers with a fixed reply and counts its runs. The counter belongs to
// the caller and must outlive the callable, and the callable must outlive its running task,
// because the coroutine reads the captures from it.
AuthStatusCall answering(authpb::AuthStatusResponse reply, int *calls)
{
    return [reply, calls]() -> QCoro::Task<authpb::AuthStatusResponse> {
        ++*calls;
        co_return reply;
    };
}

authpb::AuthStatusResponse loggedInReply()
{
    authpb::AuthStatusResponse reply;
    reply.set_logged_in(true);
    return reply;
}

// Runs a task to its end and turns the outcome into text, so that one comparison covers type and
// message. An E gives its message, another standard exception gives "other: " and its type name,
// and success gives "no failure". E is caught first because it may itself derive from
// std::exception.
template <typename E, typename T>
QString failureText(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const E &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("other: ") + exceptionTypeName(error);
    }
    return QStringLiteral("no failure");
}

// Keeps the lines that contain the text as a case-sensitive substring, in their original order.
// Tests use the size to prove that something was logged once, or not at all.
QStringList linesWith(const QStringList &lines, const QString &text)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

using Operation = std::function<QCoro::Task<void>(AuthGrpcService &)>;

// Discards the result so that operations with different result types fit the one Operation
// signature. An exception still passes through the await, which is what the callers look for.
template <typename T>
QCoro::Task<void> drop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Pairs service calls with their names for a test that expects the same failure from each. A new
// service operation has to be added here by hand to be covered. The arguments are arbitrary,
// because no call in that test is expected to succeed.
QList<QPair<QString, Operation>> everyOperation()
{
    // Makes a new digest for each use, since a digest is handed over by move and is empty
    // afterwards.
    auto digest = [] { return PasswordDigest::ofPassword(QStringLiteral("secret")); };
    const Language language = Language::LANGUAGE_ZH_CN;
    return {
        {QStringLiteral("getAuthStatus"), [](AuthGrpcService &s) { return drop(s.getAuthStatus()); }},
        {QStringLiteral("login"),
         [=](AuthGrpcService &s) {
             return drop(s.login(QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("e"), digest()));
         }},
        {QStringLiteral("register"),
         [=](AuthGrpcService &s) {
             return drop(s.registerAccount(QStringLiteral("a"), QStringLiteral("i"), QStringLiteral("n"),
                                           QStringLiteral("e"), language, digest()));
         }},
        {QStringLiteral("createAuthCaptcha"),
         [](AuthGrpcService &s) { return drop(s.createAuthCaptcha(AuthCaptchaPurpose::login)); }},
        {QStringLiteral("resendEmailVerification"),
         [=](AuthGrpcService &s) { return drop(s.resendEmailVerification(QStringLiteral("e"), language)); }},
        {QStringLiteral("requestPasswordReset"),
         [=](AuthGrpcService &s) { return drop(s.requestPasswordReset(QStringLiteral("e"), language)); }},
        {QStringLiteral("completePasswordReset"),
         [=](AuthGrpcService &s) {
             return drop(s.completePasswordReset(QStringLiteral("e"), digest(), QStringLiteral("c")));
         }},
        {QStringLiteral("listProfiles"), [](AuthGrpcService &s) { return drop(s.listProfiles()); }},
        {QStringLiteral("deleteLocalProfile"),
         [](AuthGrpcService &s) { return drop(s.deleteLocalProfile(QStringLiteral("p"))); }},
        {QStringLiteral("getProfile"), [](AuthGrpcService &s) { return drop(s.getProfile()); }},
        {QStringLiteral("updateProfile"),
         [](AuthGrpcService &s) { return drop(s.updateProfile(QStringLiteral("n"), QStringLiteral("e"))); }},
        {QStringLiteral("changePassword"),
         [=](AuthGrpcService &s) { return drop(s.changePassword(digest(), digest())); }},
        {QStringLiteral("getRealNameStatus"), [](AuthGrpcService &s) { return drop(s.getRealNameStatus()); }},
        {QStringLiteral("verifyRealName"),
         [](AuthGrpcService &s) { return drop(s.verifyRealName(QStringLiteral("1"), QStringLiteral("n"))); }},
        {QStringLiteral("deleteAccount"), [=](AuthGrpcService &s) { return drop(s.deleteAccount(digest())); }},
        {QStringLiteral("logout"), [](AuthGrpcService &s) { return drop(s.logout()); }},
        {QStringLiteral("unbindCurrentDevice"), [](AuthGrpcService &s) { return drop(s.unbindCurrentDevice()); }},
        {QStringLiteral("syncCertificates"), [](AuthGrpcService &s) { return drop(s.syncCertificates()); }},
        {QStringLiteral("listOSTrustStatuses"),
         [](AuthGrpcService &s) { return drop(s.listOSTrustStatuses({QStringLiteral("s")})); }},
    };
}

} // namespace

class TestAuthService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Takes out events left pending by a test, so that a later takePending() check sees only what
    // its own test raised.
    void cleanup()
    {
        GrpcAuthRequiredEvents::takePending();
        GrpcPermissionDeniedEvents::takePending();
    }

    // The second call would answer logged in, so a logged-out result together with a count of 0
    // shows that the probe alone decided.
    void loggedOutProbeSkipsTheSecondCall()
    {
        int probes = 0;
        int statuses = 0;
        const AuthStatus status = waitForTask(loadSplitAuthStatus(answering(authpb::AuthStatusResponse(), &probes),
                                                                  answering(loggedInReply(), &statuses)));
        QCOMPARE(status, AuthStatus::loggedOut());
        QCOMPARE(probes, 1);
        QCOMPARE(statuses, 0);
    }

    // Each kind of private field is tried with both values of the login flag, giving two rows per
    // field: the probe must be rejected whether or not it claims a login.
    void probeWithPrivateDataFails_data()
    {
        QTest::addColumn<std::function<void(authpb::AuthStatusResponse &)>>("fill");
        QTest::addColumn<bool>("loggedIn");
        using R = authpb::AuthStatusResponse;
        for (bool loggedIn : {false, true}) {
            const char *flag = loggedIn ? " (logged in)" : " (logged out)";
            QTest::addRow("email%s", flag) << std::function<void(R &)>([](R &r) { r.set_email("a@b.c"); }) << loggedIn;
            QTest::addRow("count%s", flag)
                << std::function<void(R &)>([](R &r) { r.set_valid_cert_count(1); }) << loggedIn;
            // Zero seconds still creates the nested message. The field counts as exposed because
            // it is present, not because of its value.
            QTest::addRow("expiry%s", flag)
                << std::function<void(R &)>([](R &r) { r.mutable_nearest_expiry()->set_seconds(0); }) << loggedIn;
            QTest::addRow("ready%s", flag) << std::function<void(R &)>([](R &r) {
                r.set_profile_runtime_state(authpb::PROFILE_RUNTIME_STATE_READY);
            }) << loggedIn;
            QTest::addRow("generation%s", flag)
                << std::function<void(R &)>([](R &r) { r.set_profile_generation(1); }) << loggedIn;
            QTest::addRow("ninth field%s", flag)
                << std::function<void(R &)>([](R &r) { r.set_pending_cert_count(1); }) << loggedIn;
            // 7 is not a named state, yet the message keeps the number. A check made on the mapped
            // state would see unspecified and miss it.
            QTest::addRow("unknown state number%s", flag)
                << std::function<void(R &)>([](R &r) { r.set_profile_runtime_state(authpb::ProfileRuntimeState(7)); })
                << loggedIn;
        }
    }

    // Puts one private field into an otherwise valid probe. The status count of 0 shows that the
    // load fails before the authenticated call goes out.
    void probeWithPrivateDataFails()
    {
        QFETCH(std::function<void(authpb::AuthStatusResponse &)>, fill);
        QFETCH(bool, loggedIn);
        authpb::AuthStatusResponse probe;
        probe.set_logged_in(loggedIn);
        fill(probe);
        int probes = 0;
        int statuses = 0;
        QCOMPARE(failureText<FormatError>(
                     loadSplitAuthStatus(answering(probe, &probes), answering(loggedInReply(), &statuses))),
                 QStringLiteral("public auth readiness exposed private data"));
        QCOMPARE(statuses, 0);
    }

    // The two answers contradict each other: the probe says logged in, the authenticated reply
    // does not. The load fails instead of picking one, and the count of 1 shows that the second
    // call was really made.
    void signedInStatusThatIsLoggedOutFails()
    {
        int probes = 0;
        int statuses = 0;
        QCOMPARE(failureText<FormatError>(loadSplitAuthStatus(answering(loggedInReply(), &probes),
                                                              answering(authpb::AuthStatusResponse(), &statuses))),
                 QStringLiteral("authenticated auth status is logged out"));
        QCOMPARE(statuses, 1);
    }

    // Fills the authenticated reply with values that differ from field to field, so that two
    // swapped fields would show up.
    void signedInStatusIsMapped()
    {
        authpb::AuthStatusResponse reply = loggedInReply();
        reply.set_user_id("u1");
        reply.set_node_id("n1");
        reply.set_email("a@b.c");
        reply.set_display_name("Ann");
        reply.set_avatar_url("https://x/a.png");
        reply.set_valid_cert_count(3);
        reply.set_expired_cert_count(2);
        reply.mutable_nearest_expiry()->set_seconds(1700000000);
        // The fraction is dropped, not rounded: 1700000000.999 seconds is expected as exactly
        // 1700000000.
        reply.mutable_nearest_expiry()->set_nanos(999000000);
        // The blanks must survive, because a profile id is passed on as it is and not trimmed.
        reply.set_active_profile_id(" p1 ");
        reply.set_profile_runtime_state(authpb::PROFILE_RUNTIME_STATE_SWITCHING);
        // Larger than a 32-bit integer can hold, so a narrowing conversion on the way would change
        // it.
        reply.set_profile_generation(9000000000LL);
        int calls = 0;
        const AuthStatus status =
            waitForTask(loadSplitAuthStatus(answering(loggedInReply(), &calls), answering(reply, &calls)));
        QVERIFY(status.loggedIn);
        QCOMPARE(status.userId, QStringLiteral("u1"));
        QCOMPARE(status.nodeId, QStringLiteral("n1"));
        QCOMPARE(status.email, QStringLiteral("a@b.c"));
        QCOMPARE(status.displayName, QStringLiteral("Ann"));
        QCOMPARE(status.avatarUrl, QStringLiteral("https://x/a.png"));
        QCOMPARE(status.validCertCount, 3);
        QCOMPARE(status.expiredCertCount, 2);
        QCOMPARE(status.nearestExpiry, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1700000000)));
        QCOMPARE(status.activeProfileId, QStringLiteral(" p1 "));
        QCOMPARE(status.profileRuntimeState, ProfileRuntimeState::switching);
        QCOMPARE(status.profileGeneration, 9000000000LL);
    }

    void runtimeStates_data()
    {
        QTest::addColumn<int>("wire");
        QTest::addColumn<ProfileRuntimeState>("state");
        QTest::newRow("0") << 0 << ProfileRuntimeState::unspecified;
        QTest::newRow("1") << 1 << ProfileRuntimeState::ready;
        QTest::newRow("2") << 2 << ProfileRuntimeState::switching;
        QTest::newRow("3") << 3 << ProfileRuntimeState::loggedOut;
        // Numbers without a named state, above or below the known range, map to unspecified
        // instead of failing.
        QTest::newRow("7") << 7 << ProfileRuntimeState::unspecified;
        QTest::newRow("-1") << -1 << ProfileRuntimeState::unspecified;
    }

    void runtimeStates()
    {
        QFETCH(int, wire);
        QFETCH(ProfileRuntimeState, state);
        authpb::AuthStatusResponse reply = loggedInReply();
        reply.set_profile_runtime_state(authpb::ProfileRuntimeState(wire));
        QCOMPARE(mapAuthenticatedAuthStatus(reply).profileRuntimeState, state);
    }

    // The limit is seven days and is exclusive: 604800 seconds ahead is not soon, while 6 days 23
    // hours, or 601200 seconds, is. An expiry in the past counts as soon, a missing one does not.
    void certificatesExpiringSoon_data()
    {
        QTest::addColumn<std::optional<qint64>>("secondsAhead");
        QTest::addColumn<bool>("soon");
        QTest::newRow("no expiry") << std::optional<qint64>() << false;
        QTest::newRow("6 d 23 h ahead") << std::optional<qint64>((6 * 24 + 23) * 3600) << true;
        QTest::newRow("exactly 7 d ahead") << std::optional<qint64>(7 * 24 * 3600) << false;
        QTest::newRow("8 d ahead") << std::optional<qint64>(8 * 24 * 3600) << false;
        QTest::newRow("1 h past") << std::optional<qint64>(-3600) << true;
    }

    void certificatesExpiringSoon()
    {
        QFETCH(std::optional<qint64>, secondsAhead);
        QFETCH(bool, soon);
        // The expiry and the check both take their time from this clock, so no real time passes
        // between them and the row at exactly seven days stays exact.
        FakeClock clock;
        clock.advance(std::chrono::hours(5));
        AuthStatus status;
        if (secondsAhead)
            status.nearestExpiry = clock.now().addSecs(*secondsAhead);
        QCOMPARE(status.certExpiringSoon(clock.now()), soon);
    }

    // A wrong login answers with the same status as an expired session. It must reach the caller
    // as a failure without raising the event that asks for a login.
    void preAuthFailureRaisesNoEvent()
    {
        auto client = std::make_shared<FakeAuthClient>();
        // 16 is UNAUTHENTICATED in gRPC.
        client->failures.insert(QStringLiteral("login"), 16);
        AuthGrpcService service(factoryOf(client));
        QSignalSpy authEvents(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised);
        LogCapture log;
        const PasswordDigest digest = PasswordDigest::ofPassword(QStringLiteral("pw"));
        // Taken from a twin of the digest that is sent, since the sent one is moved away. The same
        // password gives the same digits.
        const QByteArray hex = digest.hex().toByteArray();
        PasswordDigest sent = PasswordDigest::ofPassword(QStringLiteral("pw"));
        const QString text = failureText<GrpcPublicFailure>(
            service.login(QStringLiteral("1234"), QStringLiteral("cap"), QStringLiteral("a@b.c"), std::move(sent)));
        QCOMPARE(text, GrpcPublicFailure::forStatus(16).message());
        QCOMPARE(client->digests, QList<QByteArray>{hex});
        QCOMPARE(authEvents.count(), 0);
        // Checks that no event was kept back for a later listener either, which the spy alone
        // would not show.
        QVERIFY(!GrpcAuthRequiredEvents::takePending());
        const QStringList lines = log.settledLines();
        const QStringList warnings = linesWith(lines, QStringLiteral("WARN"));
        // The failure is warned about once, with transport code, public code and diagnostic id in
        // the one line.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(
                     QStringLiteral("[AuthGrpc] - PRE_AUTH 调用失败: transportCode=UNAUTHENTICATED publicCode=")),
                 qPrintable(warnings.first()));
        QVERIFY(warnings.first().contains(QStringLiteral(" diagnosticId=QX-")));
        QCOMPARE(linesWith(lines, QStringLiteral("login 失败: code=UNAUTHENTICATED")).size(), 1);
        // The password digest must not reach the log, not even when the login fails.
        QVERIFY(linesWith(lines, QString::fromLatin1(hex)).isEmpty());
        // This is the line of the standard failure path, so its absence shows that the call took
        // the path used before login.
        QVERIFY(linesWith(lines, QStringLiteral("gRPC 调用失败")).isEmpty());
    }

    // The counterpart for calls made with a session: status 16 raises only the login-required
    // event and status 7, PERMISSION_DENIED, only the denied one. The counts are compared after
    // each call to tell the two apart.
    void standardFailuresRaiseEvents()
    {
        auto client = std::make_shared<FakeAuthClient>();
        client->failures.insert(QStringLiteral("getProfile"), 16);
        client->failures.insert(QStringLiteral("logout"), 7);
        AuthGrpcService service(factoryOf(client));
        QSignalSpy authEvents(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised);
        QSignalSpy deniedEvents(&GrpcPermissionDeniedEvents::stream(), &GrpcPermissionDeniedEvents::raised);
        LogCapture log;
        QCOMPARE(failureText<GrpcPublicFailure>(service.getProfile()), GrpcPublicFailure::forStatus(16).message());
        QCOMPARE(authEvents.count(), 1);
        QCOMPARE(deniedEvents.count(), 0);
        QCOMPARE(failureText<GrpcPublicFailure>(service.logout(LogoutMode::switchAccount, true)),
                 GrpcPublicFailure::forStatus(7).message());
        QCOMPARE(authEvents.count(), 1);
        QCOMPARE(deniedEvents.count(), 1);
        const QStringList lines = log.settledLines();
        QCOMPARE(linesWith(lines, QStringLiteral("getProfile 失败: code=UNAUTHENTICATED")).size(), 1);
        QCOMPARE(linesWith(lines, QStringLiteral("logout 失败: code=PERMISSION_DENIED")).size(), 1);
        // One general failure line per call, so two in all.
        QCOMPARE(linesWith(lines, QStringLiteral("gRPC 调用失败 [AuthGrpcService]")).size(), 2);
    }

    // The recorded calls prove the route: a logged-out probe answers the status alone, so no
    // authenticated call stands between the probe and the certificate sync.
    void answersPassThrough()
    {
        auto client = std::make_shared<FakeAuthClient>();
        client->probe = authpb::AuthStatusResponse();
        client->syncResult = SyncCertsResult{true, {QStringLiteral("s1")}, QStringLiteral("ok")};
        AuthGrpcService service(factoryOf(client));
        QCOMPARE(waitForTask(service.getAuthStatus()), AuthStatus::loggedOut());
        QCOMPARE(waitForTask(service.syncCertificates()), client->syncResult);
        QCOMPARE(client->calls,
                 (QStringList{QStringLiteral("publicAuthReadiness"), QStringLiteral("syncCertificates")}));
    }

    // The probe succeeds and the authenticated call fails with 16. Loading the status must not
    // raise a login request by itself, so this failure is treated like one before login.
    void statusTransportFailureUsesThePreAuthMapping()
    {
        auto client = std::make_shared<FakeAuthClient>();
        client->probe = loggedInReply();
        client->failures.insert(QStringLiteral("authenticatedAuthStatus"), 16);
        AuthGrpcService service(factoryOf(client));
        QSignalSpy authEvents(&GrpcAuthRequiredEvents::stream(), &GrpcAuthRequiredEvents::raised);
        QCOMPARE(failureText<GrpcPublicFailure>(service.getAuthStatus()), GrpcPublicFailure::forStatus(16).message());
        QCOMPARE(authEvents.count(), 0);
    }

    void liteEditionFailsEveryOperationSilently()
    {
        // The shared instance, not one built on a fake client, because this test is about what the
        // edition itself provides.
        AuthGrpcService &service = AuthGrpcService::instance();
        LogCapture log;
        // The name is put on both sides of the comparison, so a mismatch tells which operation it
        // came from.
        for (const auto &[name, operation] : everyOperation())
            QCOMPARE(name + QLatin1Char(' ') + failureText<StateError>(operation(service)),
                     name + QLatin1Char(' ') + kLite);
        QVERIFY(linesWith(log.settledLines(), QStringLiteral("AuthGrpc")).isEmpty());
    }

    // Follows a digest through its life: made from a password or from hex digits, moved, wiped.
    // After each step the old holder must be empty, so that no copy of the digits stays behind.
    void passwordDigests()
    {
        // The published SHA-256 example for "abc", so the expected value does not depend on this
        // program.
        QCOMPARE(PasswordDigest::ofPassword(QStringLiteral("abc")).hex(),
                 QByteArrayView("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QByteArray hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        PasswordDigest digest = PasswordDigest::fromHex(hex);
        // fromHex() clears the buffer of its caller, which therefore cannot be used again
        // afterwards.
        QVERIFY(hex.isEmpty());
        PasswordDigest moved = std::move(digest);
        // Reading the moved-from digest is intended: being empty after a move is a promise of this
        // type.
        QVERIFY(digest.isEmpty());
        QCOMPARE(moved.hex().size(), 64);
        moved.wipe();
        QVERIFY(moved.isEmpty());
        QByteArray upper("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
        try {
            PasswordDigest::fromHex(upper);
            QFAIL("upper-case digits accepted");
        } catch (const ArgumentError &error) {
            // The error must not quote the rejected digits, because its message may end up in a
            // log.
            QVERIFY(!error.message().contains(QStringLiteral("BA78")));
        }
        // The buffer is cleared on the failing path too, not just after a successful parse.
        QVERIFY(upper.isEmpty());
    }
};

APP_TEST(TestAuthService)
#include "test_auth_service.moc"
