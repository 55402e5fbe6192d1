/*
 * Tests space management in three layers over one fake client: the service's handling of replies
 * and errors, the page with its cards, quotas and prompts, and the members dialog. SpaceHarness
 * places the service and a signed-in status in a provider container; a test builds a widget on it,
 * waits until the overview or member list has loaded, acts through menus and buttons, and then
 * reads the client's log and the last feedback event. Widgets are found by debug keys, so those
 * names tie tests and interface together. Dialogs still visible after a page or dialog test are
 * closed in cleanup().
 */
#include "core/debug/keys/space_management.h"
#include "features/space_management/space_management_doubles.h"

#include "base/errors.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/space_management/presentation/providers/space_management_providers.h"
#include "features/space_management/ui/pages/space_management_page.h"
#include "features/space_management/ui/widgets/space_management_error_view.h"
#include "features/space_management/ui/widgets/space_members_dialog.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// One pass may post further events, such as a coroutine step or a layout update, so several passes
// are made. The fixed number keeps the loop from running on when events keep coming, but it does
// not wait for timers.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// The service is built from client and the container holds a pointer to the service, so the
// declaration order also gives the right order of destruction: container first, client last.
struct SpaceHarness
{
    std::shared_ptr<FakeSpaceManagementClient> client = std::make_shared<FakeSpaceManagementClient>();
    SpaceManagementGrpcService service{client};
    std::unique_ptr<ProviderContainer> container;

    explicit SpaceHarness(const QString &language = QStringLiteral("zh_CN"))
    {
        AuthStatus status;
        status.loggedIn = true;
        // Same id as the current machine in sampleOverview(); it is also what the overview request
        // carries, which the log shows as "getOverview:node-1".
        status.nodeId = QStringLiteral("node-1");
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(spaceManagementServiceProvider.overrideWithValue(&service));
        overrides.push_back(authStatusProvider.overrideWithValue(status));
        container = std::make_unique<ProviderContainer>(overrides);
    }
    // Holds the latest event only, and is empty until the first one, so a test reads it after
    // something has been reported.
    std::optional<AppFeedbackEvent> last() { return container->read(appFeedbackProvider); }
};

// Returns the first visible dialog, with an empty name matching any of them. Callers that leave
// the name out depend on no other such dialog being open.
ResponsiveDialog *openDialog(const QString &name = {})
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ResponsiveDialog *>(top);
        if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
            return dialog;
    }
    return nullptr;
}

// Uses reject() rather than deletion, so each dialog goes through its own cancel path, and then
// lets the events this posts run out.
void closeDialogs()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->reject();
    }
    settle();
}

// A card without a menu button gives an empty list instead of a crash, so a comparison simply
// fails. The values are the data of the actions, which do not change with the language.
QStringList menuValues(QWidget *root, const QString &key)
{
    auto *button = root->findChild<QToolButton *>(key);
    if (!button)
        return {};
    QStringList values;
    for (QAction *action : button->menu()->actions())
        values << action->data().toString();
    return values;
}

// The button must exist, as it is used without a check; a value that is not offered gives null.
QAction *menuAction(QWidget *root, const QString &key, const QString &value)
{
    for (QAction *action : root->findChild<QToolButton *>(key)->menu()->actions()) {
        if (action->data().toString() == value)
            return action;
    }
    return nullptr;
}

