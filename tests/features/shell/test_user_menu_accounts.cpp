/*
 * Drives the account part of the user menu against fake auth and profile services and checks what
 * the user sees: entries, feedback texts, labels and trust icons. Each test builds a MenuHarness,
 * which signs in through provider overrides, waits for the button to notice and records feedback
 * and navigation. A test then picks an entry with select() and polls for the recorded result,
 * since replies arrive through the event loop. Answers stored in the auth client have to be set
 * before the entry is selected, while calls to the gateway stay open until the test completes
 * them. Expected texts are Chinese because the harness loads those tables.
 */
#include "core/debug/keys/shell.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/shell/ui/widgets/user_menu_account_dialogs.h"
#include "features/shell/ui/widgets/user_menu_button.h"
#include "features/shell/ui/widgets/user_menu_rows.h"

#include "features/auth/account_test_doubles.h"
#include "support/app_test.h"

#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace tc = tessaramundelion::common;

namespace {

// The profile id and generation must equal those in kScope; otherwise the space state a test
// listens to would belong to another profile than the signed-in one.
AuthStatus signedInStatus()
{
    AuthStatus status;
    status.loggedIn = true;
    status.displayName = QStringLiteral("Ann");
    status.email = QStringLiteral("ann@example.org");
    status.activeProfileId = QStringLiteral("p1");
    status.profileRuntimeState = ProfileRuntimeState::ready;
    status.profileGeneration = 3;
    return status;
}

// Key for profileSpaceProvider and for each snapshot the tests hand back through the gateway.
const ProfileIdentityScope kScope(QStringLiteral("p1"), 3);

// A signed-in user menu over the fake client and gateway, with the shipped
// Chinese tables, recording every feedback event.
struct MenuHarness
{
    // The auth and profile fakes sit in root and the language in scope, a container made with root
    // as its parent; the button gets scope. The workspace list holds the single space s1, whose
    // name turns up in the switch messages.
    MenuHarness()
        : root({authGrpcServiceProvider.overrideWithValue(&service),
                authStatusProvider.overrideWith([](Ref &) -> QCoro::Task<AuthStatus> { co_return signedInStatus(); }),
                profileIdentityGatewayProvider.overrideWithValue(&gateway),
                workspaceListProvider.overrideWithValue(
                    QList<WorkspaceItem>{{QStringLiteral("s1"), QStringLiteral("研发空间"), false, false}})})
        , scope({bootstrapLanguageProvider.overrideWithValue(tc::LANGUAGE_ZH_CN),
                 bootstrapI18nProvider.overrideWithValue(
                     std::optional<I18nService>(I18nService::load(tc::LANGUAGE_ZH_CN)))},
                &root)
    {
        // The provider's value is optional, so an empty one is skipped and only real events are
        // stored, in order of arrival.
        feedbackWatch = scope.listen(appFeedbackProvider, [this](const std::optional<AppFeedbackEvent> *,
                                                                 const std::optional<AppFeedbackEvent> &event) {
            if (event)
                feedback.push_back(*event);
        });
        window.resize(1280, 850);
        button = new UserMenuButton(scope, &window);
        // With the button as context object the connection ends together with the button.
        QObject::connect(button, &UserMenuButton::navigationRequested, button,
                         [this](const QString &location) { locations << location; });
        window.show();
        // The status comes from a coroutine, so the button may still show the signed-out model
        // right after construction. Tests select account entries at once and depend on this wait.
        QTRY_VERIFY(button->model().signedIn);
    }

    // Searches from the newest event backwards. An empty result means that no event of this
    // severity has come so far, which makes the call usable as a polled condition.
    std::optional<AppFeedbackEvent> lastOf(AppFeedbackSeverity severity) const
    {
        for (auto it = feedback.rbegin(); it != feedback.rend(); ++it) {
            if (it->severity == severity)
                return *it;
        }
        return std::nullopt;
    }

