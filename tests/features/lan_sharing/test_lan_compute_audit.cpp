/*
 * Tests the list of compute execution receipts from its paged loading up to the widgets that show
 * it. A loader override records each query and then suspends until the test completes or fails the
 * matching reply by index, so the states in between can be checked without timing. AuditRig holds
 * this loader with its provider container, and PageRig puts the real page over it in a navigator,
 * where width decides between a side panel and a pushed detail page. Models, the tile delegate and
 * the detail widget are also tested directly on hand-made records. Reply indices follow the order
 * of requests, so a failed or outdated request still uses up its number.
 */
#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/navigation/navigator.h"
#include "core/widgets/controls/segmented_button.h"
#include "features/lan_sharing/presentation/utils/lan_compute_audit_format.h"
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_list.h"
#include "features/lan_sharing/ui/pages/compute_audit/lan_compute_audit_page.h"
#include "features/lan_sharing/ui/widgets/compute/lan_compute_audit_detail.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/pending_replies.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

// QTest::addColumn and QFETCH carry values by metatype, which is how this enum can be a data
// column further down.
Q_DECLARE_METATYPE(LanComputeAuditOutcome)

namespace {

// Derives all times from completedAt: 3000 gives a start of 1800, a duration of 1200 ms, and a
// recorded time of 3005. The id also ends the model id, so a text search such as "qwen-7b-b" can
// single out one record, while the node ids and the uid are the same in each. Only a failed
// receipt gets a failure code. The signature fields stay at their defaults.
LanComputeReceiptAuditRecord receipt(const QString &id, bool succeeded, qint64 completedAt)
{
    LanComputeReceiptAuditRecord record;
    record.executionId = id;
    record.succeeded = succeeded;
    record.completedAtUnixMs = completedAt;
    record.startedAtUnixMs = completedAt - 1200;
    record.recordedAtUnixMs = completedAt + 5;
    record.consumerNodeId = QStringLiteral("consumer-node-0000001");
    record.providerNodeId = QStringLiteral("provider-1");
    record.consumerUid = QStringLiteral("alice");
    record.pluginId = QStringLiteral("llm-runner");
    record.modelId = QStringLiteral("qwen-7b-") + id;
    record.requestBytes = 2048;
    record.responseBytes = 4096;
    if (!succeeded)
        record.failureCode = QStringLiteral("OOM");
    return record;
}

// The space given here is what the notifier must send back as spaceId when it asks for the page
// after this one.
LanComputeReceiptAuditPage pageOf(const QString &space, QList<LanComputeReceiptAuditRecord> records, bool hasMore)
{
    return LanComputeReceiptAuditPage{space, std::move(records), hasMore};
}

// The audit providers over a page loader answered by hand.
struct AuditRig
{
    // The loader captures this, so a rig has to stay where it was built. The language only feeds
    // the overrides and has to be known before the container exists.
    explicit AuditRig(const QString &language = QStringLiteral("zh_CN"))
    {
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(lanComputeReceiptPageLoaderProvider.overrideWithValue(LanComputeReceiptPageLoader(
            [this](LanComputeReceiptQuery query) -> QCoro::Task<LanComputeReceiptAuditPage> {
                // Recorded before the coroutine suspends, so a test can count and inspect a
                // request while its page is still outstanding. queries[n] belongs to reply n in
                // pages.
                queries.push_back(query);
                auto waiter = pages.wait();
                LanComputeReceiptAuditPage page = co_await waiter;
                co_return page;
            })));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    // Listening builds the provider, which sends the first query at once. The caller has to hold
    // the returned subscription for as long as the provider should stay listened to; the callback
    // is empty because tests read the state directly.
    Subscription keep()
    {
        return container->listen(lanComputeAuditProvider, [](const AsyncValue<LanComputeAuditState> *,
                                                             const AsyncValue<LanComputeAuditState> &) {});
    }
    AsyncValue<LanComputeAuditState> value() const { return container->read(lanComputeAuditProvider); }
    // Dereferences the value without a check, so call it, and ids() which relies on it, only after
    // a page has arrived. While loading for the first time or after a failed first page, use
    // value() instead.
    LanComputeAuditState state() const { return *value().valueOrNull(); }
    LanComputeAuditNotifier &notifier() { return container->notifier(lanComputeAuditProvider); }
    QStringList ids() const
    {
        QStringList out;
        for (const LanComputeReceiptAuditRecord &record : state().records)
            out << record.executionId;
        return out;
    }

    // Declared before the container and so destroyed after it: the loader held there reaches both
    // pages and queries through this.
    PendingReplies<LanComputeReceiptAuditPage> pages;
    std::vector<LanComputeReceiptQuery> queries;
    std::unique_ptr<ProviderContainer> container;
};

// Newest first, with "b" the only failure. Tests cut it in two: mid(0, 2) is a first page ending
// at "b", mid(2) the further page holding just "c".
const QList<LanComputeReceiptAuditRecord> kThree{receipt(QStringLiteral("a"), true, 3000),
                                                 receipt(QStringLiteral("b"), false, 2000),
                                                 receipt(QStringLiteral("c"), true, 1000)};

// A page in a navigator, as the panel pushes it.
struct PageRig
{
    // Transitions of zero length let a pushed page be examined without waiting for an animation.
    // The width picks the layout under test: 1280 gets the side panel, 560 does not.
    explicit PageRig(int width, const QString &language = QStringLiteral("zh_CN"))
        : audit(language)
    {
        navigator.setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        page = new LanComputeAuditPage(*audit.container);
        navigator.setRoot(page);
        navigator.resize(width, 720);
        navigator.show();
    }
    // Answers the latest request, whichever number it has. Replies already completed or failed
    // still count, so after a failed first load and a retry the count is 2 and index 1 is
    // completed. At least one request must have been made. Events are then processed so that
    // queued widget updates are done before the caller checks anything.
    void answer(QList<LanComputeReceiptAuditRecord> records, bool hasMore = false)
    {
        audit.pages.complete(int(audit.pages.count()) - 1, pageOf(QStringLiteral("s1"), std::move(records), hasMore));
        QCoreApplication::processEvents();
    }