// Finds a button by its visible label, for checks where the wording itself is what matters. Gives
// null when no label is equal.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestSpaceManagementService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Works on the service alone, without providers or widgets. Three sources of failure are told
    // apart: a reply that is not successful, a reply carrying an error, and an exception from the
    // client.
    void repliesAreChecked()
    {
        auto client = std::make_shared<FakeSpaceManagementClient>();
        SpaceManagementGrpcService service(client);
        waitForTask(service.getOverview(QStringLiteral("node-9")));
        QCOMPARE(client->calls.last(), QStringLiteral("getOverview:node-9"));

        // Not successful and no error: the failure for an absent error.
        client->operationReply.set_success(false);
        // The failure is caught by hand because its fields are compared. QFAIL leaves the test if
        // the call returns normally.
        try {
            waitForTask(service.deleteSpace(QStringLiteral("s")));
            QFAIL("no failure");
        } catch (const CommonPublicFailure &failure) {
            QCOMPARE(failure.fields(), commonPublicFailureFromError(nullptr).fields());
        }
        // An error fails even when the reply says success.
        client->operationReply.set_success(true);
        // The success flag is set just before, so the exception can only come from the error in
        // the reply.
        client->operationReply.mutable_error()->set_code(tessaramundelion::client::common::ERROR_CODE_FORBIDDEN);
        try {
            waitForTask(service.leaveSpace(QStringLiteral("s")));
            QFAIL("no failure");
        } catch (const CommonPublicFailure &failure) {
            QCOMPARE(failure.code(), tessaramundelion::client::common::ERROR_CODE_FORBIDDEN);
        }
        // Transport errors are turned into the public gRPC failure, whereas the StateError below
        // comes through with its own type.
        client->failure = std::make_exception_ptr(GrpcTransportError(14));
        QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure, waitForTask(service.listMembers(QStringLiteral("s"))));
        client->failure = std::make_exception_ptr(StateError(QStringLiteral("other")));
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(service.unbindNode(QStringLiteral("n"))));
        // This edition: the channel fails before any request.
        SpaceManagementGrpcService lite(std::make_shared<SpaceManagementClient>());
        // Both a read and a change are tried, since each has to end in the same kind of exception.
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(lite.getOverview(QStringLiteral("n"))));
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(lite.setMemberRemark("s", "u", "r")));
    }

    // A failed change must leave the loaded overview alone, and a successful one must load it
    // again exactly once.
    void overviewReloadsOnlyAfterSuccess()
    {
        SpaceHarness h;
        QList<bool> loading;
        // The subscription has to live to the end of the test; the loading flags it collects show
        // whether the provider passed through a reload.
        Subscription watch =
            h.container->listen(spaceOverviewProvider, [&loading](const AsyncValue<spacepb::GetOverviewResponse> *,
                                                                  const AsyncValue<spacepb::GetOverviewResponse> &v) {
                loading << v.isLoading();
            });
        QTRY_VERIFY(h.container->read(spaceOverviewProvider).hasValue());
        QCOMPARE(h.client->calls.first(), QStringLiteral("getOverview:node-1"));
        // Remembers how many loads the start took and clears the flags, so that what follows is
        // measured from here.
        const int overviews = h.client->overviews;
        loading.clear();
        h.client->failure = std::make_exception_ptr(GrpcTransportError(13));
        QVERIFY_THROWS_EXCEPTION(GrpcPublicFailure,
                                 waitForTask(h.container->notifier(spaceOverviewProvider).deleteSpace("s-owner")));
        QCOMPARE(h.client->overviews, overviews);
        // No state change at all was published, so the page would not flicker after a refused
        // deletion.
        QVERIFY(loading.isEmpty());
        // The fake keeps its failure until it is cleared, and the same deletion then succeeds.
        h.client->failure = nullptr;
        waitForTask(h.container->notifier(spaceOverviewProvider).deleteSpace("s-owner"));
        QCOMPARE(h.client->overviews, overviews + 1);
        // The single reload shows as one loading state followed by one with data.
        QCOMPARE(loading, (QList<bool>{true, false}));
        QVERIFY(h.container->read(spaceOverviewProvider).hasValue());
    }
};

class TestSpaceManagementPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test, so a dialog left visible by a failed check is not picked up by
    // openDialog() in the next one.
    void cleanup() { closeDialogs(); }

    // Compares what the cards offer for each role in sampleOverview(), then asks
    // spaceActionValues() directly about two roles the sample does not have on such spaces.
    void cardsOfferByRole()
    {
        SpaceHarness h;
        SpaceManagementPage page(*h.container);
        page.resize(1100, 900);
        // The overview loads asynchronously. Once one card exists the others can be looked up
        // without waiting, as they come from the same reply.
        QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::spaceCard("s-owner")));
        // Public: a globe and no menu for a member.
        auto *publicCard = page.findChild<QWidget *>(MCPDebugKeys::spaceCard("public"));
        QCOMPARE(publicCard->findChild<QLabel *>(MCPDebugKeys::spaceManagementAvatar())->property("icon").toString(),
                 QStringLiteral("public"));
        QVERIFY(!page.findChild<QToolButton *>(MCPDebugKeys::spaceActions("public")));
        // An owner can delete but not leave, an admin can leave but not delete, and a plain member
        // can only leave.
        QCOMPARE(menuValues(&page, MCPDebugKeys::spaceActions("s-owner")), (QStringList{"invite", "rename", "delete"}));
        QCOMPARE(menuValues(&page, MCPDebugKeys::spaceActions("s-admin")), (QStringList{"invite", "rename", "leave"}));
        QCOMPARE(menuValues(&page, MCPDebugKeys::spaceActions("s-member")), (QStringList{"leave"}));
        QCOMPARE(page.findChild<QWidget *>(MCPDebugKeys::spaceCard("s-owner"))
                     ->findChild<QLabel *>(MCPDebugKeys::spaceManagementAvatar())
                     ->property("icon")
                     .toString(),
                 QStringLiteral("lock"));
        // A manager of the public space still invites, nothing more.
        QCOMPARE(spaceActionValues(spaceSummary("public", "p", spacepb::SPACE_ROLE_OWNER)), QStringList{"invite"});
        // A viewer gets the same single action as a member.
        QCOMPARE(spaceActionValues(spaceSummary("s", "p", spacepb::SPACE_ROLE_VIEWER)), QStringList{"leave"});
        // Member counts.
        const auto subtitle = [&](const char *id) {
            // The lookup goes through the card first, because the subtitle label has the same key
            // on the different cards.
            return page.findChild<QWidget *>(MCPDebugKeys::spaceCard(id))
                ->findChild<QLabel *>(MCPDebugKeys::spaceManagementSpaceSubtitle())
                ->text();
        };
        // A limit of 0 reads as unlimited: 8 members give "8 / 不限", whereas a limit of 20 is
        // printed as a number.
        QCOMPARE(subtitle("s-admin"), QStringLiteral("管理员 · 人数 8 / 不限"));
        QCOMPARE(subtitle("s-owner"), QStringLiteral("所有者 · 人数 5 / 20"));
        // Machines: the current one cannot be unbound; a nameless one shows its id.
        auto *current = page.findChild<QWidget *>(MCPDebugKeys::loginMachineCard("node-1"));
        // A test for absence: the current machine has no unbind button at all, not a disabled one.
        QVERIFY(!current->findChild<QToolButton *>(MCPDebugKeys::spaceManagementMachineUnbind()));
        QVERIFY(current->findChild<QLabel *>(MCPDebugKeys::spaceManagementMachineSubtitle())
                    ->text()
                    .startsWith(QStringLiteral("当前机器")));
        auto *other = page.findChild<QWidget *>(MCPDebugKeys::loginMachineCard("node-2"));
        QVERIFY(other->findChild<QToolButton *>(MCPDebugKeys::spaceManagementMachineUnbind()));
        QCOMPARE(other->findChild<QLabel *>(MCPDebugKeys::spaceManagementMachineTitle())->text(),
                 QStringLiteral("node-2"));
    }

    // The bar counts in thousandths of the limit. 1 of 4 gives 250; 5 of 4 would give 1250 and is
    // capped at 1000; a limit of 0 gives 0 instead of a division by zero. The text keeps the true
    // numbers in each case.
    void quotaBars_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 / 0") << 0 << 0 << 0 << "0 / 0";
        QTest::newRow("5 / 4") << 5 << 4 << 1000 << "5 / 4";
        QTest::newRow("1 / 4") << 1 << 4 << 250 << "1 / 4";
    }
    void quotaBars()
    {
        QFETCH(int, used);
        QFETCH(int, limit);
        QFETCH(int, value);
        QFETCH(QString, text);
        SpaceHarness h;
        // The quota is changed before the page exists, because the page loads the overview when it
        // is built and would otherwise show the sample's 2 of 3.
        h.client->overview.mutable_quota()->set_private_space_used(used);
        h.client->overview.mutable_quota()->set_private_space_limit(limit);
        SpaceManagementPage page(*h.container);
        QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::spaceManagementQuotaSpaces()));
        auto *card = page.findChild<QWidget *>(MCPDebugKeys::spaceManagementQuotaSpaces());
        // The bar and the label are searched inside the card for spaces, as the page has a second
        // quota for machines.
        QCOMPARE(card->findChild<QProgressBar *>(MCPDebugKeys::spaceManagementQuotaBar())->value(), value);
        QCOMPARE(card->findChild<QLabel *>(MCPDebugKeys::spaceManagementQuotaUsage())->text(), text);
        // No private space left: create is off and says why.
        auto *create = page.findChild<QPushButton *>(MCPDebugKeys::spaceManagementCreate());
        // Creating is allowed only while used is below the limit, so 0 of 0 disables it just as 5
        // of 4 does. The tooltip names the quota only in the disabled case.
        QCOMPARE(create->isEnabled(), used < limit);
        QCOMPARE(create->toolTip().contains(text), !(used < limit));
    }

    // Three invites in a row on the same page: with a token only, with a token and a link, and
    // with a failing call.
    void inviteCopiesLinkOrToken()
    {
        // Declared first so that its clipboard exists before the page and outlives it.
        FakePlatform platform;
        SpaceHarness h;
        SpaceManagementPage page(*h.container);
        QTRY_VERIFY(page.findChild<QToolButton *>(MCPDebugKeys::spaceActions("s-owner")));
        h.client->invite.set_success(true);
        h.client->invite.set_invite_token("TOKEN-1");
        menuAction(&page, MCPDebugKeys::spaceActions("s-owner"), "invite")->trigger();
        // Copying happens after the reply has come in, hence the polling; the notice can be read
        // directly afterwards.
        QTRY_COMPARE(platform.clipboard->currentText, QStringLiteral("TOKEN-1"));
        QCOMPARE(h.last()->message, QStringLiteral("邀请已复制到剪贴板"));
        // The token from before is still set, so this also shows that the link is preferred when
        // the reply has both.
        h.client->invite.set_share_link("https://invite.example/1");
        menuAction(&page, MCPDebugKeys::spaceActions("s-owner"), "invite")->trigger();
        QTRY_COMPARE(platform.clipboard->currentText, QStringLiteral("https://invite.example/1"));
        const int overviews = h.client->overviews;
        h.client->failure = std::make_exception_ptr(StateError(QStringLiteral("x")));
        menuAction(&page, MCPDebugKeys::spaceActions("s-owner"), "invite")->trigger();
        QTRY_COMPARE(h.last()->severity, AppFeedbackSeverity::error);
        // An invite that fails must not cause the overview to be loaded again.
        QCOMPARE(h.client->overviews, overviews);
    }

    // The confirm button stays disabled until the typed text equals the space's name, and only
    // then does the deletion reach the client.
    void deleteNeedsTheExactName()
    {
        SpaceHarness h;
        SpaceManagementPage page(*h.container);
        QTRY_VERIFY(page.findChild<QToolButton *>(MCPDebugKeys::spaceActions("s-owner")));
        QAction *remove = menuAction(&page, MCPDebugKeys::spaceActions("s-owner"), "delete");
        QCOMPARE(remove->objectName(), MCPDebugKeys::spaceDeleteAction("s-owner"));
        remove->trigger();
        // The dialog is open as soon as the action returns, so no waiting is needed here.
        ResponsiveDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>(MCPDebugKeys::spaceDeleteNameInput("s-owner"));
        auto *confirm = dialog->findChild<QPushButton *>(MCPDebugKeys::spaceDeleteConfirm("s-owner"));
        QVERIFY(dialog->findChild<QPushButton *>(MCPDebugKeys::spaceDeleteCancel("s-owner")));
        QVERIFY(!confirm->isEnabled());
        // The trailing blank is deliberate: the input is compared as typed, without trimming.
        field->setText(QStringLiteral("产品研发部 "));
        QVERIFY(!confirm->isEnabled());
        field->setText(QStringLiteral("产品研发部"));
        QVERIFY(confirm->isEnabled());
        confirm->click();
        QTRY_VERIFY(h.client->calls.contains(QStringLiteral("deleteSpace:s-owner")));
        QTRY_COMPARE(h.last()->message, QStringLiteral("操作成功"));
    }

    // The confirm button carries the name of the action, so leaving a space must not show the
    // label for deleting. The first half confirms and the second half cancels.
    void leaveAndUnbindConfirmWithTheirAction()
    {
        SpaceHarness h;
        SpaceManagementPage page(*h.container);
        QTRY_VERIFY(page.findChild<QToolButton *>(MCPDebugKeys::spaceActions("s-member")));
        menuAction(&page, MCPDebugKeys::spaceActions("s-member"), "leave")->trigger();
        ResponsiveDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(buttonWithText(dialog, QStringLiteral("退出空间")));
        QVERIFY(!buttonWithText(dialog, QStringLiteral("删除")));
        buttonWithText(dialog, QStringLiteral("退出空间"))->click();
        QTRY_VERIFY(h.client->calls.contains(QStringLiteral("leaveSpace:s-member")));
        // Lets the end of the first action and its reload run before the machine card is looked
        // up, since a reload may replace the cards.
        settle();
        // Uses node-2 because the current machine offers no unbind button.
        page.findChild<QWidget *>(MCPDebugKeys::loginMachineCard("node-2"))
            ->findChild<QToolButton *>(MCPDebugKeys::spaceManagementMachineUnbind())
            ->click();
        dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(buttonWithText(dialog, QStringLiteral("解除绑定")));
        buttonWithText(dialog, QStringLiteral("取消"))->click();
        settle();
        // Checked after the events have run, so a call that was merely delayed would show up as
        // well.
        QVERIFY(!h.client->calls.contains(QStringLiteral("unbindNode:node-2")));
    }

    // Covers both ways to confirm, the button and the Return key, and the difference between a
    // result and a cancelled prompt.
    void promptTrimsAndRefusesBlanks()
    {
        SpaceHarness h;
        QWidget host;
        // Two layers are needed: the outer one is empty as long as the callback has not run, the
        // inner one is empty when the prompt was cancelled.
        std::optional<std::optional<QString>> result;
        ResponsiveDialog *dialog = promptSpaceText(h.container.get(), &host, "名称", "创建空间", {},
                                                   [&result](std::optional<QString> text) { result = text; });
        auto *field = dialog->findChild<QLineEdit *>(MCPDebugKeys::spaceManagementPromptField());
        QCOMPARE(field->maxLength(), 100);
        // Blanks alone are refused by the button and by Return: the callback does not run and the
        // dialog stays open for another try.
        field->setText(QStringLiteral("   "));
        dialog->findChild<QPushButton *>(MCPDebugKeys::spaceManagementPromptConfirm())->click();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!result);
        QVERIFY(dialog->isVisible());
        field->setText(QStringLiteral("  新空间  "));
        QTest::keyClick(field, Qt::Key_Return);
        // The outer blanks are removed before the text is handed over.
        QCOMPARE(result, std::optional<std::optional<QString>>(QStringLiteral("新空间")));
        // Cleared so that the next check cannot pass on the value left by the first prompt.
        result.reset();
        dialog = promptSpaceText(h.container.get(), &host, "名称", "重命名", "旧名",
                                 [&result](std::optional<QString> text) { result = text; });
        QCOMPARE(dialog->findChild<QLineEdit *>(MCPDebugKeys::spaceManagementPromptField())->text(),
                 QStringLiteral("旧名"));
        dialog->findChild<QPushButton *>(MCPDebugKeys::spaceManagementPromptCancel())->click();
        // The callback did run, but with an empty inner value; this is how a caller tells
        // cancelling from a text.
        QCOMPARE(result, std::optional<std::optional<QString>>(std::optional<QString>()));
    }

    // No service override is added here, so the page works with the provider's own default, and
    // the status is one that is not logged in. The page must end in the error view with a retry
    // button rather than keep loading.
    void liteEndsInTheErrorView()
    {
        std::vector<Override> overrides = Screens::languageOverrides(QStringLiteral("zh_CN"));
        AuthStatus status;
        overrides.push_back(authStatusProvider.overrideWithValue(status));
        ProviderContainer container(overrides);
        SpaceManagementPage page(container);
        QTRY_VERIFY(page.findChild<SpaceManagementErrorView *>());
        QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::spaceManagementRetry()));
    }
};

