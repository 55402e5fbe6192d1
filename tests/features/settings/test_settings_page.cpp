/*
 * Uses the settings page the way a person would: tiles are found by their keys and tapped, and the
 * tests check the pages, dialogs, locations and feedback that follow. Who is signed in is set by
 * overriding authStatusProvider. That status reaches the page through a task, so a test first
 * waits for a tile that depends on it and only then taps. Where an answer has to be held back, a
 * pending reply keeps the operation open until the test completes it.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/debug/keys/ad.h"
#include "core/debug/keys/auth.h"
#include "core/debug/keys/settings.h"
#include "features/ad/ui/settings/promotion_settings_page.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/authorization_refresh.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include "features/auth/account_test_doubles.h"
#include "features/settings/settings_test_support.h"
#include "support/app_test.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {

// The profile p1 with generation 3 is the same pair refreshTileFollowsScopeAndPhase puts into its
// identity scope; change them together.
AuthStatus signedIn(const QString &name)
{
    AuthStatus status;
    status.loggedIn = true;
    status.displayName = name;
    status.activeProfileId = QStringLiteral("p1");
    status.profileRuntimeState = ProfileRuntimeState::ready;
    status.profileGeneration = 3;
    return status;
}

// The coroutine waits for nothing, but the page still receives a task rather than a value, which
// is why the tests poll for its effect. The name is captured by value, as the provider may run
// this after signedInAs() has returned.
Override signedInAs(const QString &name)
{
    return authStatusProvider.overrideWith([name](Ref &) -> QCoro::Task<AuthStatus> {
        const AuthStatus status = signedIn(name);
        co_return status;
    });
}

// Only direct children count, so a tile nested inside another widget is left out. findChildren()
// follows the order in which the tiles became children, not their places in the layout.
QStringList tileKeys(const QWidget *entries)
{
    QStringList keys;
    for (auto *tile : entries->findChildren<SettingsTile *>(QString(), Qt::FindDirectChildrenOnly))
        keys << tile->objectName();
    return keys;
}

} // namespace

class TestSettingsPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SettingsHarness::closeDialogs(); }
    void listOrderAndPromotionRoundTrip();
    void displayNameAndInitial_data();
    void displayNameAndInitial();
    void signedInEntriesNavigate();
    void refreshTileFollowsScopeAndPhase();
    void logoutDialogStartsUnchecked();
    void liteLogoutNamesTheMissingService();
    void logoutAfterThePageClosedIsSilent();
    void loggedOutEntryOpensTheLoginDialog();
};

// Reads the order from the layout itself, so it is the order on the screen that is checked, then
// goes into the promotion page and back.
void TestSettingsPage::listOrderAndPromotionRoundTrip()
{
    SettingsHarness h({signedInAs(QStringLiteral("alice"))});
    QWidget *list = h.find(MCPDebugKeys::settingsPageList());
    QVERIFY(list);
    QStringList order;
    for (int i = 0; i < list->layout()->count(); ++i) {
        // Spacers and nested layouts have no widget and are passed over.
        if (QWidget *w = list->layout()->itemAt(i)->widget())
            order << w->objectName();
    }
    QCOMPARE(order, (QStringList{MCPDebugKeys::settingsPromotionTile(), MCPDebugKeys::settingsAccountSection(),
                                 MCPDebugKeys::settingsAppearanceSection(), MCPDebugKeys::settingsAboutSection()}));
    QTRY_COMPARE(h.page->displayName(), QStringLiteral("alice"));
    QTRY_VERIFY(h.find<QLabel>(MCPDebugKeys::settingsAccountAvatar()));
    QTRY_COMPARE(h.find<QLabel>(MCPDebugKeys::settingsAccountAvatar())->text(), QStringLiteral("A"));

    h.find<SettingsTile>(MCPDebugKeys::settingsPromotionTile())->tap();
    QVERIFY(qobject_cast<PromotionSettingsPage *>(h.navigator->top()));
    auto *back = h.navigator->top()->findChild<QToolButton *>(MCPDebugKeys::promotionSettingsBack());
    QVERIFY(back);
    back->click();
    // Compares with the very page the harness made: going back has to uncover it, not build
    // another.
    QTRY_COMPARE(h.navigator->top(), h.page.data());
}

// Covers the two static functions that turn a status into a name and an avatar letter; no page or
// window is needed.
void TestSettingsPage::displayNameAndInitial_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("initial");
    // clang-format off
    QTest::newRow("no status") << false << QString() << "Guest" << "G";
    QTest::newRow("lower case") << true << "bob" << "bob" << "B";
    // The two results part ways here: an empty name is shown as it is, but the avatar still needs
    // a letter and falls back to G.
    QTest::newRow("logged out, empty") << true << QString() << QString() << "G";
    // A character without an upper case is taken unchanged.
    QTest::newRow("han") << true << "张三" << "张三" << "张";
    // clang-format on
}

void TestSettingsPage::displayNameAndInitial()
{
    QFETCH(bool, loaded);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, initial);
    AuthStatus status = signedIn(name);
    // The row without a status is an error value, so its name column plays no part and Guest comes
    // from the fallback.
    const AsyncValue<AuthStatus> value =
        loaded ? AsyncValue<AuthStatus>::data(status)
               : AsyncValue<AuthStatus>::error(std::make_exception_ptr(StateError(QStringLiteral("down"))));
    QCOMPARE(SettingsPage::displayNameOf(value), shown);
    QCOMPARE(SettingsPage::initialOf(SettingsPage::displayNameOf(value)), initial);
}

// The identity scope is overridden with an empty optional: signed in, yet with no profile scope to
// refresh certificates for.
void TestSettingsPage::signedInEntriesNavigate()
{
    SettingsHarness h({signedInAs(QStringLiteral("alice")),
                       profileIdentityScopeProvider.overrideWithValue(std::optional<ProfileIdentityScope>())});
    QTRY_VERIFY(h.find(QStringLiteral("settings_account_edit_profile")));
    QWidget *entries = h.find(MCPDebugKeys::settingsAccountEntries());
    // An exact comparison, so an added, missing or moved tile fails the test. The header is a tile
    // too and comes first.
    QCOMPARE(tileKeys(entries),
             (QStringList{MCPDebugKeys::settingsAccountHeader(), QStringLiteral("settings_account_edit_profile"),
                          QStringLiteral("settings_account_spaces"), QStringLiteral("settings_refresh_authorization"),
                          QStringLiteral("settings_account_logout")}));
    QVERIFY(h.find<SettingsTile>(MCPDebugKeys::settingsAccountHeader())->subtitle().isEmpty());
    h.find<SettingsTile>(QStringLiteral("settings_account_edit_profile"))->tap();
    h.find<SettingsTile>(QStringLiteral("settings_account_spaces"))->tap();
    // Both tiles only ask the navigator for a location. The harness records the requests in order,
    // so no profile or spaces page has to be present.
    QCOMPARE(h.locations, (QStringList{QStringLiteral("/settings/profile"), QStringLiteral("/settings/spaces")}));
    // No identity scope: the certificate tile is shown, but disabled.
    auto *refresh = h.find<SettingsTile>(QStringLiteral("settings_refresh_authorization"));
    QVERIFY(!refresh->isEnabled());
}

// The refresh call waits on a reply the test holds, which keeps the running phase in place long
// enough to check the tile's title and that it is disabled.
void TestSettingsPage::refreshTileFollowsScopeAndPhase()
{
    // Shared between the test and the call stored in the override, so the replies last as long as
    // either needs them.
    auto replies = std::make_shared<PendingReplies<SyncCertsResult>>();
    SettingsHarness h({signedInAs(QStringLiteral("alice")),
                       profileIdentityScopeProvider.overrideWithValue(
                           std::optional<ProfileIdentityScope>(ProfileIdentityScope(QStringLiteral("p1"), 3))),
                       authorizationRefreshCallProvider.overrideWithValue(AuthorizationRefreshCall(
                           [replies]() -> QCoro::Task<SyncCertsResult> { co_return co_await replies->wait(); }))});
    QTRY_VERIFY(h.find(QStringLiteral("settings_refresh_authorization")));
    auto *refresh = h.find<SettingsTile>(QStringLiteral("settings_refresh_authorization"));
    QVERIFY(refresh->isEnabled());
    QCOMPARE(refresh->title(), h.t(QStringLiteral("auth.sync_cert")));
    refresh->tap();
    QTRY_COMPARE(h.scope.read(authorizationRefreshProvider), AuthorizationRefreshPhase::running);
    // Looked up again instead of using the earlier pointer, which would dangle if the page rebuilt
    // its tiles on the change of phase.
    refresh = h.find<SettingsTile>(QStringLiteral("settings_refresh_authorization"));
    QCOMPARE(refresh->title(), h.t(QStringLiteral("auth.syncing_certificates")));
    QVERIFY(!refresh->isEnabled());
    SyncCertsResult done;
    done.success = true;
    // Answers the first waiting call, index 0. Only now can the phase return to idle and the tile
    // be enabled again.
    replies->complete(0, done);
    QTRY_COMPARE(h.scope.read(authorizationRefreshProvider), AuthorizationRefreshPhase::idle);
    QTRY_VERIFY(h.find<SettingsTile>(QStringLiteral("settings_refresh_authorization"))->isEnabled());
}

// Two rounds are needed: the first ticks the box and cancels, the second proves that the tick was
// not carried into the next dialog.
void TestSettingsPage::logoutDialogStartsUnchecked()
{
    SettingsHarness h({signedInAs(QStringLiteral("alice"))});
    QTRY_VERIFY(h.find(QStringLiteral("settings_account_logout")));
    for (int round = 0; round < 2; ++round) {
        h.find<SettingsTile>(QStringLiteral("settings_account_logout"))->tap();
        QTRY_VERIFY(SettingsHarness::openDialog());
        auto *box = SettingsHarness::openDialog()->findChild<QCheckBox *>(MCPDebugKeys::settingsLogoutRemoveCerts());
        QVERIFY(box);
        QVERIFY2(!box->isChecked(), "the remove-certificates box starts unchecked");
        box->setChecked(true);
        SettingsHarness::dialogButton(MCPDebugKeys::settingsLogoutCancel())->click();
        // The dialog must be gone before the next round, or openDialog() could return the old one
        // with its box ticked.
        QTRY_VERIFY(!SettingsHarness::openDialog());
    }
    // Cancelling twice must leave no message, neither error nor success.
    QVERIFY(h.feedback.empty());
}

// Unlike the next test this one leaves the auth service alone, so confirming runs into the
// provider's default.
void TestSettingsPage::liteLogoutNamesTheMissingService()
{
    SettingsHarness h({signedInAs(QStringLiteral("alice"))});
    QTRY_VERIFY(h.find(QStringLiteral("settings_account_logout")));
    h.find<SettingsTile>(QStringLiteral("settings_account_logout"))->tap();
    QTRY_VERIFY(SettingsHarness::dialogButton(MCPDebugKeys::settingsLogoutConfirm()));
    SettingsHarness::dialogButton(MCPDebugKeys::settingsLogoutConfirm())->click();
    QTRY_VERIFY(h.last(AppFeedbackSeverity::error));
    // The edition's client fails as a service the edition leaves out: its sentence, no diagnostic id.
    QCOMPARE(h.last(AppFeedbackSeverity::error)->message, kNodeAgentUnavailableText);
    QVERIFY(!h.last(AppFeedbackSeverity::error)->message.contains(QStringLiteral("QX-2000")));
    QVERIFY(!h.last(AppFeedbackSeverity::success));
}

// Closes the page while a logout is under way: the late answer must neither raise feedback nor
// reach into the deleted page.
void TestSettingsPage::logoutAfterThePageClosedIsSilent()
{
    auto client = std::make_shared<FakeAuthClient>();
    client->holdLogout = true;
    // Declared before the harness, so the service outlives the containers that hold its address.
    AuthGrpcService service(factoryOf(client));
    SettingsHarness h({signedInAs(QStringLiteral("alice")), authGrpcServiceProvider.overrideWithValue(&service)});
    QTRY_VERIFY(h.find(QStringLiteral("settings_account_logout")));
    h.find<SettingsTile>(QStringLiteral("settings_account_logout"))->tap();
    QTRY_VERIFY(SettingsHarness::dialogButton(MCPDebugKeys::settingsLogoutConfirm()));
    SettingsHarness::openDialog()->findChild<QCheckBox *>(MCPDebugKeys::settingsLogoutRemoveCerts())->setChecked(true);
    SettingsHarness::dialogButton(MCPDebugKeys::settingsLogoutConfirm())->click();
    // The page may be deleted only once the call has reached the client; before that there would
    // be no logout in flight to test.
    QTRY_COMPARE(client->count(QStringLiteral("logout")), 1);
    // The ticked box has to arrive as true, not as an unset value.
    QCOMPARE(client->removeCerts, std::optional<bool>(true));
    // Deletes the page alone. The harness, its scope and the feedback listener live on, so a
    // message raised now would still be recorded.
    delete h.page.data();
    client->logoutReplies.complete(0, false);
    // Gives the resumed logout a chance to run. Without these turns of the event loop the checks
    // below would pass simply because nothing had happened yet.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!h.last(AppFeedbackSeverity::error));
    QVERIFY(!h.last(AppFeedbackSeverity::success));
}

// No sign-in override is given, so the page shows what the default status leads to: Guest, no
// verified mark, and a login tile in place of the account entries.
void TestSettingsPage::loggedOutEntryOpensTheLoginDialog()
{
    SettingsHarness h;
    QTRY_VERIFY(h.find(QStringLiteral("settings_account_login")));
    QCOMPARE(h.page->displayName(), QStringLiteral("Guest"));
    QCOMPARE(h.find<SettingsTile>(MCPDebugKeys::settingsAccountHeader())->subtitle(),
             h.t(QStringLiteral("auth.not_logged_in")));
    QVERIFY(!h.find(MCPDebugKeys::settingsAccountVerified()));
    QCOMPARE(tileKeys(h.find(MCPDebugKeys::settingsAccountEntries())),
             (QStringList{MCPDebugKeys::settingsAccountHeader(), QStringLiteral("settings_account_login")}));
    h.find<SettingsTile>(QStringLiteral("settings_account_login"))->tap();
    QTRY_VERIFY(SettingsHarness::openDialog());
    // The dialog is told apart by its object name, since openDialog() accepts any visible dialog.
    QCOMPARE(SettingsHarness::openDialog()->objectName(), MCPDebugKeys::authLoginDialog());
}

APP_TEST(TestSettingsPage)
#include "test_settings_page.moc"
