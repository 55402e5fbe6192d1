/*
 * Checks the auth providers and the text helpers beside them: the keys of the trust-status map,
 * the messages about failed spaces, and what the status, trust, real-name and profile providers
 * give when signed out, signed in or failing. The tests script the fake client before the first
 * listen, since that is when a provider asks the service. They then wait until loading has ended
 * and read the value. A subscription is held meanwhile, so the provider under test stays in use.
 */
#include "features/auth/presentation/providers/auth_providers.h"

#include "features/auth/account_test_doubles.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

namespace authpb = tessaramundelion::facade::auth;

namespace {

// Joins the ids inside a trust-map key.
const QChar kProvidersSep(0x1F);

authpb::AuthStatusResponse providersLoggedIn()
{
    authpb::AuthStatusResponse reply;
    reply.set_logged_in(true);
    return reply;
}

// Members are destroyed in reverse order, so root goes before the service it points to.
struct AuthProvidersHarness
{
    std::shared_ptr<FakeAuthClient> client = std::make_shared<FakeAuthClient>();
    AuthGrpcService service{factoryOf(client)};
    ProviderContainer root{{authGrpcServiceProvider.overrideWithValue(&service)}};

    // Fills both replies, as the login state is put together from the public probe and the
    // authenticated status. Call it before anything listens; it does not reload a status that was
    // already read.
    void signIn()
    {
        client->probe = providersLoggedIn();
        client->status = providersLoggedIn();
        client->status.set_display_name("Ann");
    }

    // Reads the map for one key, listening for as long as it waits. If loading does not end within
    // the default timeout of qWaitFor, the result is an empty map.
    OsTrustStatusMap trustMap(const QString &key)
    {
        auto sub = root.listen(osTrustStatusMapProvider(key), [](const auto *, const auto &) {});
        if (!QTest::qWaitFor([&] { return !root.read(osTrustStatusMapProvider(key)).isLoading(); }))
            return {};
        return root.read(osTrustStatusMapProvider(key)).value();
    }
};

} // namespace