// Covers the member rows and their menus first, then the effect of changes on the list, the
// overview and the feedback.
class TestSpaceMembersDialog : public QObject
{
    Q_OBJECT

    static void fillMembers(FakeSpaceManagementClient &client)
    {
        // One member for each case of the labels: an owner without a remark, a member with one,
        // and a viewer with neither name nor account, for whom only the id is left.
        client.members = {spaceMember("u-owner", "owner@corp", "王总", spacepb::SPACE_ROLE_OWNER),
                          spaceMember("u-remark", "li@corp", "李雷", spacepb::SPACE_ROLE_MEMBER, "设计负责人"),
                          spaceMember("u-bare", "", "", spacepb::SPACE_ROLE_VIEWER)};
    }

private Q_SLOTS:
    void cleanup() { closeDialogs(); }

    // Builds the view directly, without the surrounding dialog. The last argument turns on the
    // management actions; the final check passes false and gets only the remark entry.
    void rowsAndMenus()
    {
        SpaceHarness h;
        fillMembers(*h.client);
        SpaceMembersDialog view(*h.container, spaceSummary("s-owner", "产品研发部", spacepb::SPACE_ROLE_OWNER), true);
        // Rows appear once the member list has loaded, and all of them come from the same reply.
        QTRY_VERIFY(view.findChild<QWidget *>(MCPDebugKeys::spaceMemberUOwner()));
        const auto row = [&](const char *name) { return view.findChild<QWidget *>(name); };
        // Reads the action data of one row's menu in order; the row has to exist, as nothing is
        // checked here.
        const auto values = [&](const char *name) {
            QStringList v;
            for (QAction *a : row(name)->findChild<QToolButton *>(MCPDebugKeys::spaceMemberMenu())->menu()->actions())
                v << a->data().toString();
            return v;
        };
        // Even with management turned on, the owner can be given a remark but neither a new role
        // nor removal.
        QCOMPARE(values(MCPDebugKeys::text::spaceMemberUOwner), QStringList{"remark"});
        // The hyphen of the id becomes an underscore in the row's key: u-remark is found as
        // space_member_u_remark.
        QCOMPARE(values("space_member_u_remark"),
                 (QStringList{"remark", "role_admin", "role_member", "role_viewer", "remove"}));
        // A remark takes the place of the name in the title, and the name then moves in front of
        // the role in the subtitle.
        QCOMPARE(row("space_member_u_remark")->findChild<QLabel *>(MCPDebugKeys::spaceMemberTitle())->text(),
                 QStringLiteral("设计负责人"));
        QCOMPARE(row("space_member_u_remark")->findChild<QLabel *>(MCPDebugKeys::spaceMemberSubtitle())->text(),
                 QStringLiteral("李雷 · 成员"));
        // Without a remark the name is already the title, so only the role is left for the second
        // line.
        QCOMPARE(row(MCPDebugKeys::text::spaceMemberUOwner)
                     ->findChild<QLabel *>(MCPDebugKeys::spaceMemberSubtitle())
                     ->text(),
                 QStringLiteral("所有者"));
        // With no name or account there is no initial to draw, so the avatar shows a question mark
        // and the title uses the id.
        QCOMPARE(row("space_member_u_bare")->findChild<QLabel *>(MCPDebugKeys::spaceMemberAvatar())->text(),
                 QStringLiteral("?"));
        QCOMPARE(row("space_member_u_bare")->findChild<QLabel *>(MCPDebugKeys::spaceMemberTitle())->text(),
                 QStringLiteral("u-bare"));
        QCOMPARE(spaceMemberMenuValues(h.client->members.at(1), false), QStringList{"remark"});
    }