    // Declaration order matters: service is built from client, the containers hold pointers to
    // service and gateway, and scope points to root. Destruction runs in reverse, so the window
    // goes first with its button, then the subscription before the vector it appends to, then
    // scope and root, and the fakes last.
    std::shared_ptr<FakeAuthClient> client = std::make_shared<FakeAuthClient>();
    AuthGrpcService service{factoryOf(client)};
    FakeProfileIdentityGateway gateway;
    ProviderContainer root;
    ProviderContainer scope;
    std::vector<AppFeedbackEvent> feedback;
    Subscription feedbackWatch;
    QWidget window;
    UserMenuButton *button = nullptr;
    QStringList locations;
};

} // namespace

class TestUserMenuAccounts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void signedInMenuOffersTheAccountEntries();
    void refusedLogoutShowsTheRetryText();
    void logoutAnnouncesTheSignOut();
    void spaceSwitchOutcomes_data();
    void spaceSwitchOutcomes();
    void currentProfileCannotBeDeleted();
    void profileLabels_data();
    void profileLabels();
    void trustIconsFollowTheKind_data();
    void trustIconsFollowTheKind();
};

// Runs after each test or data row, when the harness on the test's stack is already gone together
// with the dialogs its window owned. Deleting the top-level dialogs that are left keeps a later
// test from finding them.
void TestUserMenuAccounts::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(widget))
            delete widget;
    }
}

void TestUserMenuAccounts::signedInMenuOffersTheAccountEntries()
{
    MenuHarness h;
    h.button->openMenu();
    QMenu *menu = h.button->menu();
    QVERIFY(menu);
    QStringList entries;
    // Separators are left out, but the rest is compared in order, so an added, dropped or moved
    // entry fails the test.
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->objectName();
    }
    QCOMPARE(entries, (QStringList{"user_menu_header", "user_menu_workspaces_heading", "user_menu_item_workspace:s1",
                                   "user_menu_item_edit", MCPDebugKeys::text::userMenuItemSyncCerts,
                                   "user_menu_item_switch_profile", "user_menu_item_manage_profiles",
                                   MCPDebugKeys::text::userMenuItemSettings, "user_menu_item_unbind_device",
                                   "user_menu_item_logout"}));
    // The space row carries its trust badge; the subtitles are shown.
    QVERIFY(menu->findChild<QWidget *>(MCPDebugKeys::userMenuTrustBadge()));
    auto *subtitle = menu->findChild<QLabel *>(MCPDebugKeys::userMenuItemSwitchProfileRowSubtitle());
    QVERIFY(subtitle);
    QCOMPARE(subtitle->text(), QStringLiteral("退出当前账号并重新验证目标账号"));
    QVERIFY(menu->findChild<QAction *>(MCPDebugKeys::userMenuItemSyncCerts())->isEnabled());
    menu->close();
    // The id passed to select() is the object name without its user_menu_item_ prefix, and the
    // entry acts although the menu is closed.
    h.button->select(QStringLiteral("edit"));
    QCOMPARE(h.locations, QStringList{QStringLiteral("/settings/profile")});
}

void TestUserMenuAccounts::refusedLogoutShowsTheRetryText()
{
    MenuHarness h;
    // A plain false stands for a refusal; no exception is involved in this path.
    h.client->logoutResult = false;
    h.button->select(QStringLiteral("logout"));
    QTRY_VERIFY(h.lastOf(AppFeedbackSeverity::error));
    QCOMPARE(h.lastOf(AppFeedbackSeverity::error)->message, QStringLiteral("退出失败，请重试"));
    QCOMPARE(h.client->logoutMode, std::optional<LogoutMode>(LogoutMode::signOut));
    // Looked at only after the error has arrived, so a success notice sent before it would be
    // caught as well.
    QVERIFY(!h.lastOf(AppFeedbackSeverity::success));
}

// Relies on the fake client's default logout result, which therefore has to mean success.
void TestUserMenuAccounts::logoutAnnouncesTheSignOut()
{
    MenuHarness h;
    h.button->select(QStringLiteral("logout"));
    QTRY_VERIFY(h.lastOf(AppFeedbackSeverity::success));
    QCOMPARE(h.lastOf(AppFeedbackSeverity::success)->message, QStringLiteral("已退出登录"));
}

