/*
 * Checks the certificate refresh started by a signed-in user, and the message that reports its
 * outcome. The controller needs an identity scope made of profile id and generation, runs one sync
 * at a time and moves between idle and running. refreshAuthorization() wraps it for a page: it
 * shows feedback and reloads the status, unless the scope changed or the page went away meanwhile.
 * Tests hold the sync reply in the fake client to place such events in the middle of a run.
 */
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/authorization_refresh.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include "features/auth/account_test_doubles.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

namespace {

// The answer of the overridden status provider, copied at each load. After changing it, invalidate
// the provider to make the change visible.
AuthStatus refreshStatus;
int refreshStatusLoads = 0;

// A ready login for a fixed profile. Only the generation varies, so two results differ in scope
// without differing in profile id.
AuthStatus refreshSignedIn(qint64 generation)
{
    AuthStatus status;
    status.loggedIn = true;
    status.activeProfileId = QStringLiteral("p1");
    status.profileGeneration = generation;
    status.profileRuntimeState = ProfileRuntimeState::ready;
    return status;
}

// Wires the fake client through the service into a provider container. The member order matters:
// the container uses the address of the service, and the subscriptions belong to the container, so
// they have to be destroyed in reverse.
struct RefreshHarness
{
    std::shared_ptr<FakeAuthClient> client = std::make_shared<FakeAuthClient>();
    AuthGrpcService service{factoryOf(client)};
    ProviderContainer root{{
        authGrpcServiceProvider.overrideWithValue(&service),
        bootstrapLanguageProvider.overrideWithValue(Language::LANGUAGE_ZH_CN),
        bootstrapI18nProvider.overrideWithValue(
            std::optional<I18nService>(I18nService::load(Language::LANGUAGE_ZH_CN))),
        authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> {
            ++refreshStatusLoads;
            co_return refreshStatus;
        }),
    }};
    // The callbacks are empty on purpose: the subscriptions just keep both providers listened to
    // while the harness lives.
    Subscription phase = root.listen(authorizationRefreshProvider,
                                     [](const AuthorizationRefreshPhase *, const AuthorizationRefreshPhase &) {});
    Subscription status = root.listen(authStatusProvider, [](const auto *, const auto &) {});
    QObject page;

    AuthorizationRefreshController &controller() { return root.notifier(authorizationRefreshProvider); }
    std::optional<AppFeedbackEvent> feedback() { return root.read(appFeedbackProvider); }
};

} // namespace