class TestAuthProviders final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trustMapKeys()
    {
        // Ids are trimmed, blanks and duplicates dropped and the rest sorted: " b", "a", "", "b",
        // "a " becomes "a" and "b". The same set of spaces therefore gives the same key in
        // whatever order it is listed.
        const QString key = osTrustStatusMapKey(
            {QStringLiteral(" b"), QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("a ")});
        QCOMPARE(key, QStringLiteral("a") + kProvidersSep + QStringLiteral("b"));
        QCOMPARE(spaceIdsFromOsTrustStatusMapKey(key), (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(osTrustStatusMapKey({}), QString());
        QVERIFY(spaceIdsFromOsTrustStatusMapKey(QString()).isEmpty());
        // Reading a key cleans up by itself: " x " followed by two separators splits into " x ",
        // "" and "", which leaves just "x".
        QCOMPARE(spaceIdsFromOsTrustStatusMapKey(QStringLiteral(" x ") + kProvidersSep + kProvidersSep),
                 QList<QString>{QStringLiteral("x")});
    }

    void failedSpaceTexts()
    {
        // The same tidying applies to the text: " s2", "s1", "s2" and "" are named as s1、s2. An
        // empty list gives no text.
        QCOMPARE(
            formatFailedSpaceIdsMessage({QStringLiteral(" s2"), QStringLiteral("s1"), QStringLiteral("s2"), QString()}),
            QStringLiteral("以下 Space 的证书刷新失败：s1、s2。这些 Space 可能已删除、未授权或尚未初始化 Space CA。"));
        QCOMPARE(formatFailedSpaceIdsMessage({}), QString());
    }

    void loginSummaries_data()
    {
        QTest::addColumn<LoginResult>("result");
        QTest::addColumn<QString>("summary");
        // clang-format off
        QTest::newRow("success") << LoginResult{true, QStringLiteral("ignored"), {}} << QStringLiteral("登录成功");
        // A blank id does not count as a failed space, so the plain success text stays.
        QTest::newRow("blank failed id") << LoginResult{true, {}, {QStringLiteral(" ")}} << QStringLiteral("登录成功");
        QTest::newRow("one failed space")
            << LoginResult{true, {}, {QStringLiteral("s1")}}
            << QStringLiteral("登录成功，但部分 Space 证书未刷新。以下 Space 的证书刷新失败：s1。这些 Space 可能已删除、未授权或尚未初始化 Space CA。");
        // For a refusal the reply's message is used alone, and the failed space is not mentioned.
        QTest::newRow("refused") << LoginResult{false, QStringLiteral("密码错误"), {QStringLiteral("s1")}}
                                 << QStringLiteral("密码错误");
        // clang-format on
    }

    void loginSummaries()
    {
        QFETCH(LoginResult, result);
        QFETCH(QString, summary);
        QCOMPARE(formatLoginCertificateSummary(result), summary);
    }

    void trustMapIsEmptyWhenLoggedOut()
    {
        AuthProvidersHarness h;
        QVERIFY(h.trustMap(QStringLiteral("a")).isEmpty());
        // An empty map is not enough here; the service must not have been asked at all.
        QCOMPARE(h.client->count(QStringLiteral("listOSTrustStatuses")), 0);
    }

    void trustMapKeepsTheLaterEntry()
    {
        AuthProvidersHarness h;
        h.signIn();
        // Two entries for "a", one with a blank id and none for "b", to show how each of these is
        // treated.
        h.client->trustStatuses = {
            OsTrustStatusInfo{true, QStringLiteral("a"), OsTrustStatusKind::notInstalled, {}},
            OsTrustStatusInfo{true, QStringLiteral(" "), OsTrustStatusKind::installed, {}},
            OsTrustStatusInfo{true, QStringLiteral("a"), OsTrustStatusKind::installed, QStringLiteral("later")},
        };
        const OsTrustStatusMap map = h.trustMap(osTrustStatusMapKey({QStringLiteral("a"), QStringLiteral("b")}));
        // The ids were recovered from the key, so they arrive trimmed and sorted.
        QCOMPARE(h.client->trustIds, (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        // The blank entry is dropped, the second "a" replaces the first, and "b" gets no entry
        // because the reply did not mention it.
        QCOMPARE(map.size(), 1);
        QCOMPARE(map.value(QStringLiteral("a")).message, QStringLiteral("later"));
    }

    void trustMapMarksEveryIdFailedWhenTheCallFails()
    {
        AuthProvidersHarness h;
        h.signIn();
        h.client->failures.insert(QStringLiteral("listOSTrustStatuses"), 14);
        // Unlike a reply that leaves an id out, a failed call yields an entry for each requested
        // id, so the map has 2 entries.
        const OsTrustStatusMap map = h.trustMap(osTrustStatusMapKey({QStringLiteral("b"), QStringLiteral("a")}));
        QCOMPARE(map.size(), 2);
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")})
            QCOMPARE(map.value(id), (OsTrustStatusInfo{false, id, OsTrustStatusKind::failed, QString()}));
    }

    void loggedInFlagSurvivesAFailedReload()
    {
        AuthProvidersHarness h;
        h.signIn();
        auto sub = h.root.listen(isLoggedInProvider, [](const bool *, const bool &) {});
        QTRY_VERIFY(h.root.read(isLoggedInProvider));
        h.client->failures.insert(QStringLiteral("authenticatedAuthStatus"), 14);
        // Forces a second load, which now fails; the first one succeeded and left a value behind.
        h.root.invalidate(authStatusProvider);
        // The error has to be there before the flag is read, or the check would only see the state
        // from before the reload.
        QTRY_VERIFY(h.root.read(authStatusProvider).hasError());
        QVERIFY(h.root.read(isLoggedInProvider));
    }

    void liteEditionIsSignedOut()
    {
        ProviderContainer root;
        auto sub = root.listen(isLoggedInProvider, [](const bool *, const bool &) {});
        // The status fails here too, but with no earlier value to fall back on, so the flag is
        // false.
        QTRY_VERIFY(root.read(authStatusProvider).hasError());
        QVERIFY(!root.read(isLoggedInProvider));
        QTRY_VERIFY(!root.read(realNameStatusProvider).isLoading());
        // The real-name status hides the failure behind "not verified", whereas the profile list
        // below passes its error on.
        QCOMPARE(root.read(realNameStatusProvider).value(), RealNameStatusResult::notVerified());
        QTRY_VERIFY(!root.read(localProfilesProvider).isLoading());
        QVERIFY(root.read(localProfilesProvider).hasError());
    }

    void realNameStatusFallsBackWhenTheCallFails()
    {
        AuthProvidersHarness h;
        h.signIn();
        h.client->failures.insert(QStringLiteral("getRealNameStatus"), 14);
        auto sub = h.root.listen(realNameStatusProvider, [](const auto *, const auto &) {});
        // Waiting for the end of loading alone is not enough: the provider can also give "not
        // verified" without asking the service. The count proves that the failing call was really
        // made.
        QTRY_VERIFY(h.client->count(QStringLiteral("getRealNameStatus")) == 1
                    && !h.root.read(realNameStatusProvider).isLoading());
        QCOMPARE(h.root.read(realNameStatusProvider).value(), RealNameStatusResult::notVerified());
    }
};

APP_TEST(TestAuthProviders)
#include "test_auth_providers.moc"
