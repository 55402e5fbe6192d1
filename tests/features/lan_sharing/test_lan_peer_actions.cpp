/*
 * Tests what a user can do with one peer on the LAN peers page: open its menu, read its details,
 * rename it, edit its access rule, browse it and find it by search. ActionsHarness puts a real
 * page in a navigator window, over a provider container whose services run on test doubles. A test
 * calls the page or clicks its widgets, lets pending work settle, then checks the widgets and what
 * the doubles recorded. A rising count of config loads is the sign that a step refreshed the page.
 * Widgets are found by debug key.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/navigation/navigator.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"
#include "features/lan_sharing/presentation/providers/peer_search_provider.h"
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_dialog.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_dialogs.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/pages/peers/lan_peers_page.h"
#include "features/lan_sharing/ui/pages/remote_browser/remote_browser_page.h"

#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Collects the label texts in the order findChildren meets the rows, so comparing the result
// checks which rows exist and also how they are ordered. Each row must hold a label widget,
// because it is dereferenced at once.
QStringList rowLabels(QWidget *dialog)
{
    QStringList labels;
    for (QWidget *row : dialog->findChildren<QWidget *>(MCPDebugKeys::lanPeerInfoRow()))
        labels << row->findChild<QLabel *>(MCPDebugKeys::lanPeerInfoLabel())->text();
    return labels;
}

// Finds the row by its translated label, so the argument has to match the harness language, zh_CN
// by default. The first matching row wins.
QString rowValue(QWidget *dialog, const QString &label)
{
    for (QWidget *row : dialog->findChildren<QWidget *>(MCPDebugKeys::lanPeerInfoRow())) {
        if (row->findChild<QLabel *>(MCPDebugKeys::lanPeerInfoLabel())->text() == label)
            return row->findChild<QLabel *>(MCPDebugKeys::lanPeerInfoValue())->text();
    }
    // A missing row gives this marker and not an empty string, so a failed comparison tells it
    // apart from a row whose value is empty.
    return QStringLiteral("<no row>");
}

// Fills the optional fields that add rows or a section to the information dialog, as the
// counterpart of the peer in infoDialogOfBarePeer.
LanPeerInfo fullPeer()
{
    LanPeerInfo peer = lanPeer(QStringLiteral("node-full-0001"), true,
                               {LanServiceCapabilityType::fileSharing, LanServiceCapabilityType::compute},
                               QStringLiteral("设计部工作站"));
    peer.nickname = QStringLiteral("小王的电脑");
    // No time zone is given, so this is local time, and the dialog test expects the same clock
    // reading: 2024-11-30 18:05.
    peer.lastSeen = QDateTime(QDate(2024, 11, 30), QTime(18, 5));
    LanKBInfo kb;
    kb.name = QStringLiteral("产品手册");
    kb.description = QStringLiteral("2024 年全部产品的说明书与常见问题");
    // Seven tags, two more than the five tag widgets infoDialogOfFullPeer expects, so the dialog
    // has to cut the list.
    kb.tags = {"手册", "FAQ", "2024", "产品", "售后", "内部", "归档"};
    peer.sharedKnowledgeBases << kb;
    return peer;
}

// The page inside a navigator of a shown window, over the harness.
struct ActionsHarness
{
    // Members are destroyed in reverse order: window first, then container, then repository and
    // lan. Keep it that way, because the overrides hold plain pointers into lan and repository,
    // and the page is built on a reference to the container.
    LanPageHarness lan;
    FakeAccessControlRepository repository;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    Navigator *navigator = nullptr;
    LanPeersPage *page = nullptr;

    explicit ActionsHarness(const QString &language = QStringLiteral("zh_CN"), const QList<LanPeerInfo> &peers = {})
        : lan(true, peers, true, language)
    {
        // The peers go into the fake before the page exists, so a query made while the page is
        // built or first settles already finds them.
        lan.nodes->page = lanPage(peers);
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(isLoggedInProvider.overrideWith([](Ref &) { return true; }));
        overrides.push_back(activeSpaceIdProvider.overrideWith([](Ref &) { return QStringLiteral("space-1"); }));
        // Timers made through this provider follow the harness clock and not real time.
        overrides.push_back(timerFactoryProvider.overrideWithValue(&lan.clock));
        overrides.push_back(lanGlobalConfigGrpcServiceProvider.overrideWithValue(&lan.configService));
        overrides.push_back(lanNodesGrpcServiceProvider.overrideWithValue(&lan.nodesService));
        overrides.push_back(networkStatusGrpcServiceProvider.overrideWithValue(&lan.statusService));
        overrides.push_back(peerAccessControlRepositoryProvider.overrideWithValue(&repository));
        container = std::make_unique<ProviderContainer>(overrides);
        // The page needs the finished container, so it is built last. The final settle lets the
        // first loads end, and tests start from a page at rest.
        navigator = navigatorIn(window, QSize(1280, 820));
        page = new LanPeersPage(*container);
        navigator->setRoot(page);
        window.show();
        settle();
    }
    // A destructor body runs before the members are destroyed, so the dialogs close while the page
    // and the container still exist.
    ~ActionsHarness() { closeDialogs(); }

    // Tests read this before and after a step and only ask whether it grew, so they do not depend
    // on how many loads one refresh makes.
    int configLoads() const { return lan.configClient->count(QStringLiteral("loadConfig")); }
};

} // namespace

class TestLanPeerActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each data row, failed ones included. Going back to the light look
    // keeps a dark row of screens from changing the tests after it.
    void cleanup()
    {
        closeDialogs();
        Screens::applyLook(false);
    }

    // The values are the data of the menu actions, which stay the same in every language. Browsing
    // is offered only for an online peer, and info is last in both rows, which contextMenu relies
    // on when it triggers the last action.
    void contextMenu_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("offline") << false << QStringList{"nickname", "access_control", "info"};
        QTest::newRow("online") << true << QStringList{"nickname", "access_control", "browse", "info"};
    }
    void contextMenu()
    {
        QFETCH(bool, online);
        QFETCH(QStringList, values);
        ActionsHarness h;
        // The QPointer turns null if the menu is deleted once an action has run, so the close at
        // the end is skipped in that case.
        QPointer<QMenu> menu = h.page->showPeerContextMenu(lanPeer(QStringLiteral("n1"), online), QPoint(40, 40));
        QStringList shown;
        for (QAction *action : menu->actions())
            shown << action->data().toString();
        QCOMPARE(shown, values);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("设置备注"));
        // Choosing an item runs its action: the information dialog here.
        menu->actions().last()->trigger();
        settle();
        QVERIFY(shownDialog(MCPDebugKeys::lanPeerInfoDialog()));
        if (menu)
            menu->close();
    }

    // Only the ID and the address are set. Status and original name keep their rows and show
    // fallback texts, while nickname, last seen, capabilities and knowledge bases are left out
    // altogether.
    void infoDialogOfBarePeer()
    {
        ActionsHarness h;
        LanPeerInfo peer;
        peer.nodeId = QStringLiteral("bare");
        peer.address = QStringLiteral("10.0.0.7:50051");
        ResponsiveDialog *dialog = h.page->showPeerInfoDialog(peer);
        QCOMPARE(rowLabels(dialog), (QStringList{"状态", "原始名称", "地址", "节点 ID"}));
        QCOMPARE(rowValue(dialog, QStringLiteral("原始名称")), QStringLiteral("未知"));
        QCOMPARE(rowValue(dialog, QStringLiteral("状态")), QStringLiteral("离线"));
        QVERIFY(!dialog->findChild<QLabel *>(MCPDebugKeys::lanPeerInfoKbs()));
    }

    // Seven rows against the bare peer's four: the nickname slips in before the original name, and
    // last seen and capabilities follow the node ID.
    void infoDialogOfFullPeer()
    {
        ActionsHarness h;
        ResponsiveDialog *dialog = h.page->showPeerInfoDialog(fullPeer());
        QCOMPARE(rowLabels(dialog),
                 (QStringList{"状态", "备注名", "原始名称", "地址", "节点 ID", "最后在线", "通道能力"}));
        QCOMPARE(rowValue(dialog, QStringLiteral("最后在线")), QStringLiteral("2024-11-30 18:05"));
        // The capability names are joined in the order fullPeer lists them.
        QCOMPARE(rowValue(dialog, QStringLiteral("通道能力")), QStringLiteral("文件共享、模型算力"));
        QCOMPARE(dialog->findChildren<QWidget *>(MCPDebugKeys::lanPeerKbTag()).size(), 5);
        QVERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::lanPeerInfoKbs()));
        dialog->findChild<QPushButton *>(MCPDebugKeys::lanPeerInfoClose())->click();
        settle();
        QVERIFY(!shownDialog(MCPDebugKeys::lanPeerInfoDialog()));
    }

    // The dialog shows up to eight leading characters of the ID and adds the dots even when
    // nothing was cut: abcdefghij and abcdefgh both give abcdefgh..., and abc gives abc...
    void nicknameTexts_data()
    {
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("long") << "abcdefghij" << QStringLiteral("ID：abcdefgh...");
        QTest::newRow("eight") << "abcdefgh" << QStringLiteral("ID：abcdefgh...");
        QTest::newRow("short") << "abc" << QStringLiteral("ID：abc...");
    }
    void nicknameTexts()
    {
        QFETCH(QString, nodeId);
        QFETCH(QString, shown);
        ActionsHarness h;
        LanPeerInfo peer = lanPeer(nodeId, true, {}, QStringLiteral(""));
        // Clearing the name here makes the dialog use its text for an unknown name, whatever
        // lanPeer put in.
        peer.name.clear();
        ResponsiveDialog *dialog = h.page->showNicknameDialog(peer);
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::lanNicknameNodeId())->text(), shown);
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::lanNicknameOriginal())->text(),
                 QStringLiteral("原始名称：未知"));
        // No nickname: no clear button.
        QVERIFY(!dialog->findChild<QPushButton *>(MCPDebugKeys::lanNicknameClear()));
    }

    // The sent column lists the nickname texts that reach the client. One empty string means a
    // call that removes the nickname; an empty list means no call at all. The button column is an
    // object name, except for enter, which selects the Return key.
    void nicknameOutcomes_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("sent");
        // clang-format off
        QTest::newRow("empty field confirmed") << "" << "" << "lan_nickname_confirm" << QStringList{""};
        QTest::newRow("trimmed") << "" << "  会议室  " << "lan_nickname_confirm" << QStringList{"会议室"};
        QTest::newRow("enter") << "" << "前台" << "enter" << QStringList{"前台"};
        // This row needs an existing nickname, because the clear button is absent without one. The
        // field still holds the old name, yet an empty text is sent, so clearing ignores the
        // field.
        QTest::newRow("clear") << "旧名" << "旧名" << MCPDebugKeys::text::lanNicknameClear << QStringList{""};
        QTest::newRow("cancel") << "旧名" << "新名" << "lan_nickname_cancel" << QStringList{};
        // clang-format on
    }
    void nicknameOutcomes()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QStringList, sent);
        ActionsHarness h;
        LanPeerInfo peer = lanPeer(QStringLiteral("peer-9"), true);
        peer.nickname = nickname;
        const int loads = h.configLoads();
        ResponsiveDialog *dialog = h.page->showNicknameDialog(peer);
        auto *field = dialog->findChild<QLineEdit *>(MCPDebugKeys::lanNicknameField());
        // The field must start with the current nickname, so that confirming without typing keeps
        // it.
        QCOMPARE(field->text(), nickname);
        field->setText(typed);
        if (button == QStringLiteral("enter"))
            QTest::keyClick(field, Qt::Key_Return);
        else
            dialog->findChild<QPushButton *>(button)->click();
        settle();
        QStringList nicknames;
        // The whole list is compared afterwards, so a nickname sent twice fails as well as a wrong
        // one. This matters for the Return key, which could reach both the field and a default
        // button.
        for (const auto &[id, text] : h.lan.configClient->nicknames) {
            QCOMPARE(id, QStringLiteral("peer-9"));
            nicknames << text;
        }
        QCOMPARE(nicknames, sent);
        // The refresh follows the call; a cancel changes nothing.
        QCOMPARE(h.configLoads() > loads, !sent.isEmpty());
    }

    // A failed call must still post an error message and reload the config. The comparison with x
    // makes sure the typed nickname is not what the user gets as the message.
    void nicknameFailureIsShown()
    {
        ActionsHarness h;
        h.lan.configClient->failures.insert(QStringLiteral("setPeerNickname"), 14);
        const int loads = h.configLoads();
        waitForTask(h.page->setPeerNickname(QStringLiteral("peer-1"), QStringLiteral("x")));
        // This is read before settle, so the message has to be posted by the time the task ends.
        const auto feedback = lastFeedback(*h.container);
        QVERIFY(feedback);
        QCOMPARE(feedback->severity, AppFeedbackSeverity::error);
        QVERIFY(!feedback->message.isEmpty());
        QVERIFY(feedback->message != QStringLiteral("x"));
        // The refresh still runs after the failure.
        settle();
        QVERIFY(h.configLoads() > loads);
    }

    // The failed lookup is paired with saving, to show that an editor opened after such a failure
    // can still store a rule. The other row cancels an editor that found no rule.
    void accessControlEditor_data()
    {
        QTest::addColumn<bool>("lookupFails");
        QTest::addColumn<bool>("save");
        QTest::newRow("failed lookup, saved") << true << true;
        QTest::newRow("no rule, cancelled") << false << false;
    }
    void accessControlEditor()
    {
        QFETCH(bool, lookupFails);
        QFETCH(bool, save);
        ActionsHarness h;
        // Set before handlePeerAction, because that call starts the lookup.
        if (lookupFails)
            h.repository.findFailure = QStringLiteral("lookup broke");
        const LanPeerInfo peer = lanPeer(QStringLiteral("node-77"), true);
        h.page->handlePeerAction(peer, QStringLiteral("access_control"));
        // The lookup may end after the call has returned, so the test polls for the dialog.
        QTRY_VERIFY(shownDialog(MCPDebugKeys::accessControlDialog()));
        ResponsiveDialog *dialog = shownDialog(MCPDebugKeys::accessControlDialog());
        QCOMPARE(h.repository.finds, QStringList{QStringLiteral("node-77")});
        auto *form = dialog->findChild<PeerAccessControlDialog *>();
        QCOMPARE(dialog->findChild<QLineEdit *>(MCPDebugKeys::accessControlNodeId())->text(),
                 QStringLiteral("node-77"));
        // With no rule to load, whether none exists or the lookup failed, the form starts at deny.
        QCOMPARE(form->selectedMode(), PeerAccessMode::deny);
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::accessControlPeerName())->text(),
                 peer.displayNameWithAddress());
        // Taken with the dialog already open, so loads caused by opening it do not count as a
        // refresh.
        const int loads = h.configLoads();
        if (save)
            dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlSave())->click();
        else
            dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlCancel())->click();
        QTRY_VERIFY(!shownDialog(MCPDebugKeys::accessControlDialog()));
        settle();
        // Saving stores one rule and refreshes the page; cancelling does neither, though both
        // close the dialog.
        QCOMPARE(h.repository.saved.size(), save ? 1 : 0);
        QCOMPARE(h.configLoads() > loads, save);
    }

    // Depth 1 is the root page alone. The offline check sits in openRemoteBrowser itself and not
    // just in the menu, so even a direct call must leave the depth at 1.
    void browserOpensForOnlinePeersWithItsFades()
    {
        ActionsHarness h;
        h.page->openRemoteBrowser(lanPeer(QStringLiteral("off"), false));
        QCOMPARE(h.navigator->depth(), 1);
        const LanPeerInfo peer = lanPeer(QStringLiteral("on"), true);
        h.page->handlePeerAction(peer, QStringLiteral("browse"));
        QCOMPARE(h.navigator->depth(), 2);
        auto *browser = qobject_cast<RemoteBrowserPage *>(h.navigator->top());
        QVERIFY(browser);
        QCOMPARE(browser->peerId(), QStringLiteral("on"));
        QCOMPARE(browser->peerName(), peer.displayNameWithAddress());
        // The browser page carries its own transition: 120 ms going in, 90 ms coming back.
        const PageTransitionDurations fade = h.navigator->transitionFor(browser);
        QCOMPARE(fade.forward, std::chrono::milliseconds(120));
        QCOMPARE(fade.reverse, std::chrono::milliseconds(90));
        QCOMPARE(fade.forwardCurve, QEasingCurve::OutCubic);
        // Other pages keep the stack's fades.
        QCOMPARE(h.navigator->transitionFor(h.page), h.navigator->transitionDurations());
        // An action name the page does not know is ignored, so the depth stays at 2.
        h.page->handlePeerAction(peer, QStringLiteral("unknown"));
        QCOMPARE(h.navigator->depth(), 2);
    }

    // The steps share one page, so each closes or pops what it opened before the next one looks at
    // dialogs or the depth.
    void pageWiring()
    {
        // With a single peer, findChild, which returns the first match, lands on this peer's row.
        const LanPeerInfo peer = lanPeer(QStringLiteral("row-1"), true, {LanServiceCapabilityType::fileSharing});
        ActionsHarness h(QStringLiteral("zh_CN"), {peer});
        h.page->refreshPeers();
        settle();
        // A row's information button, its browse button and its menu reach the actions.
        auto *info = h.page->findChild<QToolButton *>(MCPDebugKeys::lanPeerInfo());
        QVERIFY(info);
        info->click();
        settle();
        ResponsiveDialog *dialog = shownDialog(MCPDebugKeys::lanPeerInfoDialog());
        QVERIFY(dialog);
        QCOMPARE(rowValue(dialog, QStringLiteral("节点 ID")), QStringLiteral("row-1"));
        dialog->reject();
        auto *more = h.page->findChild<QToolButton *>(MCPDebugKeys::lanPeerMore());
        // The first menu item is the nickname, as contextMenu also checks.
        more->menu()->actions().first()->trigger();
        settle();
        QVERIFY(shownDialog(MCPDebugKeys::lanNicknameDialog()));
        closeDialogs();
        // The browse button is looked up after the switch to the view that fits the peer's one
        // capability.
        h.page->selectPeerView(LanPeerView::fileSharing);
        settle();
        h.page->findChild<QToolButton *>(MCPDebugKeys::lanPeerBrowse())->click();
        QVERIFY(qobject_cast<RemoteBrowserPage *>(h.navigator->top()));
        // Back to the root page, because the loop below expects each button to bring the depth to
        // exactly 2.
        h.navigator->pop();
        settle();
        // The app bar opens the local shares and access list pages and the topology.
        for (const char *key :
             {"lan_manage_shares", "lan-access-control-manage", MCPDebugKeys::text::lanTopologyOpenPage}) {
            auto *button = h.page->findChild<QToolButton *>(QString::fromLatin1(key));
            QVERIFY(button->isEnabled());
            button->click();
            QCOMPARE(h.navigator->depth(), 2);
            h.navigator->pop();
            settle();
        }
        // A search result opens the peer's information.
        h.page->setSearchShown(true);
        // The search runs through its notifier and is not typed into the field, which gives the
        // test a task to wait for.
        waitForTask(h.container->notifier(peerSearchProvider).search(QStringLiteral("row-1")));
        settle();
        auto *card = h.page->findChild<LanPeerSearchCard *>();
        QVERIFY(card);
        Screens::tap(card);
        settle();
        // The earlier information dialog was rejected above, so this one can only come from the
        // tap on the card.
        QVERIFY(shownDialog(MCPDebugKeys::lanPeerInfoDialog()));
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    // Takes one picture per dialog for each language and theme. The suffix keeps the files apart,
    // for example lan_peer_info_en_US_dark.png and lan_peer_info_en_US.png.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // The look is applied before the harness is built, so the widgets are created under it.
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        ActionsHarness h(language);
        {
            ResponsiveDialog *dialog = h.page->showPeerInfoDialog(fullPeer());
            settle();
            QVERIFY(Screens::shoot(dialog, QStringLiteral("lan_peer_info_%1.png").arg(suffix)));
            if (language == QLatin1String("en_US")) {
                // Only the labels are checked, since the values come from fullPeer and are Chinese
                // in every language.
                for (QLabel *label : dialog->findChildren<QLabel *>(MCPDebugKeys::lanPeerInfoLabel()))
                    QVERIFY2(!Screens::hasHan(label->text()), qPrintable(label->text()));
            }
            dialog->reject();
        }
        {
            LanPeerInfo peer = fullPeer();
            ResponsiveDialog *dialog = h.page->showNicknameDialog(peer);
            settle();
            QVERIFY(Screens::shoot(dialog, QStringLiteral("lan_nickname_dialog_%1.png").arg(suffix)));
            dialog->reject();
        }
        {
            ResponsiveDialog *dialog = showPeerAccessControlDialog(h.container.get(), h.page,
                                                                   QStringLiteral("设计部工作站 (192.168.1.20)"),
                                                                   std::nullopt, {}, QStringLiteral("node-abc123"));
            // An IPv4 octet ends at 255, so the picture shows the form after submitting an address
            // that is not valid.
            dialog->findChild<QLineEdit *>(MCPDebugKeys::accessControlIp())->setText(QStringLiteral("10.0.0.256"));
            waitForTask(dialog->findChild<PeerAccessControlDialog *>()->submit());
            settle();
            QVERIFY(Screens::shoot(dialog, QStringLiteral("lan_access_control_dialog_%1.png").arg(suffix)));
            dialog->reject();
        }
        settle();
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
APP_TEST(TestLanPeerActions)
#include "test_lan_peer_actions.moc"