void TestUserMenuAccounts::spaceSwitchOutcomes_data()
{
    QTest::addColumn<int>("outcome"); // 0 success, 1 space unavailable, 2 other failure
    QTest::addColumn<QString>("expected");
    QTest::newRow("switched") << 0 << "已切换到 研发空间";
    QTest::newRow("space unavailable") << 1 << "无法切换到 研发空间：该空间不可用";
    // Only the beginning of the text is given here, because the rest depends on the failure; the
    // test matches this row by prefix.
    QTest::newRow("transport failure") << 2 << "切换失败：";
}

void TestUserMenuAccounts::spaceSwitchOutcomes()
{
    QFETCH(int, outcome);
    QFETCH(QString, expected);
    MenuHarness h;
    // The callback is empty because only the subscription counts: it keeps a listener on the space
    // state for the whole test.
    auto keep =
        h.root.listen(profileSpaceProvider(kScope), [](const ProfileSpaceState *, const ProfileSpaceState &) {});
    QTRY_COMPARE(h.gateway.gets.count(), 1);
    // The first load is answered with another active space, so that selecting s1 afterwards is a
    // real change and has to reach the gateway.
    h.gateway.gets.complete(0, ActiveSpaceSnapshot(kScope, QStringLiteral("public"), 2));
    h.button->select(QStringLiteral("workspace:s1"));
    // The request must be pending before it can be completed or failed by its index, 0 being the
    // first one.
    QTRY_COMPARE(h.gateway.sets.count(), 1);
    QCOMPARE(h.gateway.spaceIds, QStringList{QStringLiteral("s1")});
    if (outcome == 0)
        h.gateway.sets.complete(0, ActiveSpaceSnapshot(kScope, QStringLiteral("s1"), 3));
    else if (outcome == 1)
        h.gateway.sets.fail(0, std::make_exception_ptr(IdentityFailure(IdentityFailureReason::spaceUnavailable)));
    else
        h.gateway.sets.fail(0, std::make_exception_ptr(StateError(QStringLiteral("socket closed"))));
    const AppFeedbackSeverity severity = outcome == 0 ? AppFeedbackSeverity::success : AppFeedbackSeverity::error;
    QTRY_VERIFY(h.lastOf(severity));
    const QString message = h.lastOf(severity)->message;
    // For outcome 2 the message must start with the prefix and carry the error code somewhere
    // after it; the two other outcomes need the exact text.
    QVERIFY2(outcome == 2 ? message.startsWith(expected) && message.contains(QStringLiteral("QX-2000"))
                          : message == expected,
             qPrintable(message));
}

void TestUserMenuAccounts::currentProfileCannotBeDeleted()
{
    MenuHarness h;
    // The last field marks the current profile. The second profile has no display name, so its
    // tooltip below has to fall back on the mail address.
    h.client->profiles.profiles = {
        {QStringLiteral("p1"), QStringLiteral("ann@example.org"), QStringLiteral("Ann"), true},
        {QStringLiteral("p2"), QStringLiteral("bob@example.org"), QString(), false}};
    h.button->select(QStringLiteral("manage_profiles"));
    QDialog *manager = nullptr;
    // The assignment sits inside the polled condition, so the lookup is repeated until the dialog
    // exists and the pointer is then ready for use.
    QTRY_VERIFY((manager = h.window.findChild<QDialog *>(MCPDebugKeys::userMenuProfileManager())));
    auto *current = manager->findChild<QToolButton *>(MCPDebugKeys::userMenuDeleteProfile(QStringLiteral("p1")));
    auto *other = manager->findChild<QToolButton *>(MCPDebugKeys::userMenuDeleteProfile(QStringLiteral("p2")));
    QVERIFY(current && other);
    QVERIFY(!current->isEnabled());
    QVERIFY(other->isEnabled());
    QCOMPARE(other->toolTip(), QStringLiteral("删除 bob@example.org 的本机数据"));
    QVERIFY(manager->findChild<QWidget *>(MCPDebugKeys::userMenuProfile(QStringLiteral("p1"))));

    // Deleting asks for the typed name first.
    h.client->deleteProfileResult = SimpleResult{true, QStringLiteral("已删除")};
    QTest::mouseClick(other, Qt::LeftButton);
    QLineEdit *name = nullptr;
    QTRY_VERIFY(
        (name = h.window.findChild<QLineEdit *>(MCPDebugKeys::userMenuDeleteProfileNameInput(QStringLiteral("p2")))));
    // The name field is open at this point, and no deletion may have been sent by the click alone.
    QCOMPARE(h.client->count(QStringLiteral("deleteLocalProfile")), 0);
}

