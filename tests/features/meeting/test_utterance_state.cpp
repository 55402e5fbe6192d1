/*
 * Checks how the utterances of a selected meeting are loaded, merged, cached, edited and reported
 * on failure, without widgets. The first class tests the cache and the page merge as plain values.
 * The second selects a meeting in a provider container, reads the list provider, which asks the
 * fake client for a page, and then compares the list, the shared cache and its revision counter.
 * Fake answers are consumed in the order they are queued, so they must be in place before the
 * selection is read.
 */
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "features/meeting/presentation/providers/utterance_providers.h"

#include "features/meeting/meeting_test_fakes.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

namespace {

using UtteranceListValue = AsyncValue<QList<UtteranceItem>>;

// Sets the fields that merging looks at and leaves the rest at their defaults.
UtteranceItem utteranceItem(const QString &id, int sequence, bool partial = false)
{
    UtteranceItem utterance;
    utterance.id = id;
    utterance.sequence = sequence;
    utterance.isPartial = partial;
    return utterance;
}

// Both ends are included, and the ids follow the sequence: 1 to 3 gives u1, u2, u3. A start above
// the end gives an empty list.
QList<UtteranceItem> sequenceRange(int from, int to)
{
    QList<UtteranceItem> items;
    for (int sequence = from; sequence <= to; ++sequence)
        items << utteranceItem(QStringLiteral("u%1").arg(sequence), sequence);
    return items;
}

// Keeps the given order, so a test can send an unsorted page. An empty token marks the last page.
meetingpb::GetUtterancesResponse utterancePage(const QList<int> &sequences, const QString &nextToken = {})
{
    meetingpb::GetUtterancesResponse page;
    for (const int sequence : sequences)
        *page.add_utterances() = utteranceRecord(QStringLiteral("u%1").arg(sequence), sequence);
    page.set_next_page_token(nextToken.toStdString());
    return page;
}

QList<int> sequencesOf(const QList<UtteranceItem> &items)
{
    QList<int> sequences;
    for (const UtteranceItem &utterance : items)
        sequences << utterance.sequence;
    return sequences;
}

// Returns -1 alone when the provider holds no value, so a failed load can't be mistaken for an
// empty list.
QList<int> listedSequences(ProviderContainer &container)
{
    const UtteranceListValue list = container.read(utteranceListProvider);
    return list.valueOrNull() ? sequencesOf(*list.valueOrNull()) : QList<int>{-1};
}

void selectMeeting(ProviderContainer &container, const QString &meetingId)
{
    container.notifier(selectedMeetingIdProvider).select(meetingId);
}

// Empty when nothing has been announced, which differs from a notice with empty text.
std::optional<QString> lastUtteranceNotice(ProviderContainer &container)
{
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    return event ? std::optional<QString>(event->message) : std::nullopt;
}

// The process-wide cache outlives each test: every test uses meeting ids of its own.
QList<int> cachedSequences(const QString &meetingId)
{
    // The contains() check comes first because get() answers an unknown meeting with an empty
    // list; -1 keeps the two cases apart.
    return utteranceLruCache().contains(meetingId) ? sequencesOf(utteranceLruCache().get(meetingId)) : QList<int>{-1};
}

} // namespace