    // The order of these members matters: the fake platform is in place before the container and
    // widgets are built, and the navigator is destroyed before the container that was handed to
    // its page.
    FakePlatform platform;
    AuditRig audit;
    Navigator navigator;
    LanComputeAuditPage *page = nullptr;
};

} // namespace

// QtTest runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. The tests build their own rigs or models, so no records or replies carry over from
// one to the next.
class TestLanComputeAudit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first query has an empty cursor. The second takes its cursor from the last row held, "b"
    // completed at 2000, and its space from the first answer. The id goes along with the time
    // because the time alone could not tell apart records completed in the same millisecond.
    void pagesFollowTheLastRecordsCursor()
    {
        AuditRig rig;
        const Subscription keep = rig.keep();
        QCOMPARE(rig.queries.size(), size_t(1));
        QCOMPARE(rig.queries[0].pageSize, 50);
        QCOMPARE(rig.queries[0].spaceId, QString());
        QCOMPARE(rig.queries[0].beforeCompletedAtUnixMs, 0);
        QCOMPARE(rig.queries[0].beforeExecutionId, QString());
        rig.pages.complete(0, pageOf(QStringLiteral("s1"), kThree.mid(0, 2), true));
        QCOMPARE(rig.ids(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        rig.notifier().loadMore();
        QVERIFY(rig.state().isLoadingMore);
        QCOMPARE(rig.queries.size(), size_t(2));
        QCOMPARE(rig.queries[1].spaceId, QStringLiteral("s1"));
        QCOMPARE(rig.queries[1].pageSize, 50);
        QCOMPARE(rig.queries[1].beforeCompletedAtUnixMs, 2000);
        QCOMPARE(rig.queries[1].beforeExecutionId, QStringLiteral("b"));
        // While a page loads, another loadMore asks for nothing.
        rig.notifier().loadMore();
        QCOMPARE(rig.queries.size(), size_t(2));
        rig.pages.complete(1, pageOf(QStringLiteral("s1"), kThree.mid(2), false));
        QCOMPARE(rig.ids(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QVERIFY(!rig.state().isLoadingMore);
        QVERIFY(!rig.state().hasMore);
        // Without further pages nothing is asked for.
        rig.notifier().loadMore();
        QCOMPARE(rig.queries.size(), size_t(2));
    }

    // The cursor comes from the last row, so an empty page leaves nothing to continue from. The
    // request count stays at 1 even though the page claims hasMore.
    void loadMoreNeedsRows()
    {
        AuditRig rig;
        const Subscription keep = rig.keep();
        rig.pages.complete(0, pageOf(QStringLiteral("s1"), {}, true));
        rig.notifier().loadMore();
        QCOMPARE(rig.queries.size(), size_t(1));
    }

    // A failed further page must not turn the whole value into an error: the rows stay, and
    // hasMore stays true so that the same page can be asked for again.
    void failingFurtherPageKeepsTheRows()
    {
        AuditRig rig;
        const Subscription keep = rig.keep();
        rig.pages.complete(0, pageOf(QStringLiteral("s1"), kThree.mid(0, 2), true));
        rig.notifier().loadMore();
        const auto failure =
            std::make_exception_ptr(StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版")));
        rig.pages.fail(1, failure);
        QCOMPARE(rig.ids(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(rig.state().hasMore);
        QVERIFY(!rig.state().isLoadingMore);
        QCOMPARE(rig.state().loadMoreError, publicErrorMessage(failure));
        // The comparison above would also hold if both texts were empty, so the text is checked on
        // its own.
        QVERIFY(!rig.state().loadMoreError.isEmpty());
        // The retry asks for the same page again and clears the text meanwhile.
        rig.notifier().loadMore();
        QCOMPARE(rig.state().loadMoreError, QString());
        QCOMPARE(rig.queries.back().beforeExecutionId, QStringLiteral("b"));
    }

    // With no rows to keep, a failed first page is an error of the whole value rather than a
    // loadMoreError. A refresh then goes back to loading without a value, and its request is
    // number 1.
    void failingFirstPageThenRefresh()
    {
        AuditRig rig;
        const Subscription keep = rig.keep();
        rig.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("lite"))));
        QVERIFY(rig.value().hasError());
        rig.notifier().refresh();
        QVERIFY(rig.value().isLoading());
        QVERIFY(!rig.value().hasValue());
        rig.pages.complete(1, pageOf(QStringLiteral("s1"), kThree, false));
        QCOMPARE(rig.ids().size(), 3);
    }

    // Three requests are open in turn: 0 is the first page, 1 the further page, 2 the refresh.
    // They are answered in the order 0, 2, 1, so the outdated page arrives when newer rows are
    // already in place.
    void furtherPageAfterRefreshIsDropped()
    {
        AuditRig rig;
        const Subscription keep = rig.keep();
        rig.pages.complete(0, pageOf(QStringLiteral("s1"), kThree.mid(0, 2), true));
        rig.notifier().loadMore();
        rig.notifier().refresh();
        rig.pages.complete(2, pageOf(QStringLiteral("s1"), {receipt(QStringLiteral("x"), true, 9000)}, true));
        QCOMPARE(rig.ids(), QStringList{QStringLiteral("x")});
        // The older further page lands late and is dropped.
        rig.pages.complete(1, pageOf(QStringLiteral("s1"), kThree.mid(2), false));
        QCOMPARE(rig.ids(), QStringList{QStringLiteral("x")});
        // The late page said hasMore false, so true here shows that its flag was dropped along
        // with its rows.
        QVERIFY(rig.state().hasMore);
        QVERIFY(!rig.state().isLoadingMore);
    }

    // Each row names an outcome, a search text and the ids that should remain, in order. Outcome
    // and text must both match, and the text is trimmed and compared without regard to case.
    void filtersCombineOutcomeAndText_data()
    {
        QTest::addColumn<LanComputeAuditOutcome>("outcome");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // clang-format off
        QTest::newRow("all") << LanComputeAuditOutcome::all << "" << QStringList{"a", "b", "c"};
        QTest::newRow("succeeded") << LanComputeAuditOutcome::succeeded << "" << QStringList{"a", "c"};
        // A query of blanks counts as no query, which leaves the outcome as the only condition.
        QTest::newRow("failed") << LanComputeAuditOutcome::failed << "  " << QStringList{"b"};
        QTest::newRow("device, any case") << LanComputeAuditOutcome::all << " CUDA:7 " << QStringList{"a"};
        // Only "a" has this device and "a" succeeded, so nothing meets both conditions.
        QTest::newRow("device and failed") << LanComputeAuditOutcome::failed << "cuda:7" << QStringList{};
        QTest::newRow("model") << LanComputeAuditOutcome::all << "qwen-7b-b" << QStringList{"b"};
        QTest::newRow("provider") << LanComputeAuditOutcome::succeeded << "provider-1" << QStringList{"a", "c"};
        // All three records have this uid, so searching it would show every row instead of none.
        QTest::newRow("consumer uid is not searched") << LanComputeAuditOutcome::all << "alice" << QStringList{};
        QTest::newRow("failure code is not searched") << LanComputeAuditOutcome::all << "oom" << QStringList{};
        // clang-format on
    }
    void filtersCombineOutcomeAndText()
    {
        QFETCH(LanComputeAuditOutcome, outcome);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        LanComputeAuditRecordModel model;
        LanComputeAuditFilterModel filter;
        // The testers check the model contract on every change and report a breach as a test
        // failure. The one on the filter exists before the source is attached, so it also watches
        // that step.
        QAbstractItemModelTester sourceTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&model);
        QList<LanComputeReceiptAuditRecord> records = kThree;
        // The searched device is second in the list, so the match has to look beyond the first
        // entry.
        records[0].deviceIds = {QStringLiteral("cuda:0"), QStringLiteral("cuda:7")};
        model.setRecords(records);
        filter.setOutcome(outcome);
        filter.setQuery(query);
        QStringList ids;
        for (int row = 0; row < filter.rowCount(); ++row)
            ids << filter.index(row, 0).data(LanComputeAuditRecordModel::ExecutionIdRole).toString();
        QCOMPARE(ids, shown);
    }

    // When the new list begins with the rows already held, setRecords inserts only the tail. A
    // reset would make an attached view lose its current index and selection each time a further
    // page arrives. A list that does not continue the old one, here just "c" after "a", "b", "c",
    // does reset.
    void aFurtherPageInsertsRows()
    {
        LanComputeAuditRecordModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(kThree.mid(0, 2));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRecords(kThree);
        QCOMPARE(inserted.size(), 1);
        // The second argument of rowsInserted is the first new row: two rows were held, so the
        // insertion starts at row 2.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(reset.size(), 0);
        model.setRecords(kThree.mid(2));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.index(0, 0).data(LanComputeAuditRecordModel::AutomationKeyRole).toString(),
                 QStringLiteral("lan_compute_audit_record_c"));
    }

    // The role gives 0 for valid, 1 for failed and 2 for unverified. The first two records share
    // the same default verification result and differ only in algorithm and certificate
    // fingerprint, so the default result alone must not pass as a valid signature.
    void unsetSignatureIsNotValid()
    {
        LanComputeAuditRecordModel model;
        LanComputeReceiptAuditRecord unset = receipt(QStringLiteral("u"), true, 10);
        LanComputeReceiptAuditRecord valid = unset;
        valid.executionId = QStringLiteral("v");
        valid.signatureAlgorithm = QStringLiteral("ed25519");
        valid.providerCertificateSha256 = QByteArray(32, 1);
        LanComputeReceiptAuditRecord invalid = valid;
        invalid.signatureVerification = {1, QStringLiteral("PROVIDER_SIGNATURE_VERIFICATION_INVALID")};
        model.setRecords({unset, valid, invalid});
        QCOMPARE(model.index(0, 0).data(LanComputeAuditRecordModel::SignatureRole).toInt(), 2);
        QCOMPARE(model.index(1, 0).data(LanComputeAuditRecordModel::SignatureRole).toInt(), 0);
        QCOMPARE(model.index(2, 0).data(LanComputeAuditRecordModel::SignatureRole).toInt(), 1);
        AuditRig rig;
        // The delegate takes its texts through this callback, which refers to the rig; the rig is
        // therefore declared first and outlives it.
        LanComputeAuditTileDelegate delegate(
            [&rig](const char *key, const char *fallback) { return lanTr(rig.container.get(), key, fallback); });
        QCOMPARE(delegate.signatureTooltip(2), QStringLiteral("未验证"));
        QCOMPARE(delegate.signatureTooltip(1), QStringLiteral("Provider 签名未通过验证"));
        QCOMPARE(delegate.signatureTooltip(0), QStringLiteral("签名有效"));
    }

    // Covers the edge cases of both lines. A node id of 16 characters is shown whole, while one of
    // 17 is cut to its first 8 and last 6. A completion time of 0 reads as a dash, and since the
    // start of 500 lies after it, the duration of -500 is shown as 0 ms.
    void tileSubtitle()
    {
        LanComputeAuditRecordModel model;
        LanComputeReceiptAuditRecord record = receipt(QStringLiteral("e"), true, 0);
        record.startedAtUnixMs = 500;
        record.consumerNodeId = QStringLiteral("0123456789abcdef");
        record.providerNodeId = QStringLiteral("0123456789abcdefg");
        model.setRecords({record});
        const QStringList lines =
            model.index(0, 0).data(LanComputeAuditRecordModel::SubtitleRole).toString().split('\n');
        QCOMPARE(lines.at(0), QStringLiteral("0123456789abcdef → 01234567…bcdefg"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("— · 0 ms · ")), qPrintable(lines.at(1)));
    }

    // Follows the body from loading to error, and through the retry button back to loading and on
    // to the list. Refresh is disabled while the first page loads and enabled again once it has
    // failed.
    void failingFirstPageShowsRetryWithFocus()
    {
        PageRig rig(1280);
        // Keyboard focus is only given inside an active window, so the hasFocus check further down
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&rig.navigator));
        QCOMPARE(rig.page->bodyState(), QStringLiteral("loading"));
        QVERIFY(!rig.page->findChild<QToolButton *>(MCPDebugKeys::lanComputeAuditRefresh())->isEnabled());
        rig.audit.pages.fail(
            0, std::make_exception_ptr(StateError(QStringLiteral("本地处理服务在精简版中不可用，请升级到完整版"))));
        QCOMPARE(rig.page->bodyState(), QStringLiteral("error"));
        // The label has the page's own wording, not the message of the StateError that caused it.
        QCOMPARE(rig.page->findChild<QLabel *>(MCPDebugKeys::lanComputeAuditErrorText())->text(),
                 QStringLiteral("执行记录加载失败"));
        auto *retry = rig.page->findChild<QPushButton *>(MCPDebugKeys::lanComputeAuditRetry());
        QCOMPARE(retry->text(), QStringLiteral("重试"));
        // Focus may arrive only after further events have run, so this polls instead of checking
        // once.
        QTRY_VERIFY(retry->hasFocus());
        QVERIFY(rig.page->findChild<QToolButton *>(MCPDebugKeys::lanComputeAuditRefresh())->isEnabled());
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(rig.page->bodyState(), QStringLiteral("loading"));
        rig.answer(kThree);
        QCOMPARE(rig.page->bodyState(), QStringLiteral("list"));
    }

