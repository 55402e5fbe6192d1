/*
 * Drives the widgets that show a run's file changes: the listing and diff views, the review
 * dialog, the card in a chat message, and the path from a decision to the approval gateway.
 * OpenReview opens the dialog by itself and hands back its result; CardRig starts the card's own
 * review flow over fake gateways that log their calls. Both start a coroutine, find the dialog by
 * object name while events are processed, press buttons, and then wait for the task. A dialog must
 * therefore be answered or closed before its task is awaited. The look is application-wide, so it
 * is reset before each test.
 */
#include "base/errors.h"
#include "chat_test_fakes.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/ui/widgets/chat/file_changes/diff_line_view.h"
#include "features/llm/ui/widgets/chat/file_changes/file_change_views.h"
#include "features/llm/ui/widgets/chat/file_changes/file_changes_review_dialog.h"
#include "features/llm/ui/widgets/chat/file_changes/file_changes_section.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_bubble.h"
#include "features/llm/ui/widgets/chat/message_blocks/message_sources.h"
#include "llm_catalog_fakes.h"
#include "support/app_test.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// Records each resolution; the first call fails when told to.
class FakeResolutionGateway final : public RunApprovalResolutionGateway
{
public:
    // Logs id:decision:project:run, with the decision as its enum number, and finishes without
    // suspending. The answers are ignored.
    QCoro::Task<> resolveRunApproval(QString approvalId, RunApprovalDecision decision, QString projectId, QString runId,
                                     QList<RunApprovalAnswerInput>) override
    {
        calls.append(QStringLiteral("%1:%2:%3:%4").arg(approvalId).arg(int(decision)).arg(projectId, runId));
        co_return;
    }
    QStringList calls;
};

// The sizes count UTF-16 units, which equals bytes for the ASCII texts used here. No diff is set,
// so a view of such an item has to build one.
FileChangeItem item(const QString &path, FileChangeAction action = FileChangeAction::write, const QString &before = {},
                    const QString &after = QStringLiteral("x"))
{
    FileChangeItem change;
    change.path = path;
    change.action = action;
    change.originalContent = before;
    change.modifiedContent = after;
    change.originalSize = before.size();
    change.modifiedSize = after.size();
    return change;
}

// Numbers from 1 and adds no final line break, so lines(2000) splits into exactly 2000 rows.
QString lines(int count, const QString &prefix = QStringLiteral("line "))
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(prefix + QString::number(i));
    return out.join(QLatin1Char('\n'));
}

FileChangeItem binaryItem()
{
    FileChangeItem change = item(QStringLiteral("assets/logo.png"));
    change.isBinary = true;
    change.originalSize = 1024;
    change.modifiedSize = 2048;
    return change;
}

// Holds seven changes, two more than the card lists, with a move, a directory, a binary file and a
// copy among them. The id R2 ties it to approval a2 in the card tests, and the binary file's
// position 5 is used by the screenshots.
FileChangeset sampleChangeset()
{
    FileChangeset set;
    set.id = QStringLiteral("R2");
    FileChangeItem moved = item(QStringLiteral("src/old_name.cpp"), FileChangeAction::move);
    moved.destinationPath = QStringLiteral("src/new_name.cpp");
    set.changes = {
        item(QStringLiteral("src/app/main.cpp"), FileChangeAction::write,
             QStringLiteral("int main()\n{\n    return 0;\n}"),
             QStringLiteral("int main()\n{\n    run();\n    return 0;\n}")),
        item(QStringLiteral("docs/guide.md"), FileChangeAction::append, QStringLiteral("# Guide"),
             QStringLiteral("# Guide\n\nMore text.")),
        item(QStringLiteral("build/tmp.log"), FileChangeAction::delete_, QStringLiteral("old log"), QString()),
        moved,
        item(QStringLiteral("assets"), FileChangeAction::mkdir, {}, {}),
        binaryItem(),
        item(QStringLiteral("src/copy.h"), FileChangeAction::copy)};
    // Differs from the seven listed changes on purpose of telling the counts apart: the card's
    // summary shows 7, the notice after an approval shows 9.
    set.fileCount = 9;
    set.diff = QStringLiteral(
        "--- a/src/app/main.cpp\n+++ b/src/app/main.cpp\n@@ -1,4 +1,5 @@\n int main()\n {\n+    run();\n     return 0;\n }");
    set.gitLog = QStringLiteral("a1b2c3d Add run call\n\n   \ne4f5a6b Update guide with more text");
    return set;
}