class TestUtteranceCache final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leastRecentlyUsedMeetingGoes()
    {
        UtteranceLruCache cache;
        // Fills the cache to its capacity with m0 to m19, so m0 starts as the oldest entry.
        for (int i = 0; i < UtteranceLruCache::kCapacity; ++i)
            cache.set(QStringLiteral("m%1").arg(i), {utteranceItem(QStringLiteral("u"), i)});
        QCOMPARE(cache.size(), 20);
        // Reading m0 and rewriting m1 make them the most recent.
        QCOMPARE(sequencesOf(cache.get(QStringLiteral("m0"))), QList<int>{0});
        cache.set(QStringLiteral("m1"), {utteranceItem(QStringLiteral("u"), 100)});
        // After the read of m0 and the rewrite of m1, the oldest entries are m2 and m3. Adding m20
        // pushes out m2, and m21 pushes out m3, while the size stays at 20.
        cache.set(QStringLiteral("m20"), {});
        cache.set(QStringLiteral("m21"), {});
        QCOMPARE(cache.size(), 20);
        QVERIFY(cache.contains(QStringLiteral("m0")) && cache.contains(QStringLiteral("m1")));
        QVERIFY(!cache.contains(QStringLiteral("m2")) && !cache.contains(QStringLiteral("m3")));
        QVERIFY(cache.contains(QStringLiteral("m4")) && cache.contains(QStringLiteral("m21")));
        QCOMPARE(sequencesOf(cache.get(QStringLiteral("m1"))), QList<int>{100});
    }

    void readingAnUnknownMeetingAddsNothing()
    {
        UtteranceLruCache cache;
        cache.set(QStringLiteral("m1"), {utteranceItem(QStringLiteral("u"), 1)});
        // A lookup must not create an entry, or reads of unknown meetings would push real ones out
        // of the limited space.
        QVERIFY(cache.get(QStringLiteral("other")).isEmpty());
        QCOMPARE(cache.size(), 1);
        QVERIFY(!cache.contains(QStringLiteral("other")));
    }

    void merge_data()
    {
        QTest::addColumn<QList<UtteranceItem>>("cached");
        QTest::addColumn<QList<UtteranceItem>>("page");
        QTest::addColumn<QList<int>>("sequences");
        QTest::addColumn<QStringList>("ids");
        const QStringList oneToEleven = [] {
            QStringList ids;
            for (int i = 1; i <= 11; ++i)
                ids << QStringLiteral("u%1").arg(i);
            return ids;
        }();
        // A partial line has no final version in the page yet, so number 12 is kept behind 1 to
        // 11.
        QTest::newRow("partial survives")
            << QList<UtteranceItem>{utteranceItem(QStringLiteral("live"), 12, true)} << sequenceRange(1, 11)
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << (oneToEleven + QStringList{QStringLiteral("live")});
        // A final line that the page doesn't list is dropped: for final lines the page is the
        // authority.
        QTest::newRow("final goes") << QList<UtteranceItem>{utteranceItem(QStringLiteral("old"), 12)}
                                    << sequenceRange(1, 11) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}
                                    << oneToEleven;
        // When both hold sequence 2, the page's version wins, even though the cached one is
        // partial.
        QTest::newRow("page replaces a partial")
            << QList<UtteranceItem>{utteranceItem(QStringLiteral("live"), 2, true)} << sequenceRange(1, 2)
            << QList<int>{1, 2} << QStringList{QStringLiteral("u1"), QStringLiteral("u2")};
        QTest::newRow("same sequence against a cache")
            << QList<UtteranceItem>{utteranceItem(QStringLiteral("old"), 1)}
            << QList<UtteranceItem>{utteranceItem(QStringLiteral("a"), 5), utteranceItem(QStringLiteral("b"), 5)}
            << QList<int>{5} << QStringList{QStringLiteral("b")};
        // With an empty cache the page is taken as it is, and both items with sequence 5 stay.
        QTest::newRow("same sequence, nothing cached")
            << QList<UtteranceItem>{}
            << QList<UtteranceItem>{utteranceItem(QStringLiteral("a"), 5), utteranceItem(QStringLiteral("b"), 5)}
            << QList<int>{5, 5} << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    }
    void merge()
    {
        QFETCH(QList<UtteranceItem>, cached);
        QFETCH(QList<UtteranceItem>, page);
        QFETCH(QList<int>, sequences);
        QFETCH(QStringList, ids);
        const QList<UtteranceItem> merged = mergeUtterancePage(cached, page);
        QCOMPARE(sequencesOf(merged), sequences);
        // The ids are compared besides the sequences, since a replaced line keeps its number and
        // differs just by id.
        QCOMPARE(idsOf(merged), ids);
    }
};