    // With no selection the side panel follows the first row that passes the filter: "a" at first,
    // then "b" under failed. An activated row takes precedence over that for as long as it passes
    // the filter.
    void wideShowsTheFirstFilteredRecordBeside()
    {
        PageRig rig(1280);
        rig.answer(kThree);
        QVERIFY(rig.page->hasSidePanel());
        QCOMPARE(rig.page->shownExecutionId().value_or(QString()), QStringLiteral("a"));
        QCOMPARE(rig.page->highlightedExecutionId(), QStringLiteral("a"));
        QCOMPARE(rig.page->sideDetail()->record().executionId, QStringLiteral("a"));
        auto *outcomes = rig.page->findChild<SegmentedButton *>(MCPDebugKeys::lanComputeAuditOutcome());
        QTest::mouseClick(outcomes->segment(QStringLiteral("failed")), Qt::LeftButton);
        QCOMPARE(rig.page->shownExecutionId().value_or(QString()), QStringLiteral("b"));
        QTest::mouseClick(outcomes->segment(QStringLiteral("all")), Qt::LeftButton);
        // A selection survives a filter that hides it.
        rig.page->activateRow(2);
        QCOMPARE(rig.page->shownExecutionId().value_or(QString()), QStringLiteral("c"));
        auto *search = rig.page->findChild<QLineEdit *>(MCPDebugKeys::lanComputeAuditSearch());
        QTest::keyClicks(search, QStringLiteral("qwen-7b-b"));
        QCOMPARE(rig.page->filterModel()->rowCount(), 1);
        // "c" is hidden now, so the panel falls back to the first visible row. The selection
        // itself is kept, which is why clearing the search brings "c" back.
        QCOMPARE(rig.page->shownExecutionId().value_or(QString()), QStringLiteral("b"));
        search->clear();
        QCOMPARE(rig.page->shownExecutionId().value_or(QString()), QStringLiteral("c"));
        QCOMPARE(rig.page->sideDetail()->record().executionId, QStringLiteral("c"));
        // Nothing passes: the filtered empty view, no footer without more pages.
        QTest::keyClicks(search, QStringLiteral("nothing"));
        QCOMPARE(rig.page->bodyState(), QStringLiteral("empty"));
        QCOMPARE(rig.page->findChild<QLabel *>(MCPDebugKeys::lanComputeAuditEmptyText())->text(),
                 QStringLiteral("没有匹配的执行记录"));
        QVERIFY(!rig.page->findChild<QWidget *>(MCPDebugKeys::lanComputeAuditFooter())->isVisible());
        // With no row left to fall back on, the side panel shows its placeholder instead of a
        // stale record.
        QVERIFY(rig.page->findChild<QLabel *>(MCPDebugKeys::lanComputeAuditPlaceholder())->isVisible());
    }

