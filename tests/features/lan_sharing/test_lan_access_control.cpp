/*
 * Tests the list page and the edit dialog for peer access rules, together with the lookup service,
 * the label choice and the address check. AccessHarness shows the list page and
 * PasswordDialogHarness opens the dialog, each over a FakeAccessControlRepository whose fields set
 * the rules and failures and record the calls. A test changes those fields, clicks widgets found
 * by their debug keys, lets queued work run with settle(), and compares texts, saved records and
 * feedback. Most expected texts are Chinese because zh_CN is the harnesses' default language.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/core.h"
#include "core/debug/keys/lan_sharing.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/lan_sharing/presentation/providers/peer_access_control_providers.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_dialog.h"
#include "features/lan_sharing/ui/pages/access_control/peer_access_control_list_page.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"

#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

Q_DECLARE_METATYPE(std::optional<PeerAccessControlRecord>)

namespace {

// The mode comes second here but fifth in the record itself, so do not pass these arguments on in
// the same order. Leaving out updatedAt gives a rule without an update time.
PeerAccessControlRecord rule(const QString &id, PeerAccessMode mode, const QString &nodeId, const QString &ip = {},
                             const QString &displayName = {}, const QString &note = {},
                             std::optional<QDateTime> updatedAt = std::nullopt)
{
    return PeerAccessControlRecord{id, nodeId, ip, displayName, mode, note, updatedAt};
}

// Fixed local time for the list page's clock, so that texts such as "2 小时前" and the calendar dates
// come out the same on each run.
const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0));

// The list page in a shown window over a fake repository and a fake clock. The first load has been
// given time to finish when the constructor returns, so a test can check bodyState() at once.
struct AccessHarness
{
    // The order matters: members are destroyed from last to first, so the window and its page go
    // before the container, and the container before the repository and clock that it points to.
    FakeClock clock{kNow};
    FakeAccessControlRepository repository;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    PeerAccessControlListPage *page = nullptr;

    explicit AccessHarness(const QList<PeerAccessControlRecord> &rules = {},
                           const QString &language = QStringLiteral("zh_CN"), int width = 900)
    {
        // Has to be set before the page is built, since the page loads its list without being
        // asked.
        repository.rules = rules;
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(peerAccessControlRepositoryProvider.overrideWithValue(&repository));
        overrides.push_back(clockProvider.overrideWithValue(&clock));
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        container = std::make_unique<ProviderContainer>(overrides);
        window.resize(width, 720);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new PeerAccessControlListPage(*container, &window);
        layout->addWidget(page);
        window.show();
        settle();
    }
    // Dialogs opened from the page are closed while the container and the repository still exist;
    // members are destroyed only after this body has run.
    ~AccessHarness() { closeDialogs(); }

    // The order of findChildren() follows the object tree and need not match the screen; sort by
    // position where order matters.
    QList<QFrame *> cards() const { return page->findChildren<QFrame *>(MCPDebugKeys::accessControlCard()); }
};

// An open rule dialog over a window.
struct PasswordDialogHarness
{
    FakeAccessControlRepository repository;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    // Becomes null when the dialog is destroyed, which tests use to see that it closed. The
    // accessors below go through it, so they may be called only while it exists.
    QPointer<ResponsiveDialog> dialog;
    PeerAccessControlDialog *form = nullptr;
    // Empty until the dialog reports its end, then true after a save and false after a cancel, so
    // "not finished" can be told from "cancelled".
    std::optional<bool> result;

    explicit PasswordDialogHarness(std::optional<PeerAccessControlRecord> record = std::nullopt,
                                   const QString &initialNodeId = {}, const QString &language = QStringLiteral("zh_CN"))
    {
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(peerAccessControlRepositoryProvider.overrideWithValue(&repository));
        container = std::make_unique<ProviderContainer>(overrides);
        window.resize(1000, 760);
        window.show();
        dialog = showPeerAccessControlDialog(
            container.get(), &window, QStringLiteral("工作站"), std::move(record),
            [this](bool saved) { result = saved; }, initialNodeId);
        form = dialog->findChild<PeerAccessControlDialog *>();
        settle();
    }
    ~PasswordDialogHarness() { closeDialogs(); }

    QLineEdit *nodeId() const { return dialog->findChild<QLineEdit *>(MCPDebugKeys::accessControlNodeId()); }
    QLineEdit *ip() const { return dialog->findChild<QLineEdit *>(MCPDebugKeys::accessControlIp()); }
    QTextEdit *note() const { return dialog->findChild<QTextEdit *>(MCPDebugKeys::accessControlNote()); }
    QPushButton *save() const { return dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlSave()); }
    QPushButton *cancel() const { return dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlCancel()); }
};

// The message under the address, empty while it is hidden.
QString shownIpError(const QWidget *form)
{
    const auto *label = form->findChild<QLabel *>(MCPDebugKeys::accessControlIpError());
    // isHidden() is true only if the label itself was hidden, so the result does not depend on
    // whether the window around it is on screen.
    return label->isHidden() ? QString() : label->text();
}

} // namespace

class TestLanAccessControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // left the function early. It stops an open dialog or the dark look from reaching the next
    // test.
    void cleanup()
    {
        closeDialogs();
        Screens::applyLook(false);
    }

    // The label is the first one present of display name, node id and IP address: a rule with node
    // "n" and an address shows "n", and adding the name "名" shows that instead.
    void primaryLabel()
    {
        QCOMPARE(rule("1", PeerAccessMode::deny, {}, QStringLiteral("10.0.0.1")).primaryLabel(),
                 QStringLiteral("10.0.0.1"));
        QCOMPARE(rule("1", PeerAccessMode::deny, QStringLiteral("n"), QStringLiteral("10.0.0.1")).primaryLabel(),
                 QStringLiteral("n"));
        QCOMPARE(rule("1", PeerAccessMode::deny, QStringLiteral("n"), {}, QStringLiteral("名")).primaryLabel(),
                 QStringLiteral("名"));
    }

    void lookupAndLogs()
    {
        // Created ahead of the service calls so that the lines they write are captured.
        LogCapture log;
        auto client = std::make_shared<FakePeerAccessControlClient>();
        LanPeerAccessControlService service(client);
        QVERIFY(!waitForTask(service.find(QStringLiteral("node-1"))));
        QCOMPARE(client->lookups.first().node_id(), std::string("node-1"));
        // A lookup by node id leaves the address of the request empty.
        QCOMPARE(client->lookups.first().ip_address(), std::string());
        client->failures.insert(QStringLiteral("find"), 14);
        const QString failure = failureOf(service.find(QStringLiteral("node-1")));
        // The service is expected to turn the transport error into a public failure, whose text
        // has no "state: " prefix from failureOf(), and to log it.
        QVERIFY(!failure.startsWith(QStringLiteral("state:")));
        QVERIFY(!log.settledLinesWith(QStringLiteral("find access control failed")).isEmpty());
        // This edition: the lite error passes unchanged and unlogged.
        LanPeerAccessControlService lite(std::make_shared<PeerAccessControlClient>());
        QVERIFY(failureOf(lite.list()).startsWith(QStringLiteral("state: ")));
    }

    // Elapsed units are rounded down: 5 * 60 + 59 = 359 seconds is still 5 minutes, and 6 days 23
    // hours is still 6 days. A time in the future reads as "刚刚". The row of 8 days already expects
    // a date, counted back from June 15 to June 7.
    void relativeTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "刚刚";
        QTest::newRow("59 s") << qint64(59) << "刚刚";
        QTest::newRow("future") << qint64(-600) << "刚刚";
        QTest::newRow("5 min") << qint64(5 * 60 + 59) << "5 分钟前";
        QTest::newRow("2 h 10 min") << qint64(2 * 3600 + 600) << "2 小时前";
        QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << "6 天前";
        QTest::newRow("8 d") << qint64(8 * 86400) << "2024-06-07";
        QTest::newRow("10 d") << qint64(10 * 86400) << "2024-06-05";
    }
    void relativeTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        AccessHarness h(
            {rule("1", PeerAccessMode::allow, QStringLiteral("n1"), {}, {}, {}, kNow.addSecs(-secondsAgo))});
        const auto *updated = h.page->findChild<QLabel *>(MCPDebugKeys::accessControlCardUpdated());
        QVERIFY(updated);
        QCOMPARE(updated->text(), QStringLiteral("更新：") + text);
    }

    // The rules go in as allow, deny, allow, so the expected order shows that the page groups them
    // by mode and keeps the given order within the white list.
    void sections()
    {
        AccessHarness h({rule("a1", PeerAccessMode::allow, QStringLiteral("allow-1")),
                         rule("d1", PeerAccessMode::deny, QStringLiteral("deny-1"), QStringLiteral("10.0.0.9")),
                         rule("a2", PeerAccessMode::allow, {}, QStringLiteral("fe80::1"), QStringLiteral("打印机"),
                              QStringLiteral("会议室"))});
        QCOMPARE(h.page->bodyState(), QStringLiteral("list"));
        auto *deny = h.page->findChild<QWidget *>(MCPDebugKeys::accessControlSectionDeny());
        auto *allow = h.page->findChild<QWidget *>(MCPDebugKeys::accessControlSectionAllow());
        QVERIFY(deny && allow);
        // The black list comes first, then the gap, then the white list.
        QVERIFY(deny->y() < allow->y());
        QVERIFY(h.page->findChild<QWidget *>(MCPDebugKeys::accessControlSectionGap()));
        const QList<QFrame *> cards = h.cards();
        QCOMPARE(cards.size(), 3);
        QStringList order;
        QList<QFrame *> sorted = cards;
        std::sort(sorted.begin(), sorted.end(), [&](QFrame *a, QFrame *b) {
            // Cards sit in different sections and y() is relative to the parent, so positions are
            // mapped to the page before they are compared.
            return a->mapTo(h.page, QPoint()).y() < b->mapTo(h.page, QPoint()).y();
        });
        for (QFrame *card : sorted)
            order << card->findChild<QLabel *>(MCPDebugKeys::accessControlCardLabel())->text();
        QCOMPARE(order, (QStringList{"deny-1", "allow-1", "打印机"}));
        // The node id is the first line: no separate node-id line.
        QVERIFY(!sorted.at(0)->findChild<ElidedLabel *>(MCPDebugKeys::accessControlCardNodeId()));
        QCOMPARE(sorted.at(0)->findChild<ElidedLabel *>(MCPDebugKeys::accessControlCardIp())->text(),
                 QStringLiteral("IP 地址：10.0.0.9"));
        // The third card has a display name and a note but no node id, so it is recognised by
        // "打印机".
        QCOMPARE(sorted.at(2)->findChild<QLabel *>(MCPDebugKeys::accessControlCardNote())->text(),
                 QStringLiteral("备注：会议室"));
        const QList<QLabel *> counts = deny->findChildren<QLabel *>();
        // Searched among the labels of the deny section alone, so it proves a count per section:
        // one deny rule, although the page shows three rules.
        QVERIFY(std::any_of(counts.begin(), counts.end(),
                            [](QLabel *l) { return l->text() == QStringLiteral("1 条规则"); }));
    }

    // The gap separates two sections, so it must be absent when only one of them has rules.
    void onlyAllowRules()
    {
        AccessHarness h({rule("a1", PeerAccessMode::allow, QStringLiteral("allow-1"))});
        QVERIFY(!h.page->findChild<QWidget *>(MCPDebugKeys::accessControlSectionDeny()));
        QVERIFY(!h.page->findChild<QWidget *>(MCPDebugKeys::accessControlSectionGap()));
        QVERIFY(h.page->findChild<QWidget *>(MCPDebugKeys::accessControlSectionAllow()));
    }

    // Takes one page through empty, error and list. The order is needed: the retry button is
    // looked up after the failed refresh, and the failure must be cleared before that button is
    // clicked.
    void emptyAndFailedLoads()
    {
        AccessHarness h;
        QCOMPARE(h.page->bodyState(), QStringLiteral("empty"));
        QVERIFY(h.page->findChild<QPushButton *>(MCPDebugKeys::accessControlEmptyAdd()));
        h.repository.listFailure = QStringLiteral("boom");
        h.page->findChild<QToolButton *>(MCPDebugKeys::accessControlRefresh())->click();
        settle();
        QCOMPARE(h.page->bodyState(), QStringLiteral("error"));
        auto *notice = h.page->findChild<LanPeerStateNotice *>();
        QCOMPARE(notice->title(), QStringLiteral("加载失败"));
        // Compared with the result of the shared function rather than a fixed text, so new wording
        // there does not break this test.
        QCOMPARE(notice->message(), publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("boom")))));
        h.repository.listFailure.reset();
        h.repository.rules = {rule("1", PeerAccessMode::deny, QStringLiteral("n"))};
        auto *retry = h.page->findChild<QPushButton *>(MCPDebugKeys::accessControlRetry());
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        retry->click();
        settle();
        QCOMPARE(h.page->bodyState(), QStringLiteral("list"));
    }

    // No repository is put in the container, so the page works with the provider's own one, whose
    // load is expected to fail. The page is never shown, so this also covers loading while hidden.
    void liteListPage()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        PeerAccessControlListPage page(container);
        settle();
        QCOMPARE(page.bodyState(), QStringLiteral("error"));
        auto *notice = page.findChild<LanPeerStateNotice *>();
        QCOMPARE(notice->title(), QStringLiteral("加载失败"));
        QVERIFY(notice->message().contains(QStringLiteral("QX-2000")) || !notice->message().isEmpty());
        // The page's error need not say "x": the comparison relies on publicErrorMessage() giving
        // one text for a StateError whatever its own wording is.
        QCOMPARE(notice->message(), publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("x")))));
        QVERIFY(page.findChild<QPushButton *>(MCPDebugKeys::accessControlRetry()));
    }

    // An empty message means that no feedback at all is expected, as when the user declines.
    void removal_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<std::optional<QString>>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("declined") << false << std::optional<QString>() << "";
        QTest::newRow("removed") << true << std::optional<QString>() << "访问控制已移除";
        QTest::newRow("failed") << true << std::optional<QString>(QStringLiteral("磁盘已满"))
                                << "移除失败：Bad state: 磁盘已满";
    }
    // Runs removeRule() up to its question, answers that from outside, then checks the call to the
    // repository, the feedback and the reload.
    void removal()
    {
        QFETCH(bool, confirm);
        QFETCH(std::optional<QString>, failure);
        QFETCH(QString, message);
        const PeerAccessControlRecord target = rule("d1", PeerAccessMode::deny, QStringLiteral("deny-1"));
        AccessHarness h({target});
        h.repository.removeFailure = failure;
        const int lists = h.repository.lists;
        bool done = false;
        // The lambda is a coroutine and reaches its captures through the closure object, so it is
        // kept in a named variable that outlives the task. Calling a temporary lambda here would
        // leave the captures dangling after the first suspension. done tells the test that
        // removeRule() has returned.
        auto run = [&]() -> QCoro::Task<> {
            co_await h.page->removeRule(target);
            done = true;
        };
        auto task = run();
        // removeRule() is suspended until the question is answered, so the test polls for the
        // modal dialog and then acts on it.
        QTRY_VERIFY(qobject_cast<ResponsiveDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<ResponsiveDialog *>(QApplication::activeModalWidget());
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::dialogMessage())->text(),
                 QStringLiteral("确定要移除 deny-1 的访问控制吗？"));
        if (confirm) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QStringLiteral("删除"))
                    button->click();
            }
        } else {
            dialog->reject();
        }
        QTRY_VERIFY(done);
        settle();
        // The failed row expects "d1" as well, because the fake notes the id before it throws.
        QCOMPARE(h.repository.removed, confirm ? QStringList{QStringLiteral("d1")} : QStringList{});
        const auto notice = lastFeedback(*h.container);
        if (message.isEmpty()) {
            QVERIFY(!notice);
            // Declining must not reload the list. The return also keeps the empty notice from
            // being dereferenced below.
            QCOMPARE(h.repository.lists, lists);
            return;
        }
        QCOMPARE(notice->message, message);
        // A reload is expected exactly when the removal succeeded: the "removed" row needs a
        // higher count than before, the "failed" row the same one.
        QCOMPARE(h.repository.lists > lists, !failure.has_value());
    }

    // Edits a rule through its card menu and then opens the dialog for a new rule, to compare the
    // two forms: the peer name is shown for the rule with a display name and is missing for the
    // new one.
    void cardMenuOpensEditor()
    {
        AccessHarness h({rule("d1", PeerAccessMode::deny, QStringLiteral("deny-1"), {}, QStringLiteral("旧名"))});
        auto *menuButton = h.page->findChild<QToolButton *>(MCPDebugKeys::accessControlCardMenu());
        QStringList values;
        for (QAction *action : menuButton->menu()->actions())
            values << action->data().toString();
        QCOMPARE(values, (QStringList{"edit", "remove"}));
        // The first action is "edit", as the check above has just confirmed.
        menuButton->menu()->actions().first()->trigger();
        settle();
        ResponsiveDialog *dialog = shownDialog(MCPDebugKeys::accessControlDialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::dialogTitle())->text(), QStringLiteral("编辑访问规则"));
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::accessControlPeerName())->text(), QStringLiteral("旧名"));
        // Read after the dialog opened, so a higher count later can only come from the reload that
        // follows the save.
        const int lists = h.repository.lists;
        dialog->findChild<QPushButton *>(MCPDebugKeys::accessControlSave())->click();
        QTRY_VERIFY(!shownDialog(MCPDebugKeys::accessControlDialog()));
        settle();
        QVERIFY(h.repository.lists > lists);
        QCOMPARE(lastFeedback(*h.container)->message, QStringLiteral("访问控制设置成功"));
        // The add button opens an empty editor without a node id.
        h.page->findChild<QToolButton *>(MCPDebugKeys::accessControlAdd())->click();
        settle();
        dialog = shownDialog(MCPDebugKeys::accessControlDialog());
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::dialogTitle())->text(), QStringLiteral("添加访问规则"));
        QCOMPARE(dialog->findChild<QLineEdit *>(MCPDebugKeys::accessControlNodeId())->text(), QString());
        QVERIFY(!dialog->findChild<QLabel *>(MCPDebugKeys::accessControlPeerName()));
    }

    // Opens the dialog with a node id and no rule, as for a known peer. The mode starts at deny,
    // so allow has to be chosen before saving.
    void newRuleForPeer()
    {
        PasswordDialogHarness h(std::nullopt, QStringLiteral("node-42"));
        QCOMPARE(h.nodeId()->text(), QStringLiteral("node-42"));
        QCOMPARE(h.form->selectedMode(), PeerAccessMode::deny);
        QCOMPARE(h.nodeId()->maxLength(), 128);
        h.dialog->findChild<QToolButton *>(MCPDebugKeys::accessControlModeAllow())->click();
        QCOMPARE(h.form->selectedMode(), PeerAccessMode::allow);
        // The blanks around the address and the note are there to show that both are trimmed in
        // the saved record.
        h.ip()->setText(QStringLiteral("  192.168.1.20  "));
        h.note()->setPlainText(QStringLiteral("  办公电脑  "));
        h.save()->click();
        settle();
        QCOMPARE(h.repository.saved.size(), 1);
        const PeerAccessControlRecord saved = h.repository.saved.first();
        // A new rule goes out without an id, a display name or an update time; none of these can
        // be entered in this form.
        QCOMPARE(saved.id, QString());
        QCOMPARE(saved.nodeId, QStringLiteral("node-42"));
        QCOMPARE(saved.ipAddress, QStringLiteral("192.168.1.20"));
        QCOMPARE(saved.note, QStringLiteral("办公电脑"));
        QCOMPARE(saved.mode, PeerAccessMode::allow);
        QCOMPARE(saved.displayName, QString());
        QVERIFY(!saved.updatedAt);
        QCOMPARE(h.result, std::optional<bool>(true));
    }

    // The refused rows each break one rule: 256 exceeds 255, a v4 address needs exactly four
    // parts, a word is no address, and "2001:::1" has three colons in a row. Blanks around an
    // address are allowed because it is trimmed first.
    void ipCheck_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("valid");
        QTest::newRow("part above 255") << "10.0.0.256" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("word") << "printer" << false;
        QTest::newRow("v4 mapped") << "::ffff:10.0.0.1" << true;
        QTest::newRow("link local") << "fe80::1" << true;
        QTest::newRow("documentation") << "2001:db8::1" << true;
        QTest::newRow("v4") << "192.168.1.20" << true;
        QTest::newRow("blanks around") << "  10.0.0.1 " << true;
        QTest::newRow("bad v6") << "2001:::1" << false;
    }
    // Checks each address twice, in the helper function and through the dialog, so that the two
    // cannot drift apart.
    void ipCheck()
    {
        QFETCH(QString, ip);
        QFETCH(bool, valid);
        QCOMPARE(lanIsValidIpAddress(ip), valid);
        PasswordDialogHarness h;
        // A node id is filled in so that a refusal can come only from the address and not from the
        // rule that one of the two fields is required.
        h.nodeId()->setText(QStringLiteral("n"));
        h.ip()->setText(ip);
        h.save()->click();
        settle();
        QCOMPARE(h.repository.saved.size(), valid ? 1 : 0);
        // A valid address is saved and the dialog closes; an invalid one stays with its message.
        QCOMPARE(h.dialog.isNull(), valid);
        if (!valid)
            QCOMPARE(shownIpError(h.form), QStringLiteral("请输入有效的 IPv4 或 IPv6 地址"));
        else
            QCOMPARE(h.repository.saved.first().ipAddress, ip.trimmed());
    }

    // A node id of blanks counts as empty. With no address either, the dialog must stay open and
    // warn through the feedback; the message under the address stays hidden because that field is
    // not wrong, just unused.
    void targetRequired()
    {
        PasswordDialogHarness h;
        h.nodeId()->setText(QStringLiteral("   "));
        h.save()->click();
        settle();
        QVERIFY(h.repository.saved.isEmpty());
        QCOMPARE(shownIpError(h.form), QString());
        const auto notice = lastFeedback(*h.container);
        QCOMPARE(notice->severity, AppFeedbackSeverity::warning);
        QCOMPARE(notice->message, QStringLiteral("Node ID 和 IP 地址至少填写一个"));
        QVERIFY(h.dialog->isVisible());
    }

    // Holds the save to look at the dialog while it is busy, then fails it and checks that the
    // input is still there for another try.
    void savingAndFailure()
    {
        PasswordDialogHarness h;
        h.repository.holdSaves = true;
        h.nodeId()->setText(QStringLiteral("node-1"));
        h.note()->setPlainText(QStringLiteral("备注"));
        h.save()->click();
        settle();
        QVERIFY(h.form->isSaving());
        QVERIFY(!h.save()->isEnabled());
        QVERIFY(!h.cancel()->isEnabled());
        // A second press while saving sends nothing more.
        waitForTask(h.form->submit());
        QCOMPARE(h.repository.saved.size(), 1);
        // Index 0 is the first held save, the only one waiting here.
        h.repository.saveReplies.fail(0, std::make_exception_ptr(StateError(QStringLiteral("规则冲突"))));
        settle();
        QVERIFY(!h.form->isSaving());
        QVERIFY(h.save()->isEnabled());
        QVERIFY(h.cancel()->isEnabled());
        QVERIFY(h.dialog->isVisible());
        QCOMPARE(h.nodeId()->text(), QStringLiteral("node-1"));
        QCOMPARE(h.note()->toPlainText(), QStringLiteral("备注"));
        const auto notice = lastFeedback(*h.container);
        QCOMPARE(notice->severity, AppFeedbackSeverity::error);
        QCOMPARE(notice->message, QStringLiteral("设置失败：Bad state: 规则冲突"));
        h.cancel()->click();
        settle();
        // A failed save does not end the dialog; the result comes from the cancel that follows it.
        QCOMPARE(h.result, std::optional<bool>(false));
    }

    // Saving an edited rule without changes must send back its id and display name, though the
    // form has no field for the id. Its old update time is left out of the saved record.
    void editKeepsIdAndName()
    {
        PasswordDialogHarness h(rule("r-7", PeerAccessMode::allow, QStringLiteral("node-7"), QStringLiteral("10.0.0.7"),
                                     QStringLiteral("打印机"), QStringLiteral("旧备注"), kNow));
        QCOMPARE(h.form->selectedMode(), PeerAccessMode::allow);
        QCOMPARE(h.ip()->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(h.note()->toPlainText(), QStringLiteral("旧备注"));
        h.save()->click();
        settle();
        const PeerAccessControlRecord saved = h.repository.saved.first();
        QCOMPARE(saved.id, QStringLiteral("r-7"));
        QCOMPARE(saved.displayName, QStringLiteral("打印机"));
        QVERIFY(!saved.updatedAt);
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    // Each row draws the filled list at two widths, the empty list and the page without a fake
    // repository. The blocks end the life of one harness before the next is built.
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Set before the widgets are created so that they are built with the look of this row.
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        // The times cover three forms of the update text: 7800 seconds ago gives hours, 30 seconds
        // gives "just now", and ten days gives the date 2024-06-05. The names and notes are
        // Chinese in each language, which is why the later search for Han characters is not run on
        // this list.
        const QList<PeerAccessControlRecord> rules{
            rule("d1", PeerAccessMode::deny, QStringLiteral("node-7f3a9c"), QStringLiteral("192.168.1.66"), {},
                 QStringLiteral("异常访问来源"), kNow.addSecs(-2 * 3600 - 600)),
            rule("d2", PeerAccessMode::deny, {}, QStringLiteral("2001:db8::42"), {}, {}, kNow.addSecs(-30)),
            rule("a1", PeerAccessMode::allow, QStringLiteral("node-office-01"), {}, QStringLiteral("财务部办公电脑"),
                 QStringLiteral("每天下班后同步报表"), kNow.addDays(-10))};
        for (int width : {1000, 520}) {
            AccessHarness h(rules, language, width);
            // Width 520 with language en_US in the dark look gives
            // "lan_access_list_520_en_US_dark.png".
            QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_access_list_%1_%2.png").arg(width).arg(suffix)));
        }
        {
            AccessHarness h({}, language, 800);
            QVERIFY(Screens::shoot(&h.window, QStringLiteral("lan_access_list_empty_%1.png").arg(suffix)));
        }
        {
            ProviderContainer container(Screens::languageOverrides(language));
            PeerAccessControlListPage page(container);
            page.resize(800, 560);
            page.show();
            settle();
            QVERIFY(Screens::shoot(&page, QStringLiteral("lan_access_list_lite_%1.png").arg(suffix)));
            // The public failure texts are the system's own fixed ones.
            if (language == QLatin1String("en_US")) {
                // The failure text may contain Han characters even in English, so it is exempt;
                // other visible text that does points to a missing translation.
                const QString failure = page.findChild<LanPeerStateNotice *>()->message();
                for (const QString &text : Screens::visibleTexts(&page))
                    QVERIFY2(text == failure || !Screens::hasHan(text), qPrintable(text));
            }
        }
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below;
// without it the meta-object code would be missing when linking.
APP_TEST(TestLanAccessControl)
#include "test_lan_access_control.moc"