RunApproval pending(const QString &id, const QString &runId)
{
    RunApproval a;
    a.id = id;
    a.projectId = QStringLiteral("p");
    a.runId = runId;
    a.type = RunApprovalType::fileChanges;
    a.status = RunApprovalStatus::pending;
    return a;
}

// Gives the dialog up to 50 rounds of event processing to appear and returns null if it does not.
// The cast is unchecked, so the name has to belong to a ResponsiveDialog.
ResponsiveDialog *openFileChangeDialog(const QString &name)
{
    for (int i = 0; i < 50; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible())
                return static_cast<ResponsiveDialog *>(w);
        }
        QCoreApplication::processEvents();
    }
    return nullptr;
}

// Presses a button of the newest open confirmation.
bool answerConfirmation(const QString &buttonName)
{
    for (int i = 0; i < 50; ++i) {
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() == buttonName && w->isVisible()) {
                // Returns right after the click, because the click may close the dialog and
                // destroy widgets that the list still points to.
                static_cast<QAbstractButton *>(w)->click();
                return true;
            }
        }
        QCoreApplication::processEvents();
    }
    return false;
}

// Rejects the visible dialogs except the review itself, which the caller expects to stay open.
// Draining the events lets the code that waits for the confirmation go on.
void cancelConfirmation()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ResponsiveDialog *>(w);
        if (dialog && dialog->isVisible() && dialog->objectName() != MCPDebugKeys::fileReviewDialog())
            dialog->reject();
    }
    drainEvents();
}

// An empty string stands for no notice so far, which cardClosedDialogSendsNothing relies on.
QString fileChangeNotice(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? event->message : QString();
}

// The layout makes the window the child's parent, so the returned pointer owns both. Dropping it
// deletes the child too, and callers have to keep it while they use the child.
std::unique_ptr<QWidget> fileChangeHost(QWidget *child, int width, int height)
{
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(child);
    window->show();
    drainEvents();
    return window;
}

// Prefers the tool tip where one is set, so a label that carries its full path there is compared
// by that path and not by what it displays.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out.append(label->toolTip().isEmpty() ? label->text() : label->toolTip());
    return out;
}

// Searches below root, not root itself, and returns null when no such list exists. Most callers
// use the result at once, so a missing list ends the test with a crash.
FileDiffLineModel *listModel(QWidget *root, const QString &name)
{
    auto *view = root->findChild<FileDiffLineView *>(name);
    return view ? view->lineModel() : nullptr;
}

// The review dialog opened over a host window, and its running show().
struct OpenReview
{
    // The task is declared after the window and is destroyed before it. The two raw pointers below
    // are borrowed, and the dialog may be gone once the task has finished.
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    ResponsiveDialog *dialog = nullptr;
    FileChangesReviewDialog *body = nullptr;

    // show() runs up to the point where it waits for the user, which leaves the task pending and
    // the dialog on its way to the screen. Both pointers stay null if it does not appear in time.
    OpenReview(ProviderContainer &container, FileChangeset set, int width = 1200, int height = 800)
        : window(std::make_unique<QWidget>())
    {
        window->resize(width, height);
        window->show();
        task.emplace(FileChangesReviewDialog::show(window.get(), container, std::move(set)));
        dialog = openFileChangeDialog(MCPDebugKeys::fileReviewDialog());
        body = dialog ? dialog->findChild<FileChangesReviewDialog *>() : nullptr;
        drainEvents();
    }

    // Moves the task out, so it can be called once, and after the dialog was answered or closed.
    // true means approved, false rejected, and an empty optional closed without a decision.
    std::optional<bool> result() { return waitForTask(std::move(*task)); }
};