void TestUserMenuAccounts::profileLabels_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("secondary");
    // clang-format off
    QTest::newRow("current") << " Ann " << "ann@example.org" << true << "Ann" << "当前账号";
    // Blanks around either value are trimmed before it is shown. The second label holds the mail
    // address only when the name already fills the first.
    QTest::newRow("named with mail") << "Bob" << " bob@example.org " << false << "Bob" << "邮箱：bob@example.org";
    QTest::newRow("mail only") << "" << "bob@example.org" << false << "bob@example.org" << "本机账号数据";
    // Values made of blanks count as empty, so both labels use their general texts.
    QTest::newRow("nothing") << " " << " " << false << "此账号" << "本机账号数据";
    // clang-format on
}

void TestUserMenuAccounts::profileLabels()
{
    QFETCH(QString, displayName);
    QFETCH(QString, email);
    QFETCH(bool, current);
    QFETCH(QString, name);
    QFETCH(QString, secondary);
    MenuHarness h;
    // The id p9 appears in none of the expected labels, not even when name and mail are both
    // blank.
    const LocalProfileSummary profile{QStringLiteral("p9"), email, displayName, current};
    QCOMPARE(UserMenuAccountDialogs::profileDisplayName(h.scope, profile), name);
    QCOMPARE(UserMenuAccountDialogs::profileSecondaryLabel(h.scope, profile), secondary);
}

void TestUserMenuAccounts::trustIconsFollowTheKind_data()
{
    // The enum travels through the table as an int and is cast back in the test, so it needs no
    // meta-type declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("tooltip");
    // clang-format off
    QTest::newRow("installed") << int(OsTrustStatusKind::installed) << "" << "verified_user" << "系统证书：已安装到系统";
    QTest::newRow("failed with detail") << int(OsTrustStatusKind::failed) << "钥匙串拒绝" << "gpp_bad" << "系统证书：钥匙串拒绝";
    // A detail of blanks counts as none: the tooltip shows the general failure text instead of an
    // empty remainder.
    QTest::newRow("failed without detail") << int(OsTrustStatusKind::failed) << " " << "gpp_bad" << "系统证书：安装到系统失败";
    QTest::newRow("stale") << int(OsTrustStatusKind::staleFingerprint) << "" << "gpp_maybe"
                           << "系统证书：证书指纹已过期，请重新安装";
    // clang-format on
}

void TestUserMenuAccounts::trustIconsFollowTheKind()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, icon);
    QFETCH(QString, tooltip);
    MenuHarness h;
    const ThemeData theme = ThemeData();
    OsTrustStatusMap map;
    // The map is keyed by space id; s1 is present and s2, used further down, is not.
    map.insert(QStringLiteral("s1"), OsTrustStatusInfo{true, QStringLiteral("s1"), OsTrustStatusKind(kind), message});
    const TrustIconModel model =
        trustIconFor(h.scope, AsyncValue<OsTrustStatusMap>::data(map), QStringLiteral("s1"), theme);
    QCOMPARE(model.icon, icon);
    QCOMPARE(model.tooltip, tooltip);
    // No entry for the space: still being checked.
    const TrustIconModel missing =
        trustIconFor(h.scope, AsyncValue<OsTrustStatusMap>::data(map), QStringLiteral("s2"), theme);
    QCOMPARE(missing.tooltip, QStringLiteral("系统证书：正在检查系统信任状态"));
    // A map that is still loading sets the loading flag of the model, whichever space is asked
    // for.
    QVERIFY(trustIconFor(h.scope, AsyncValue<OsTrustStatusMap>::loading(), QStringLiteral("s1"), theme).loading);
}

// The test class has Q_OBJECT inside a .cpp file, so the .moc include below must stay to supply
// its meta-object code.
APP_TEST(TestUserMenuAccounts)

#include "test_user_menu_accounts.moc"