class TestUtteranceListState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingSelectedIsAnEmptyList()
    {
        MeetingHarness h;
        // An empty list, not the -1 of a missing value: having no selection is a normal state, and
        // it must not cost a request.
        QCOMPARE(listedSequences(h.container), QList<int>{});
        QVERIFY(h.client->calls.isEmpty());
    }

    void selectionLoadsSortsAndCaches()
    {
        MeetingHarness h;
        h.client->utteranceAnswers << utterancePage({3, 1, 2}) << utterancePage({7});
        // Held until the end of the test, so the list provider has a listener while the selection
        // changes.
        const Subscription listening =
            h.container.listen(utteranceListProvider, [](const UtteranceListValue *, const UtteranceListValue &) {});
        // Revisions are compared with this starting value rather than with fixed numbers. Each
        // loaded page that reaches the cache raises it by one.
        const int revision = h.container.read(utteranceCacheRevisionProvider);
        selectMeeting(h.container, QStringLiteral("utt-a"));
        // The page came as 3, 1, 2, so the load has to sort it, and the cache receives the sorted
        // list too.
        QCOMPARE(listedSequences(h.container), (QList<int>{1, 2, 3}));
        QCOMPARE(cachedSequences(QStringLiteral("utt-a")), (QList<int>{1, 2, 3}));
        QCOMPARE(h.container.read(utteranceCacheRevisionProvider), revision + 1);
        QCOMPARE(h.client->utteranceRequests.at(0).meeting_id(), std::string("utt-a"));

        // A new selection rebuilds the list.
        selectMeeting(h.container, QStringLiteral("utt-b"));
        QCOMPARE(listedSequences(h.container), QList<int>{7});
        QCOMPARE(h.client->utteranceRequests.at(1).meeting_id(), std::string("utt-b"));
        QCOMPARE(h.container.read(utteranceCacheRevisionProvider), revision + 2);
    }

    void cachedPartialLinesSurviveANewPage()
    {
        MeetingHarness h;
        // The cache is seeded before the selection, as if live text had arrived before the first
        // page.
        utteranceLruCache().set(QStringLiteral("utt-c"), {utteranceItem(QStringLiteral("u1"), 1),
                                                          utteranceItem(QStringLiteral("live"), 12, true)});
        h.client->utteranceAnswers << utterancePage({1, 2});
        selectMeeting(h.container, QStringLiteral("utt-c"));
        QCOMPARE(listedSequences(h.container), (QList<int>{1, 2, 12}));
        QCOMPARE(cachedSequences(QStringLiteral("utt-c")), (QList<int>{1, 2, 12}));
        QVERIFY(h.container.read(utteranceListProvider).valueOrNull()->last().isPartial);
    }

    void furtherPagesAppendInOrder()
    {
        MeetingHarness h;
        // The first page has a token and the second has none. The third is a bait: if loadMore()
        // ignored the missing token, it would be fetched and the request count would show it.
        h.client->utteranceAnswers << utterancePage({1, 4}, QStringLiteral("t2")) << utterancePage({4, 2})
                                   << utterancePage({9});
        selectMeeting(h.container, QStringLiteral("utt-d"));
        QCOMPARE(listedSequences(h.container), (QList<int>{1, 4}));
        UtteranceListNotifier &list = h.container.notifier(utteranceListProvider);
        QVERIFY(list.hasMore());
        waitForTask(list.loadMore());
        QCOMPARE(h.client->utteranceRequests.at(1).page_token(), std::string("t2"));
        // Appending 4, 2 to 1, 4 and sorting gives 1, 2, 4, 4. Further pages are not reduced to
        // one item per sequence, unlike a first page merged with a cache.
        QCOMPARE(listedSequences(h.container), (QList<int>{1, 2, 4, 4}));
        QCOMPARE(cachedSequences(QStringLiteral("utt-d")), (QList<int>{1, 2, 4, 4}));
        QVERIFY(!list.hasMore());
        // Without a next token this ends without a request.
        waitForTask(list.loadMore());
        QCOMPARE(h.client->utteranceRequests.size(), 2);
    }

    void refusedPagesAreAnnounced()
    {
        // Created before the harness, so it catches everything logged during loading.
        LogCapture log;
        MeetingHarness h;
        meetingpb::GetUtterancesResponse refused;
        *refused.mutable_error() = errorRecord(commonpb::ERROR_CODE_NOT_FOUND);
        // In order: a refused first load, a good page with a token for the retry, and a refusal
        // for the further page.
        h.client->utteranceAnswers << refused << utterancePage({1}, QStringLiteral("t2")) << refused;
        const QString expected =
            QStringLiteral("加载发言记录失败：") + safePublicMessage(errorRecord(commonpb::ERROR_CODE_NOT_FOUND));

        selectMeeting(h.container, QStringLiteral("utt-e"));
        const UtteranceListValue failed = h.container.read(utteranceListProvider);
        QVERIFY(failed.hasError());
        // The error is stored as an exception pointer; rethrowing it is the way to reach its type
        // and message.
        try {
            std::rethrow_exception(failed.error());
        } catch (const StateError &error) {
            QCOMPARE(error.message(), expected);
        }
        QCOMPARE(lastUtteranceNotice(h.container), std::optional<QString>(expected));
        QVERIFY(log.contains(QStringLiteral("加载发言记录失败：")));
        // A failed load must leave no cache entry, or the meeting would later look like one
        // without utterances.
        QVERIFY(!utteranceLruCache().contains(QStringLiteral("utt-e")));

        // Invalidating drops the failed state, so the next read loads again and takes the second
        // answer.
        h.container.invalidate(utteranceListProvider);
        QCOMPARE(listedSequences(h.container), QList<int>{1});
        waitForTask(h.container.notifier(utteranceListProvider).loadMore());
        QCOMPARE(lastUtteranceNotice(h.container),
                 std::optional<QString>(QStringLiteral("加载更多发言失败：")
                                        + safePublicMessage(errorRecord(commonpb::ERROR_CODE_NOT_FOUND))));
        // Failing to load more is announced but doesn't replace the list with an error; what was
        // loaded stays.
        QCOMPARE(listedSequences(h.container), QList<int>{1});
    }

    void edits()
    {
        MeetingHarness h;
        h.client->utteranceAnswers << utterancePage({1, 2});
        selectMeeting(h.container, QStringLiteral("utt-f"));
        QCOMPARE(listedSequences(h.container), (QList<int>{1, 2}));
        UtteranceListNotifier &list = h.container.notifier(utteranceListProvider);
        const int revision = h.container.read(utteranceCacheRevisionProvider);

        // The node accepts the edit, so the result is true, but no loaded line has this id.
        // Nothing in the cache changes, and the revision must stay still.
        QVERIFY(waitForTask(list.editUtterance(QStringLiteral("not-loaded"), QStringLiteral("x"))));
        QCOMPARE(h.container.read(utteranceCacheRevisionProvider), revision);
        QCOMPARE(h.client->editRequests.at(0).meeting_id(), std::string("utt-f"));

        // An accepted edit is applied to the list, marked as edited, written to the cache and
        // counted as one revision.
        QVERIFY(waitForTask(list.editUtterance(QStringLiteral("u2"), QStringLiteral("改正后"))));
        const UtteranceItem edited = h.container.read(utteranceListProvider).valueOrNull()->at(1);
        QCOMPARE(edited.text, QStringLiteral("改正后"));
        QVERIFY(edited.isEdited);
        QCOMPARE(utteranceLruCache().get(QStringLiteral("utt-f")).at(1).text, QStringLiteral("改正后"));
        QCOMPARE(h.container.read(utteranceCacheRevisionProvider), revision + 1);

        meetingpb::UpdateUtteranceResponse refused;
        *refused.mutable_error() = errorRecord(commonpb::ERROR_CODE_CONFLICT);
        h.client->editAnswers << refused;
        QVERIFY(!waitForTask(list.editUtterance(QStringLiteral("u1"), QStringLiteral("不收"))));
        // After a refusal the first line still has the text the fake record was made with, so the
        // new text must not be shown ahead of the node's consent.
        QCOMPARE(h.container.read(utteranceListProvider).valueOrNull()->at(0).text, QStringLiteral("发言"));
    }

    void insertionsReachEveryListener()
    {
        MeetingHarness h;
        int seen = 0;
        // Both subscriptions are kept in variables so that they are still in force when the event
        // is sent.
        const StreamSubscription first =
            h.container.notifier(utteranceListProvider).onInserted().subscribe([&seen](const int &) { ++seen; });
        const StreamSubscription second =
            h.container.notifier(utteranceListProvider).onInserted().subscribe([&seen](const int &) { ++seen; });
        h.container.read(utteranceInsertionControllerProvider)->add(1);
        // One event raises the counter twice, so the stream serves several listeners. No event
        // loop runs in between, so delivery is immediate.
        QCOMPARE(seen, 2);
    }

    void liteListEndsInTheStateError()
    {
        LogCapture log;
        // Built without the harness and its fake client, so the providers meet the state in which
        // no node agent is available.
        ProviderContainer container{{effectiveI18nProvider.overrideWithValue(std::nullopt)}};
        selectMeeting(container, QStringLiteral("utt-lite"));
        const UtteranceListValue list = container.read(utteranceListProvider);
        QVERIFY(list.hasError());
        try {
            std::rethrow_exception(list.error());
        } catch (const StateError &error) {
            QCOMPARE(error.message(), kNodeAgentUnavailableText);
        }
        // Unlike a refusal by the node, this state is not announced; it shows in the list's error
        // alone.
        QVERIFY(!container.read(appFeedbackProvider));
        QVERIFY(!utteranceLruCache().contains(QStringLiteral("utt-lite")));
        QVERIFY(!container.notifier(utteranceListProvider).hasMore());
        // Editing reports false and writes a log line instead of throwing, so a caller needs to
        // check just the result.
        QVERIFY(!waitForTask(
            container.notifier(utteranceListProvider).editUtterance(QStringLiteral("u1"), QStringLiteral("x"))));
        QVERIFY(log.contains(QStringLiteral("编辑发言异常")));
    }
};

// Both classes are registered separately and share the one generated moc include.
APP_TEST(TestUtteranceCache)
APP_TEST(TestUtteranceListState)
#include "test_utterance_state.moc"