// A card over fake gateways in a window, with its review flow started.
struct CardRig
{
    // The gateways come before the harness because its overrides hold their addresses. The window
    // and the flow come after it, so they are destroyed while the container still exists.
    FakeRunWorkspaceGateway workspace;
    FakeResolutionGateway resolution;
    ChatHarness h{{runWorkspaceGatewayProvider.overrideWithValue(&workspace),
                   runApprovalResolutionGatewayProvider.overrideWithValue(&resolution)}};
    FileChangesSection *card = nullptr;
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<>> flow;
    ResponsiveDialog *dialog = nullptr;

    void open(const FileChangeset &set)
    {
        card = new FileChangesSection(h.container, set, QStringLiteral("p"), nullptr);
        window = fileChangeHost(card, 420, 400);
        // The flow stops at the open dialog and goes on when a test answers it. It belongs to the
        // card, so the window must live until finish() has returned.
        flow.emplace(card->showReviewDialog());
        dialog = openFileChangeDialog(MCPDebugKeys::fileReviewDialog());
    }
    void finish() { waitForTask(std::move(*flow)); }
    QToolButton *reviewButton() const { return card->findChild<QToolButton *>(MCPDebugKeys::llmFileChangesReview()); }
};

} // namespace

class TestFileChanges final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and data row. It puts back the light look in case
    // an earlier test stopped while the dark one was on.
    void init() { Screens::applyLook(false); }

    void longListingsStopAt2000Lines()
    {
        // The language is fixed because the expected texts below are the Chinese ones.
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        const I18nService i18n = chatI18n(container);
        // Owns the views built below. It is not shown, so the test asks whether a banner exists
        // and not whether it is visible.
        QWidget parent;
        QWidget *exact = file_changes::buildSingleContentView(i18n, Qt::red, lines(2000), QStringLiteral("x"), &parent);
        QCOMPARE(listModel(exact, MCPDebugKeys::fileReviewLineList())->rowCount(), 2000);
        QVERIFY(!exact->findChild<QWidget *>(MCPDebugKeys::fileReviewTruncated()));
        QWidget *over = file_changes::buildSingleContentView(i18n, Qt::red, lines(2001), QStringLiteral("x"), &parent);
        QCOMPARE(listModel(over, MCPDebugKeys::fileReviewLineList())->rowCount(), 2000);
        QCOMPARE(over->findChild<QLabel *>(MCPDebugKeys::fileReviewTruncatedText())->text(),
                 QStringLiteral("文件过大，仅展示前 2000 行"));
        // Unified: 80,000 characters whole, one more cut with the banner.
        FileChangeItem change = item(QStringLiteral("p"));
        QWidget *whole = file_changes::buildUnifiedDiff(i18n, change, QString(80000, QLatin1Char('+')), false, &parent);
        QVERIFY(!whole->findChild<QWidget *>(MCPDebugKeys::fileReviewTruncated()));
        QWidget *cut = file_changes::buildUnifiedDiff(i18n, change, QString(80001, QLatin1Char('+')), false, &parent);
        QCOMPARE(cut->findChild<QLabel *>(MCPDebugKeys::fileReviewTruncatedText())->text(),
                 QStringLiteral("内容过大，仅展示前 80K 字符"));
        // An empty diff still builds a list, with no rows, and a label says that there is nothing
        // to show.
        QWidget *none = file_changes::buildUnifiedDiff(i18n, change, QString(), false, &parent);
        QCOMPARE(listModel(none, MCPDebugKeys::fileReviewLineList())->rowCount(), 0);
        QCOMPARE(labelTexts(none, MCPDebugKeys::fileReviewColumnLabel()),
                 QStringList{QStringLiteral("（无差异内容）")});
    }

    void sideBySideNumbersRowsOfTheLongerText()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        const I18nService i18n = chatI18n(container);
        QWidget parent;
        QWidget *view = file_changes::buildSideBySide(
            i18n, item(QStringLiteral("p"), FileChangeAction::write, lines(10), lines(12)), &parent);
        // Both panes use the same object name for their list, so the search starts from the pane
        // and not from the whole view.
        FileDiffLineModel *left =
            listModel(view->findChild<QWidget *>(MCPDebugKeys::fileReviewLeft()), MCPDebugKeys::fileReviewLineList());
        FileDiffLineModel *right =
            listModel(view->findChild<QWidget *>(MCPDebugKeys::fileReviewRight()), MCPDebugKeys::fileReviewLineList());
        QCOMPARE(left->rowCount(), 12);
        QCOMPARE(right->rowCount(), 12);
        QCOMPARE(left->index(9).data().toString(), QStringLiteral("line 10"));
        QVERIFY(left->index(10).data().toString().isEmpty());
        QCOMPARE(right->index(11).data().toString(), QStringLiteral("line 12"));
        // A deleted file and a new one are single listings.
        QWidget *deleted = file_changes::buildSideBySide(
            i18n, item(QStringLiteral("p"), FileChangeAction::delete_, lines(3), {}), &parent);
        QCOMPARE(labelTexts(deleted, MCPDebugKeys::fileReviewColumnLabel()), QStringList{QStringLiteral("将被删除")});
        QCOMPARE(listModel(deleted, MCPDebugKeys::fileReviewLineList())->rowCount(), 3);
        QWidget *fresh = file_changes::buildSideBySide(
            i18n, item(QStringLiteral("p"), FileChangeAction::write, {}, lines(2)), &parent);
        QCOMPARE(labelTexts(fresh, MCPDebugKeys::fileReviewColumnLabel()), QStringList{QStringLiteral("新文件内容")});
    }

    void gitLogListsOnlyNonBlankLines()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        QWidget parent;
        QWidget *view = file_changes::buildGitLogView(chatI18n(container), sampleChangeset().gitLog, &parent);
        // The sample log has four lines, two of them blank. The title's count has to agree with
        // the two rows.
        QCOMPARE(view->findChildren<QWidget *>(MCPDebugKeys::fileReviewGitRow()).size(), 2);
        QCOMPARE(labelTexts(view, MCPDebugKeys::fileReviewGitTitle()),
                 QStringList{QStringLiteral("沙箱 Git 操作历史（2 次提交）")});
    }

    void binaryChangeShowsSizesInBothModes()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        FileChangeset set;
        set.changes = {binaryItem()};
        OpenReview review(container, set);
        QVERIFY(review.body);
        // A binary file has no text to compare, so switching modes must not change the panel. The
        // label is looked up again after each switch instead of being kept.
        for (const auto mode :
             {FileChangesReviewDialog::ViewMode::unified, FileChangesReviewDialog::ViewMode::sideBySide}) {
            review.body->setViewMode(mode);
            drainEvents();
            auto *sizes = review.body->findChild<QLabel *>(MCPDebugKeys::fileReviewBinarySizes());
            QVERIFY(sizes);
            QCOMPARE(sizes->text(), QStringLiteral("1.0 KB → 2.0 KB"));
        }
        // Closing by the title button gives no decision, which is different from a rejection.
        review.dialog->findChild<QToolButton *>(MCPDebugKeys::fileReviewClose())->click();
        QCOMPARE(review.result(), std::optional<bool>());
    }

    void filterAndSelection()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        FileChangeset set;
        // 50 files are the largest set without a filter field; the file added further down makes
        // 51 and brings it up.
        for (int i = 0; i < 50; ++i)
            set.changes.append(item(QStringLiteral("lib/file_%1.txt").arg(i)));
        {
            // The inner block ends this review before the next one opens, since dialogs are found
            // by name and two open ones could be mixed up.
            OpenReview fifty(container, set);
            QVERIFY(!fifty.body->findChild<QLineEdit *>(MCPDebugKeys::fileReviewFilter()));
            fifty.dialog->reject();
            QCOMPARE(fifty.result(), std::optional<bool>());
        }
        set.changes.append(item(QStringLiteral("app/src/x.cpp")));
        OpenReview review(container, set);
        auto *filter = review.body->findChild<QLineEdit *>(MCPDebugKeys::fileReviewFilter());
        QVERIFY(filter);
        // A row beyond the coming filter result is chosen on purpose: one match remains, so row 3
        // no longer exists.
        review.body->selectRow(3);
        QTest::keyClicks(filter, QStringLiteral("SRC/"));
        drainEvents();
        // filtered() holds positions in the changeset, and the file added last is at 50. The count
        // label goes on showing the total of 51.
        QCOMPARE(review.body->filtered(), QList<int>{50});
        QCOMPARE(review.body->findChild<QListView *>(MCPDebugKeys::fileReviewFileList())->model()->rowCount(), 1);
        QCOMPARE(review.body->findChild<QLabel *>(MCPDebugKeys::fileReviewCount())->toolTip(),
                 QStringLiteral("51 个文件"));
        // The selection kept its position, now past the end: an empty panel.
        QCOMPARE(review.body->selectedIndex(), 3);
        QVERIFY(review.body->findChild<QWidget *>(MCPDebugKeys::fileReviewDiffEmpty()));
        // Rows are positions in the filtered list: row 0 is now the change at 50.
        review.body->selectRow(0);
        drainEvents();
        QVERIFY(!review.body->findChild<QWidget *>(MCPDebugKeys::fileReviewDiffEmpty()));
        QCOMPARE(review.body->findChild<QLabel *>(MCPDebugKeys::fileReviewDiffPath())->toolTip(),
                 QStringLiteral("app/src/x.cpp"));
        filter->clear();
        QTest::keyClicks(filter, QStringLiteral("nothing"));
        drainEvents();
        // With no match the list gives way to a message, but the filter field has to stay, or the
        // user could not undo the filter.
        QVERIFY(review.body->findChild<QLabel *>(MCPDebugKeys::fileReviewNoChanges()));
        QVERIFY(review.body->findChild<QLineEdit *>(MCPDebugKeys::fileReviewFilter()));
        review.dialog->reject();
        review.result();
    }

    void gitTabOnlyWithALog()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        FileChangeset set = sampleChangeset();
        {
            OpenReview review(container, set);
            QVERIFY(review.body->findChild<QToolButton *>(MCPDebugKeys::fileReviewTabGitLog()));
            review.body->findChild<QToolButton *>(MCPDebugKeys::fileReviewTabGitLog())->click();
            drainEvents();
            // The log takes the place of the file list, while the approve button stays within
            // reach on this tab.
            QVERIFY(!review.body->findChild<QListView *>(MCPDebugKeys::fileReviewFileList()));
            QVERIFY(review.body->findChild<QPushButton *>(MCPDebugKeys::fileReviewApprove())->isVisible());
            review.dialog->reject();
            review.result();
        }
        set.gitLog.clear();
        OpenReview review(container, set);
        QVERIFY(!review.body->findChild<QToolButton *>(MCPDebugKeys::fileReviewTabGitLog()));
        QVERIFY(review.body->findChild<QToolButton *>(MCPDebugKeys::fileReviewTabSideBySide()));
        review.dialog->reject();
        review.result();
    }

    void decisionsAskFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("expected");
        // Pairs the button in the review with the one in the confirmation it opens, followed by
        // the decision the task should return.
        QTest::newRow("approve") << MCPDebugKeys::text::fileReviewApprove << "file_review_confirm_approve" << true;
        QTest::newRow("reject") << MCPDebugKeys::text::fileReviewReject << "file_review_confirm_reject" << false;
    }

    void decisionsAskFirst()
    {
        QFETCH(QString, button);
        QFETCH(QString, confirm);
        QFETCH(bool, expected);
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        OpenReview review(container, sampleChangeset());
        auto *press = review.body->findChild<QPushButton *>(button);
        // The first press ends in a cancelled confirmation and the second in an accepted one. The
        // same pointer serves both, because the review stays open in between.
        press->click();
        drainEvents();
        // A cancelled confirmation leaves the review open.
        cancelConfirmation();
        QVERIFY(review.dialog->isVisible());
        // A finished task here would mean that cancelling had been taken for a decision.
        QVERIFY(!review.task->isReady());
        press->click();
        QVERIFY(answerConfirmation(confirm));
        QCOMPARE(review.result(), std::optional<bool>(expected));
    }

    void fallbackDiffOnAWorkerOnce()
    {
        ProviderContainer container(Screens::languageOverrides(QStringLiteral("zh_CN")));
        FileChangeset set;
        QStringList changed = lines(3000).split(QLatin1Char('\n'));
        changed[1500] = QStringLiteral("changed");
        set.changes = {
            item(QStringLiteral("big.txt"), FileChangeAction::write, lines(3000), changed.join(QLatin1Char('\n')))};
        OpenReview review(container, set);
        // Waits for the worker's result, however long the loaded machine takes.
        QTRY_VERIFY_WITH_TIMEOUT(review.body->findChild<QWidget *>(MCPDebugKeys::fileReviewUnifiedList()), 60000);
        FileDiffLineModel *rows = listModel(review.body, MCPDebugKeys::fileReviewUnifiedList());
        QVERIFY(rows);
        QCOMPARE(rows->index(2).data().toString(), QStringLiteral("@@ -1498,7 +1498,7 @@"));
        // Three header rows, then three lines before the change, the removed line, the added line
        // and three lines after it: 3 + 8 = 11.
        QCOMPARE(rows->rowCount(), 3 + 8);
        review.dialog->reject();
        review.result();
    }

    void cardRows()
    {
        ChatHarness h;
        // Declared before the windows so that it outlives both cards, which get its address.
        QHash<QString, bool> storage;
        auto *card = new FileChangesSection(h.container, sampleChangeset(), QStringLiteral("p"), &storage);
        auto window = fileChangeHost(card, 420, 400);
        // Five rows are shown, and the remaining 7 - 5 = 2 go into the line below them.
        QCOMPARE(card->findChildren<QWidget *>(MCPDebugKeys::llmFileChangesRow()).size(), 5);
        QCOMPARE(card->findChild<QLabel *>(MCPDebugKeys::llmFileChangesMore())->text(),
                 QStringLiteral("...还有 2 个文件"));
        QVERIFY(labelTexts(card, MCPDebugKeys::llmFileChangesPath())
                    .contains(QStringLiteral("src/old_name.cpp → src/new_name.cpp")));
        // The summary counts the listed changes, 7, and not fileCount, which is 9.
        QCOMPARE(labelTexts(card, MCPDebugKeys::llmFileChangesSummary()),
                 QStringList{QStringLiteral("AI 修改了 7 个文件")});
        QVERIFY(card->findChild<QWidget *>(MCPDebugKeys::llmFileChangesDiff()));
        QVERIFY(card->findChild<QWidget *>(MCPDebugKeys::llmFileChangesLog()));
        // Exactly five changes need no line for the rest. Clearing diff and log shows that their
        // sections depend on having content.
        FileChangeset five = sampleChangeset();
        five.changes = five.changes.mid(0, 5);
        five.diff.clear();
        five.gitLog.clear();
        auto *small = new FileChangesSection(h.container, five, QStringLiteral("p"), &storage);
        auto other = fileChangeHost(small, 420, 300);
        QCOMPARE(small->findChildren<QWidget *>(MCPDebugKeys::llmFileChangesRow()).size(), 5);
        QVERIFY(!small->findChild<QLabel *>(MCPDebugKeys::llmFileChangesMore()));
        QVERIFY(!small->findChild<QWidget *>(MCPDebugKeys::llmFileChangesDiff()));
        QVERIFY(!small->findChild<QWidget *>(MCPDebugKeys::llmFileChangesLog()));
    }

    void cardResolvesTheStagingRun_data()
    {
        QTest::addColumn<QString>("runId");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("notice");
        // In the expected call, a2 is the approval found for R2, 0 stands for approve and 1 for
        // reject, then come project and run. The notice takes its 9 from fileCount.
        QTest::newRow("approve R2") << "R2" << MCPDebugKeys::text::fileReviewApprove << "file_review_confirm_approve"
                                    << QStringList{QStringLiteral("a2:0:p:R2")}
                                    << QStringLiteral("已应用 9 个文件变更");
        QTest::newRow("reject R2") << "R2" << MCPDebugKeys::text::fileReviewReject << "file_review_confirm_reject"
                                   << QStringList{QStringLiteral("a2:1:p:R2")}
                                   << QStringLiteral("已拒绝文件变更，暂存已清理");
        // No approval is pending for R3, so the decision ends in an error notice and nothing
        // reaches the resolution gateway.
        QTest::newRow("none of R3") << "R3" << MCPDebugKeys::text::fileReviewApprove << "file_review_confirm_approve"
                                    << QStringList()
                                    << QStringLiteral("操作失败: ")
                                           + publicErrorMessage(
                                               StateError(QStringLiteral("pending Run approval not found")));
    }

    void cardResolvesTheStagingRun()
    {
        QFETCH(QString, runId);
        QFETCH(QString, button);
        QFETCH(QString, confirm);
        QFETCH(QStringList, calls);
        QFETCH(QString, notice);
        CardRig rig;
        // The approval of another run comes first, so taking the first pending one instead of
        // matching the run would send a1.
        rig.workspace.pendingApprovals = {pending(QStringLiteral("a1"), QStringLiteral("R1")),
                                          pending(QStringLiteral("a2"), QStringLiteral("R2"))};
        FileChangeset set = sampleChangeset();
        set.id = runId;
        rig.open(set);
        QVERIFY(rig.dialog);
        rig.dialog->findChild<QPushButton *>(button)->click();
        QVERIFY(answerConfirmation(confirm));
        rig.finish();
        // The approvals are listed once, for project p, also when no match is found afterwards.
        QCOMPARE(rig.workspace.calls, QStringList{QStringLiteral("approvals:p")});
        QCOMPARE(rig.resolution.calls, calls);
        QCOMPARE(fileChangeNotice(rig.h.container), notice);
        // The button has to be usable again with its usual text after success and failure alike,
        // so the user can open the review once more.
        QVERIFY(rig.reviewButton()->isEnabled());
        QCOMPARE(rig.reviewButton()->text(), QStringLiteral("审核变更"));
    }

    void cardClosedDialogSendsNothing()
    {
        CardRig rig;
        rig.open(sampleChangeset());
        QVERIFY(rig.dialog);
        rig.dialog->findChild<QToolButton *>(MCPDebugKeys::fileReviewClose())->click();
        rig.finish();
        // Without a decision the flow ends before the approvals are even listed, and it leaves no
        // notice.
        QVERIFY(rig.workspace.calls.isEmpty());
        QVERIFY(rig.resolution.calls.isEmpty());
        QVERIFY(fileChangeNotice(rig.h.container).isEmpty());
        QVERIFY(rig.reviewButton()->isEnabled());
    }

    void cardFailingListing()
    {
        CardRig rig;
        const StateError failure(QStringLiteral("本地处理服务在精简版中不可用"));
        // Makes the listing itself fail. The flow has to catch this: finish() returns, the message
        // becomes a notice, and no resolution is sent.
        rig.workspace.approvalsFailure = std::make_exception_ptr(failure);
        rig.open(sampleChangeset());
        QVERIFY(rig.dialog);
        rig.dialog->findChild<QPushButton *>(MCPDebugKeys::fileReviewReject())->click();
        QVERIFY(answerConfirmation(QStringLiteral("file_review_confirm_reject")));
        rig.finish();
        QVERIFY(rig.resolution.calls.isEmpty());
        QCOMPARE(fileChangeNotice(rig.h.container), QStringLiteral("操作失败: ") + publicErrorMessage(failure));
        QVERIFY(rig.reviewButton()->isEnabled());
        QCOMPARE(rig.reviewButton()->text(), QStringLiteral("审核变更"));
    }

    void bubblePlacesTheCardUnderAnAnswerWithChanges()
    {
        ChatHarness h;
        QHash<QString, bool> storage;
        auto *bubble = new ChatMessageBubble(h.container, &storage);
        auto window = fileChangeHost(bubble, 800, 500);
        ChatMessage answer;
        answer.id = QStringLiteral("m1");
        answer.role = MessageRole::assistant;
        answer.content = QStringLiteral("done");
        answer.status = MessageStatus::completed;
        answer.fileChangeset = sampleChangeset();
        // The card needs a project, so a message with changes shows none while the current project
        // is unset.
        h.container.notifier(currentProjectProvider).setProject(std::nullopt);
        bubble->setMessage(answer);
        drainEvents();
        QVERIFY(!bubble->findChild<FileChangesSection *>());
        h.container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), QStringLiteral("t")));
        // The text differs by a full stop, so the second setMessage gets a changed message along
        // with the new project.
        answer.content = QStringLiteral("done.");
        bubble->setMessage(answer);
        drainEvents();
        QVERIFY(bubble->findChild<FileChangesSection *>());
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }

    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        // Set before the widgets are built, so that they are created in the look of this row.
        Screens::applyLook(dark);
        const QString tag = language + (dark ? QStringLiteral("_dark") : QString());
        ChatHarness h(Screens::languageOverrides(language));
        QHash<QString, bool> storage;
        auto *card = new FileChangesSection(h.container, sampleChangeset(), QStringLiteral("p"), &storage);
        auto window = fileChangeHost(card, 460, 300);
        // Opens the diff section of the card so that the picture shows its content. The header
        // name is looked up below that section because the log section may have one too.
        card->findChild<QWidget *>(MCPDebugKeys::llmFileChangesDiff())
            ->findChild<QAbstractButton *>(MCPDebugKeys::llmRunWorkspaceEntryHeader())
            ->click();
        drainEvents();
        // A layout whose height does not depend on its width answers -1, and the size hint is used
        // then. The height does not go below 200.
        window->resize(460,
                       std::max(200, window->layout()->heightForWidth(460) > 0 ? window->layout()->heightForWidth(460)
                                                                               : window->sizeHint().height()));
        drainEvents();
        QVERIFY(Screens::shoot(window.get(), QStringLiteral("llm_file_changes_card_") + tag + QStringLiteral(".png")));

        OpenReview review(h.container, sampleChangeset(), 1100, 760);
        QVERIFY(
            Screens::shoot(review.dialog, QStringLiteral("llm_file_review_unified_") + tag + QStringLiteral(".png")));
        review.body->setViewMode(FileChangesReviewDialog::ViewMode::sideBySide);
        drainEvents();
        QVERIFY(Screens::shoot(review.dialog, QStringLiteral("llm_file_review_side_") + tag + QStringLiteral(".png")));
        review.body->setViewMode(FileChangesReviewDialog::ViewMode::gitLog);
        drainEvents();
        QVERIFY(Screens::shoot(review.dialog, QStringLiteral("llm_file_review_git_") + tag + QStringLiteral(".png")));
        review.body->setViewMode(FileChangesReviewDialog::ViewMode::unified);
        // Row 5, counted from 0, is the binary file of the sample changeset.
        review.body->selectRow(5);
        drainEvents();
        QVERIFY(
            Screens::shoot(review.dialog, QStringLiteral("llm_file_review_binary_") + tag + QStringLiteral(".png")));
        // This review has to be closed first: the next one is found by the same object name among
        // the visible windows.
        review.dialog->reject();
        review.result();

        // 560 pixels instead of 1100, for the picture of the narrow layout.
        OpenReview narrow(h.container, sampleChangeset(), 560, 700);
        QVERIFY(
            Screens::shoot(narrow.dialog, QStringLiteral("llm_file_review_compact_") + tag + QStringLiteral(".png")));
        narrow.dialog->reject();
        narrow.result();
        // init() covers this class alone; restoring the light look here keeps a dark row from
        // reaching whatever runs next in the same process.
        Screens::applyLook(false);
    }
};

APP_TEST(TestFileChanges)
#include "test_file_changes.moc"