    // Each successful change has to reload the member list and invalidate the overview, because
    // both show data about members.
    void changesReloadAndInvalidate()
    {
        SpaceHarness h;
        fillMembers(*h.client);
        QTRY_VERIFY(h.container->read(spaceOverviewProvider).hasValue());
        // The subscription keeps the overview in use during the test, so that an invalidation
        // leads to a new request that can be counted.
        Subscription keep =
            h.container->listen(spaceOverviewProvider, [](const AsyncValue<spacepb::GetOverviewResponse> *,
                                                          const AsyncValue<spacepb::GetOverviewResponse> &) {});
        QWidget host;
        ResponsiveDialog *dialog = SpaceMembersDialog::show(
            *h.container, &host, spaceSummary("s-owner", "产品研发部", spacepb::SPACE_ROLE_OWNER), true);
        // The dialog returned by show() is only the frame; the view inside it holds the members
        // and performs the actions.
        auto *view = dialog->findChild<SpaceMembersDialog *>();
        QTRY_COMPARE(view->members().size(), 3);
        // Counts taken after the first loads, so the checks below measure only what the remark
        // causes.
        const int lists = int(h.client->calls.count(QStringLiteral("listMembers:s-owner")));
        const int overviews = h.client->overviews;
        // An empty remark is sent as it is.
        view->memberAction(h.client->members.at(1), QStringLiteral("remark"));
        // Looked up by name because the members dialog is visible at the same time and could be
        // returned instead.
        ResponsiveDialog *remark = openDialog(QStringLiteral("space_member_remark_dialog"));
        QVERIFY(remark);
        // The field starts with the stored remark, which makes clearing it the way to remove a
        // remark.
        QCOMPARE(remark->findChild<QLineEdit *>()->text(), QStringLiteral("设计负责人"));
        remark->findChild<QLineEdit *>()->clear();
        remark->findChild<QPushButton *>(MCPDebugKeys::spaceMemberRemarkConfirm())->click();
        // One entry with an empty text proves that the request was sent; the call would leave the
        // list empty if blanks were refused here as in the space prompt.
        QTRY_COMPARE(h.client->remarks, QStringList{QString()});
        QTRY_COMPARE(int(h.client->calls.count(QStringLiteral("listMembers:s-owner"))), lists + 1);
        QTRY_COMPARE(h.client->overviews, overviews + 1);
        QCOMPARE(h.last()->message, QStringLiteral("操作成功"));
        view->memberAction(h.client->members.at(2), QStringLiteral("role_admin"));
        // The member is a viewer in the stored list, which the fake does not alter, so only the
        // role sent is compared.
        QTRY_COMPARE(h.client->roles, QList<spacepb::SpaceRole>{spacepb::SPACE_ROLE_ADMIN});

        // One that ends after the dialog closed leaves no notice.
        h.client->holdRoles = true;
        // The event id stands for "the last notice so far"; an equal id at the end means that
        // nothing was added.
        const int events = h.last()->id;
        view->memberAction(h.client->members.at(2), QStringLiteral("role_viewer"));
        // The order is the point of this part: the call is started, the dialog is closed, and only
        // then is the reply released.
        dialog->reject();
        // Index 0 is right although a role was changed before, since that call was not held and
        // never entered the pending list.
        h.client->roleReplies.complete(0, true);
        settle();
        QCOMPARE(h.last()->id, events);
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // The look applies to the whole application, so it is set before any widget is built and
        // put back at the end for the dark rows.
        Screens::applyLook(dark);
        // Gives each row its own file names, for example "zh_CN_dark" against "zh_CN", so that no
        // picture overwrites another.
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        SpaceHarness h(language);
        fillMembers(*h.client);
        {
            // The block ends the page's life before the next part builds its own page on another
            // container.
            SpaceManagementPage page(*h.container);
            page.resize(1100, 1000);
            page.show();
            QTRY_VERIFY(page.findChild<QWidget *>(MCPDebugKeys::spaceCard("s-owner")));
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("space_management_%1.png").arg(suffix)));
            page.resize(520, 1200);
            settle();
            // The width has dropped from 1100 to 520, so the page is rendered again for the narrow
            // size and the events are run before the picture is taken.
            page.renderNow();
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("space_management_narrow_%1.png").arg(suffix)));
            ResponsiveDialog *dialog = SpaceMembersDialog::show(
                *h.container, &page, spaceSummary("s-owner", "产品研发部", spacepb::SPACE_ROLE_OWNER), true);
            // Without this wait the picture could show the dialog before its members have loaded.
            QTRY_VERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::spaceMemberUOwner()));
            settle();
            QVERIFY(Screens::shoot(dialog, QStringLiteral("space_members_dialog_%1.png").arg(suffix)));
            dialog->reject();
            settle();
        }
        {
            std::vector<Override> overrides = Screens::languageOverrides(language);
            // Default status and no service override, the same setup as in
            // liteEndsInTheErrorView(), so the picture shows the error view.
            overrides.push_back(authStatusProvider.overrideWithValue(AuthStatus{}));
            ProviderContainer lite(overrides);
            SpaceManagementPage page(lite);
            page.resize(900, 600);
            page.show();
            QTRY_VERIFY(page.findChild<SpaceManagementErrorView *>());
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("space_management_lite_%1.png").arg(suffix)));
        }
        // Returns to the light look so that tests running later do not inherit the dark one.
        if (dark)
            Screens::applyLook(false);
    }
};

// Each class is registered on its own; the .moc include at the end serves all three, as their
// Q_OBJECT macros are in this .cpp file.
APP_TEST(TestSpaceManagementService)
APP_TEST(TestSpaceManagementPage)
APP_TEST(TestSpaceMembersDialog)
#include "test_space_management.moc"