class TestAuthorizationRefresh final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        refreshStatus = refreshSignedIn(1);
        refreshStatusLoads = 0;
    }

    // Without a login there is no scope. The refresh gives an empty result and does not contact
    // the client.
    void noScopeNoCall()
    {
        refreshStatus = AuthStatus::loggedOut();
        RefreshHarness h;
        QVERIFY(!waitForTask(h.controller().refresh()));
        QCOMPARE(h.client->count(QStringLiteral("syncCertificates")), 0);
    }

    void refreshesNeverOverlap()
    {
        RefreshHarness h;
        // Holds the reply back, so the first refresh is still running when the second one is asked
        // for.
        h.client->holdSync = true;
        auto first = h.controller().refresh();
        QCOMPARE(h.root.read(authorizationRefreshProvider), AuthorizationRefreshPhase::running);
        // The second request is turned away with an empty result; it neither waits for the first
        // nor starts another sync.
        QVERIFY(!waitForTask(h.controller().refresh()));
        QCOMPARE(h.client->count(QStringLiteral("syncCertificates")), 1);
        const SyncCertsResult done{true, {}, QStringLiteral("ok")};
        h.client->syncReplies.complete(0, done);
        QCOMPARE(waitForTask(std::move(first)), std::optional<SyncCertsResult>(done));
        QCOMPARE(h.root.read(authorizationRefreshProvider), AuthorizationRefreshPhase::idle);
    }

    // A failed call (14 is UNAVAILABLE in gRPC) does not throw. It gives a default result, unlike
    // the empty one that means nothing was run, and the phase returns to idle.
    void failureGivesAnUnsuccessfulResult()
    {
        RefreshHarness h;
        h.client->failures.insert(QStringLiteral("syncCertificates"), 14);
        QCOMPARE(waitForTask(h.controller().refresh()), std::optional<SyncCertsResult>(SyncCertsResult()));
        QCOMPARE(h.root.read(authorizationRefreshProvider), AuthorizationRefreshPhase::idle);
    }

    // The identity changes while a sync is under way, from generation 1 to 2. The late reply
    // belongs to the old identity and must have no effect.
    void scopeChangeDropsTheResult()
    {
        RefreshHarness h;
        h.client->holdSync = true;
        auto report = refreshAuthorization(&h.page, h.root);
        QCOMPARE(h.root.read(authorizationRefreshProvider), AuthorizationRefreshPhase::running);
        refreshStatus = refreshSignedIn(2);
        h.root.invalidate(authStatusProvider);
        QTRY_COMPARE(h.root.read(profileIdentityScopeProvider),
                     std::optional<ProfileIdentityScope>(ProfileIdentityScope(QStringLiteral("p1"), 2)));
        // Idle as soon as the scope changes, although the old reply is still held back.
        QCOMPARE(h.root.read(authorizationRefreshProvider), AuthorizationRefreshPhase::idle);
        // Counted after the reload that the test itself caused, so a further load could come only
        // from the late reply.
        const int loads = refreshStatusLoads;
        h.client->syncReplies.complete(0, SyncCertsResult{true, {}, {}});
        waitForTask(std::move(report));
        QCOMPARE(h.root.read(authorizationRefreshProvider), AuthorizationRefreshPhase::idle);
        QVERIFY(!h.feedback());
        QCOMPARE(refreshStatusLoads, loads);
    }

    // Success with a non-empty list is a partial result: it warns but still reloads the status. A
    // failed sync leaves the status alone.
    void reports_data()
    {
        QTest::addColumn<SyncCertsResult>("result");
        QTest::addColumn<AppFeedbackSeverity>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("partial") << SyncCertsResult{true, {QStringLiteral("s1")}, {}} << AppFeedbackSeverity::warning
                                 << QStringLiteral("auth.refresh_authorization.partial") << true;
        QTest::newRow("success") << SyncCertsResult{true, {}, {}} << AppFeedbackSeverity::success
                                 << QStringLiteral("auth.refresh_authorization.success") << true;
        QTest::newRow("failed") << SyncCertsResult{false, {}, {}} << AppFeedbackSeverity::error
                                << QStringLiteral("auth.refresh_authorization.failed") << false;
    }

    void reports()
    {
        QFETCH(SyncCertsResult, result);
        QFETCH(AppFeedbackSeverity, type);
        QFETCH(QString, key);
        QFETCH(bool, reloads);
        RefreshHarness h;
        h.client->syncResult = result;
        const int loads = refreshStatusLoads;
        waitForTask(refreshAuthorization(&h.page, h.root));
        const std::optional<AppFeedbackEvent> event = h.feedback();
        QVERIFY(event);
        QCOMPARE(event->severity, type);
        QCOMPARE(event->message, i18n::tr(&h.root, key));
        // Without this check, an untranslated key on both sides of the comparison above would
        // pass.
        QVERIFY(event->message != key);
        QCOMPARE(refreshStatusLoads > loads, reloads);
    }

    // Deletes the page while the sync is held. The guarded pointer goes null, and the finished
    // report must stay silent even though the sync succeeded.
    void goneReportsNothing()
    {
        RefreshHarness h;
        h.client->syncResult = SyncCertsResult{true, {}, {}};
        auto *page = new QObject;
        QPointer<QObject> pointer(page);
        h.client->holdSync = true;
        auto report = refreshAuthorization(pointer, h.root);
        delete page;
        h.client->syncReplies.complete(0, h.client->syncResult);
        waitForTask(std::move(report));
        QVERIFY(!h.feedback());
    }
};

APP_TEST(TestAuthorizationRefresh)
#include "test_authorization_refresh.moc"
