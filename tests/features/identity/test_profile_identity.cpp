/*
 * Exercises the providers that turn the sign-in status into a profile scope, and the controller
 * that loads and changes the active space within that scope. Apart from the last test, each one
 * assigns currentStatus and builds an IdentityHarness. The loading tests then settle gateway calls
 * by index, so the order of completion is in the test's hands. Results are read back through the
 * root container, either as the state of one scope or as the derived id, revision and workspace
 * list.
 */
#include "core/async/stream.h"
#include "core/services/service_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include "features/identity/identity_test_support.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QUuid>
#include <QtTest/QTest>

// Qt Test runs a slot once for each row its _data partner adds. The harness is built inside the
// slot, so nothing carries over from row to row but currentStatus, which is assigned again first.
class TestProfileIdentity final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scopes_data()
    {
        QTest::addColumn<AuthStatus>("status");
        QTest::addColumn<std::optional<ProfileIdentityScope>>("scope");
        // Both variants start from a status that would give a scope, so the one changed field
        // alone explains the empty result.
        AuthStatus switching = readyStatus(QStringLiteral("p1"), 1);
        switching.profileRuntimeState = ProfileRuntimeState::switching;
        AuthStatus loggedOut = readyStatus(QStringLiteral("p1"), 1);
        loggedOut.loggedIn = false;
        // clang-format off
        QTest::newRow("ready") << readyStatus(QStringLiteral("p1"), 3)
                               << std::optional<ProfileIdentityScope>(ProfileIdentityScope(QStringLiteral("p1"), 3));
        // The id is tested for being blank but enters the scope untrimmed: padded p1 stays
        // distinct from plain p1, while three spaces give no scope.
        QTest::newRow("padded id kept") << readyStatus(QStringLiteral(" p1 "), 1)
                                        << std::optional<ProfileIdentityScope>(ProfileIdentityScope(QStringLiteral(" p1 "), 1));
        QTest::newRow("blank id") << readyStatus(QStringLiteral("   "), 1) << std::optional<ProfileIdentityScope>();
        QTest::newRow("generation 0") << readyStatus(QStringLiteral("p1"), 0) << std::optional<ProfileIdentityScope>();
        QTest::newRow("switching") << switching << std::optional<ProfileIdentityScope>();
        QTest::newRow("not logged in") << loggedOut << std::optional<ProfileIdentityScope>();
        // clang-format on
    }

    void scopes()
    {
        QFETCH(AuthStatus, status);
        QFETCH(std::optional<ProfileIdentityScope>, scope);
        currentStatus = status;
        IdentityHarness h;
        QCOMPARE(h.root.read(profileIdentityScopeProvider), scope);
    }

    void onlyTheLastLoadLands()
    {
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        const ProfileIdentityScope scope(QStringLiteral("p1"), 1);
        // Listening sets off the initial load, and QTRY_COMPARE runs the event loop until it
        // reaches the gateway. Index 0 is therefore the initial load, and the two reloads take 1
        // and 2.
        auto sub = h.root.listen(profileSpaceProvider(scope), ignore<ProfileSpaceState>);
        QTRY_COMPARE(h.gateway.gets.count(), 1);
        auto first = h.controller(scope).reload();
        auto second = h.controller(scope).reload();
        QCOMPARE(h.gateway.gets.count(), 3);
        // Load 1 is answered while load 2 is still outstanding, so its answer is dropped and the
        // state stays loading. Load 2 lands. Load 0 answers last and must not overwrite it: what
        // counts is which load started last, not which finished last.
        h.gateway.gets.complete(1, ActiveSpaceSnapshot(scope, QStringLiteral("first"), 1));
        QCOMPARE(h.state(scope), ProfileSpaceState::loading());
        h.gateway.gets.complete(2, ActiveSpaceSnapshot(scope, QStringLiteral("second"), 2));
        h.gateway.gets.complete(0, ActiveSpaceSnapshot(scope, QStringLiteral("initial"), 0));
        const ProfileSpaceState state = h.state(scope);
        QVERIFY(!state.isLoading && !state.isSaving && !state.error);
        QCOMPARE(state.snapshot->spaceId, QStringLiteral("second"));
    }

    void failedLoadKeepsTheError()
    {
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        const ProfileIdentityScope scope(QStringLiteral("p1"), 1);
        auto sub = h.root.listen(profileSpaceProvider(scope), ignore<ProfileSpaceState>);
        QTRY_COMPARE(h.gateway.gets.count(), 1);
        // A failed first load ends the loading state with an error and no snapshot, which tells it
        // apart from a load still running.
        h.gateway.gets.fail(0, std::make_exception_ptr(StateError(QStringLiteral("down"))));
        const ProfileSpaceState state = h.state(scope);
        QVERIFY(!state.isLoading && !state.snapshot && state.error);
    }

    void changingSpaceBeforeTheFirstLoadIsRefused()
    {
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        const ProfileIdentityScope scope(QStringLiteral("p1"), 1);
        auto sub = h.root.listen(profileSpaceProvider(scope), ignore<ProfileSpaceState>);
        // No load has been answered yet, so there is no snapshot and no revision to send along.
        // The change fails without a set call reaching the gateway.
        QCOMPARE(reasonOf(failureOf(h.controller(scope).setSpace(QStringLiteral("s2")))),
                 IdentityFailureReason::profileUnavailable);
        QCOMPARE(h.gateway.sets.count(), 0);
    }

    void changingSpace()
    {
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        const ProfileIdentityScope scope(QStringLiteral("p1"), 1);
        // Listening to the derived id is enough to load the scope's state underneath it.
        auto sub = h.root.listen(activeSpaceIdProvider, ignore<QString>);
        QTRY_COMPARE(h.gateway.gets.count(), 1);
        h.gateway.gets.complete(0, ActiveSpaceSnapshot(scope, QStringLiteral("s1"), 5));
        QCOMPARE(h.root.read(activeSpaceIdProvider), QStringLiteral("s1"));
        QCOMPARE(h.root.read(activeSpaceRevisionProvider), qint64(5));

        auto change = h.controller(scope).setSpace(QStringLiteral("s2"));
        QVERIFY(h.state(scope).isSaving);
        // A second change while the first is saving is refused, not queued. The gateway lists
        // checked next hold one entry apiece, so s3 never got there.
        QCOMPARE(reasonOf(failureOf(h.controller(scope).setSpace(QStringLiteral("s3")))),
                 IdentityFailureReason::profileUnavailable);
        // The revision sent is that of the loaded snapshot, 5. The answer below carries 6, which
        // then becomes the current revision.
        QCOMPARE(h.gateway.expectedRevisions, QList<qint64>{5});
        QCOMPARE(h.gateway.spaceIds, QStringList{QStringLiteral("s2")});
        // value(0) gives an empty string if no id was recorded. That parses to a null UUID, so the
        // comparison fails without an index error.
        QCOMPARE(QUuid::fromString(h.gateway.requestIds.value(0)).version(), QUuid::Random);
        h.gateway.sets.complete(0, ActiveSpaceSnapshot(scope, QStringLiteral("s2"), 6));
        QCOMPARE(waitForTask(std::move(change)).spaceId, QStringLiteral("s2"));
        QCOMPARE(h.root.read(activeSpaceIdProvider), QStringLiteral("s2"));
        QCOMPARE(h.root.read(activeSpaceRevisionProvider), qint64(6));
    }

    void scopeChangeDuringAChangeLeavesTheOldState()
    {
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        const ProfileIdentityScope scope(QStringLiteral("p1"), 1);
        auto sub = h.root.listen(profileSpaceProvider(scope), ignore<ProfileSpaceState>);
        QTRY_COMPARE(h.gateway.gets.count(), 1);
        h.gateway.gets.complete(0, ActiveSpaceSnapshot(scope, QStringLiteral("s1"), 5));
        auto change = h.controller(scope).setSpace(QStringLiteral("s2"));
        const ProfileSpaceState saving = h.state(scope);
        QVERIFY(saving.isSaving);
        // The generation moves from 1 to 2 for the same profile id while the change is in flight.
        // The answer then belongs to a scope that is no longer current: the caller gets
        // profileGenerationMismatch, and the old scope keeps the state it had, with isSaving still
        // set.
        h.switchTo(readyStatus(QStringLiteral("p1"), 2));
        h.gateway.sets.complete(0, ActiveSpaceSnapshot(scope, QStringLiteral("s2"), 6));
        QCOMPARE(reasonOf(failureOf(std::move(change))), IdentityFailureReason::profileGenerationMismatch);
        QCOMPARE(h.state(scope), saving);
    }

    void revisionOfAnotherScopesSnapshotIsZero()
    {
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        auto ids = h.root.listen(activeSpaceIdProvider, ignore<QString>);
        auto revisions = h.root.listen(activeSpaceRevisionProvider, ignore<qint64>);
        QTRY_COMPARE(h.gateway.gets.count(), 1);
        // The current scope is p1, but the answer is labelled p2. The id s7 is passed on, while
        // the revision reads 0 instead of 9 because the scopes differ.
        h.gateway.gets.complete(
            0, ActiveSpaceSnapshot(ProfileIdentityScope(QStringLiteral("p2"), 1), QStringLiteral("s7"), 9));
        QCOMPARE(h.root.read(activeSpaceIdProvider), QStringLiteral("s7"));
        QCOMPARE(h.root.read(activeSpaceRevisionProvider), qint64(0));
    }

    void workspaces_data()
    {
        QTest::addColumn<QString>("profileId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("listed");
        QTest::newRow("same profile, ready") << QStringLiteral("p1") << QStringLiteral("ready") << true;
        QTest::newRow("another profile") << QStringLiteral("p2") << QStringLiteral("ready") << false;
        QTest::newRow("not ready") << QStringLiteral("p1") << QStringLiteral("starting") << false;
    }

    void workspaces()
    {
        QFETCH(QString, profileId);
        QFETCH(QString, status);
        QFETCH(bool, listed);
        currentStatus = readyStatus(QStringLiteral("p1"), 1);
        IdentityHarness h;
        auto sub = h.root.listen(workspaceListProvider, ignore<QList<WorkspaceItem>>);
        QVERIFY(h.root.read(workspaceListProvider).isEmpty());
        const QList<WorkspaceItem> items{WorkspaceItem{QStringLiteral("s1"), QStringLiteral("Team"), false, true}};
        // The same item is sent in the three rows. It is listed only if the profile id equals that
        // of the current scope and the status is ready; otherwise the list stays empty.
        h.systemInfo.add(SystemInfo{profileId, status, items});
        QCOMPARE(h.root.read(workspaceListProvider), listed ? items : QList<WorkspaceItem>());
    }

    void liteEditionHasNoScope()
    {
        // A bare container without the harness. The auth status ends in an error here, and the
        // derived providers answer with neutral values instead of passing that error on: no scope,
        // an empty id, revision 0 and an empty list.
        ProviderContainer root;
        auto ids = root.listen(activeSpaceIdProvider, ignore<QString>);
        auto workspaces = root.listen(workspaceListProvider, ignore<QList<WorkspaceItem>>);
        QTRY_VERIFY(root.read(authStatusProvider).hasError());
        QVERIFY(!root.read(profileIdentityScopeProvider));
        QCOMPARE(root.read(activeSpaceIdProvider), QString());
        QCOMPARE(root.read(activeSpaceRevisionProvider), qint64(0));
        QVERIFY(root.read(workspaceListProvider).isEmpty());
        QVERIFY(root.read(systemInfoStreamProvider).isLoading());
        QCOMPARE(IdentityFailure(IdentityFailureReason::spaceUnavailable).message(),
                 QStringLiteral("IdentityFailure(spaceUnavailable)"));
    }
};

APP_TEST(TestProfileIdentity)
#include "test_profile_identity.moc"