    // Without a side panel no record is shown or highlighted by default, and clicking a row pushes
    // a page of its own. The highlight stays empty even afterwards, as the details are not beside
    // the list.
    void narrowPushesTheDetailPage()
    {
        PageRig rig(560);
        rig.answer(kThree);
        QVERIFY(!rig.page->hasSidePanel());
        QCOMPARE(rig.page->highlightedExecutionId(), QString());
        QVERIFY(!rig.page->shownExecutionId());
        QListView *list = rig.page->list();
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(rig.page->filterModel()->index(1, 0)).center());
        // The cast yields null if another page is on top, and the check after it ends the test
        // before the pointer is used.
        auto *detailPage = qobject_cast<LanComputeAuditDetailPage *>(rig.navigator.top());
        QVERIFY(detailPage);
        QCOMPARE(detailPage->detail()->record().executionId, QStringLiteral("b"));
        QCOMPARE(rig.page->highlightedExecutionId(), QString());
    }

    // One button serves both cases: it offers more rows, hides while they load, and returns as a
    // retry when the load fails. The two rows already there stay through the failure.
    void footerOffersMoreAndShowsItsFailure()
    {
        PageRig rig(1280);
        rig.answer(kThree.mid(0, 2), true);
        auto *more = rig.page->findChild<QPushButton *>(MCPDebugKeys::lanComputeAuditLoadMore());
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("加载更多"));
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(!more->isVisible());
        rig.audit.pages.fail(1, std::make_exception_ptr(StateError(QStringLiteral("lite"))));
        QCOMPARE(rig.page->filterModel()->rowCount(), 2);
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("重试"));
        auto *error = rig.page->findChild<QLabel *>(MCPDebugKeys::lanComputeAuditFooterError());
        QVERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        QTest::mouseClick(more, Qt::LeftButton);
        // This completes request 2, the retry, since 0 was the first page and 1 the failed one.
        // hasMore defaults to false, so the button goes away.
        rig.answer(kThree.mid(2));
        QCOMPARE(rig.page->filterModel()->rowCount(), 3);
        QVERIFY(!more->isVisible());
    }

    // Looks at a record with gaps. A start of 5000 after a completion at 1000 gives 0 ms rather
    // than a negative duration, and a recorded time of 0 reads as a dash. Some empty fields keep
    // their row with a dash, others have no row at all.
    void detailRows()
    {
        FakePlatform platform;
        AuditRig rig;
        LanComputeReceiptAuditRecord record = receipt(QStringLiteral("exec-1"), false, 1000);
        record.startedAtUnixMs = 5000;
        record.recordedAtUnixMs = 0;
        record.requestSha256 = QByteArray::fromHex("0010");
        record.runtimeVersion = QStringLiteral("2.1");
        LanComputeAuditDetail detail(*rig.container, record);
        detail.resize(420, 900);
        detail.show();
        // Returns a marker for an absent row, so that a missing label fails the comparison with
        // readable output instead of dereferencing null.
        const auto value = [&](const QString &label) {
            ComputeAuditDetailRow *row = detail.row(label);
            return row ? row->valueText() : QStringLiteral("<none>");
        };
        QCOMPARE(value(QStringLiteral("执行耗时")), QStringLiteral("0 ms"));
        QCOMPARE(value(QStringLiteral("本地记录时间")), QStringLiteral("—"));
        QCOMPARE(value(QStringLiteral("失败代码")), QStringLiteral("OOM"));
        QCOMPARE(value(QStringLiteral("请求 SHA-256")), QStringLiteral("0010"));
        // Runtime is absent although runtimeVersion is set to 2.1: a version without a runtime
        // name does not make a row. The labels go through fromUtf8 because one of them is not
        // ASCII.
        for (const char *left : {"Revision", "Precision", "Quantization", "Runtime", "模型制品 SHA-256"})
            QVERIFY2(!detail.row(QString::fromUtf8(left)), left);
        // An unset signature field is not a valid signature.
        QCOMPARE(value(QStringLiteral("Provider 公钥签名")), QStringLiteral("未验证"));
        QCOMPARE(value(QStringLiteral("签名算法")), QStringLiteral("—"));
        // An empty fingerprint reads "—" and has nothing to copy.
        QCOMPARE(value(QStringLiteral("证书 SHA-256")), QStringLiteral("—"));
        QVERIFY(!detail.row(QStringLiteral("证书 SHA-256"))->copyButton()->isEnabled());
        QVERIFY(!detail.row(QStringLiteral("Reservation ID"))->copyButton()->isEnabled());
        QToolButton *copy = detail.row(QStringLiteral("Execution ID"))->copyButton();
        QVERIFY(copy->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(platform.clipboard->currentText, QStringLiteral("exec-1"));
        QTest::mouseClick(detail.findChild<QPushButton *>(MCPDebugKeys::lanComputeAuditCopyDiagnostics()),
                          Qt::LeftButton);
        QCOMPARE(platform.clipboard->currentText, computeAuditDiagnosticSummary(record));
        // The summary keeps the key of an empty field with nothing after the equals sign, unlike
        // the widget, which shows a dash.
        QVERIFY(platform.clipboard->currentText.contains(QStringLiteral("\nprovider_certificate_sha256=\n")));
        // Copying the summary also posts a success notice through the feedback provider, which is
        // read from the same container the widget was given.
        const std::optional<AppFeedbackEvent> notice = rig.container->read(appFeedbackProvider);
        QVERIFY(notice);
        QCOMPARE(notice->severity, AppFeedbackSeverity::success);
        QCOMPARE(notice->message, QStringLiteral("诊断摘要已复制"));
    }

    // The counterpart of the gaps above: filled optional fields get their rows, and a succeeded
    // record has no failure code row.
    void detailWithEveryField()
    {
        FakePlatform platform;
        AuditRig rig;
        LanComputeReceiptAuditRecord record = receipt(QStringLiteral("exec-2"), true, 1000);
        record.workerType = 1;
        record.revision = QStringLiteral("r3");
        record.runtime = QStringLiteral("vllm");
        record.modelArtifactSha256 = QByteArray::fromHex("0aff");
        record.signatureAlgorithm = QStringLiteral("ed25519");
        record.providerCertificateSha256 = QByteArray::fromHex("00ff");
        LanComputeAuditDetail detail(*rig.container, record);
        // Much narrower than the 420 used above, so that the long model id no longer fits beside
        // its label and the row switches to its stacked form. The check polls for this, as the
        // layout may settle only once events have run.
        detail.resize(240, 900);
        detail.show();
        QCOMPARE(detail.row(QStringLiteral("Worker 类型"))->valueText(), QStringLiteral("DASKEL"));
        QCOMPARE(detail.row(QStringLiteral("Revision"))->valueText(), QStringLiteral("r3"));
        QCOMPARE(detail.row(QStringLiteral("Runtime"))->valueText(), QStringLiteral("vllm"));
        QCOMPARE(detail.row(QStringLiteral("模型制品 SHA-256"))->valueText(), QStringLiteral("0aff"));
        QCOMPARE(detail.row(QStringLiteral("Provider 公钥签名"))->valueText(), QStringLiteral("签名有效"));
        QVERIFY(!detail.row(QStringLiteral("失败代码")));
        QTRY_VERIFY(detail.row(QStringLiteral("Model ID"))->isStacked());
        QTest::mouseClick(detail.row(QStringLiteral("证书 SHA-256"))->copyButton(), Qt::LeftButton);
        // The leading zero byte must survive as "00" in the copied hex text.
        QCOMPARE(platform.clipboard->currentText, QStringLiteral("00ff"));
    }

    // Switches the language under a page that is already open. hasMore is true so that the footer
    // button is among the texts to be translated.
    void languageSwitchRetranslates()
    {
        PageRig rig(1280);
        rig.answer(kThree, true);
        // Shows that the scan does find Chinese text on this page; otherwise the final check for
        // its absence could pass without proving anything.
        QVERIFY(Screens::hasHan(Screens::visibleTexts(rig.page).join(QLatin1Char(' '))));
        waitForTask(rig.audit.container->notifier(languageProvider).set(tessaramundelion::common::LANGUAGE_EN_US));
        QTRY_COMPARE(rig.page->findChild<QPushButton *>(MCPDebugKeys::lanComputeAuditLoadMore())->text(),
                     QStringLiteral("Load more"));
        // Rows are looked up by their translated label, so this one can be found only after the
        // detail panel has been retranslated.
        QTRY_VERIFY(rig.page->sideDetail()->row(QStringLiteral("Duration")));
        const QStringList texts = Screens::visibleTexts(rig.page);
        QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1String(" | "))));
    }

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    // Renders the wide, narrow, detail and error views for each language and theme row. The file
    // suffix is the language, with "_dark" added for the dark theme, as in "zh_CN_dark".
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QList<LanComputeReceiptAuditRecord> records = kThree;
        // A fixed date keeps the pictures the same from run to run. It is built in local time, so
        // its wall clock reading does not depend on the time zone of the machine.
        const qint64 base = QDateTime(QDate(2026, 12, 15), QTime(9, 30)).toMSecsSinceEpoch();
        for (LanComputeReceiptAuditRecord &record : records) {
            // Adding the same base to all three times keeps their distances, so the duration
            // remains 1200 ms.
            record.completedAtUnixMs += base;
            record.startedAtUnixMs += base;
            record.recordedAtUnixMs += base;
        }
        records[0].deviceIds = {QStringLiteral("cuda:0")};
        records[0].signatureAlgorithm = QStringLiteral("ed25519");
        records[0].providerCertificateSha256 = QByteArray(32, char(0xab));
        records[0].requestSha256 = QByteArray(32, char(0x12));
        records[1].signatureVerification = {1, QStringLiteral("PROVIDER_SIGNATURE_VERIFICATION_INVALID")};
        {
            PageRig rig(1280, language);
            rig.answer(records, true);
            QVERIFY(Screens::shoot(&rig.navigator,
                                   QStringLiteral("lan_compute_audit_wide_") + suffix + QStringLiteral(".png")));
        }
        {
            PageRig rig(560, language);
            rig.answer(records);
            QVERIFY(Screens::shoot(&rig.navigator,
                                   QStringLiteral("lan_compute_audit_narrow_") + suffix + QStringLiteral(".png")));
            // At this width activating a row pushes the detail page, and the events have to run
            // before it is captured.
            rig.page->activateRow(0);
            QCoreApplication::processEvents();
            QVERIFY(Screens::shoot(&rig.navigator,
                                   QStringLiteral("lan_compute_audit_detail_") + suffix + QStringLiteral(".png")));
        }
        {
            PageRig rig(900, language);
            rig.audit.pages.fail(0, std::make_exception_ptr(StateError(QStringLiteral("lite"))));
            QVERIFY(Screens::shoot(&rig.navigator,
                                   QStringLiteral("lan_compute_audit_error_") + suffix + QStringLiteral(".png")));
        }
        // The look applies beyond this test, so the light one is put back for whatever runs next.
        Screens::applyLook(false);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
APP_TEST(TestLanComputeAudit)

#include "test_lan_compute_audit.moc"
