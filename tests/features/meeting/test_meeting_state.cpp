/*
 * Exercises the providers behind the meeting page: the paged list, the capabilities, the pane
 * layout and the selection. Answers are queued on the fake client before a provider is first read,
 * since that read starts the load; the tests then call the notifier and read the provider again to
 * see the new state. Where an intermediate state matters, answers are held on a fake clock that
 * the test advances. Failures are checked in three places: the provider's error, the captured log
 * and the feedback notice.
 */
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/node_agent_connection.h"
#include "core/feedback/app_feedback_notifier.h"
#include "features/meeting/domain/models/meeting_errors.h"
#include "features/meeting/presentation/providers/meeting_providers.h"

#include "features/meeting/meeting_test_fakes.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace {

using MeetingList = AsyncValue<QList<MeetingInfo>>;

// A successful answer to a create call. The title is fixed, so tests tell new meetings apart by
// id.
meetingpb::CreateMeetingResponse createdMeeting(const QString &id)
{
    meetingpb::CreateMeetingResponse response;
    *response.mutable_meeting() = meetingRecord(id, QStringLiteral("新会议"));
    return response;
}

template <typename Response>
Response refused(commonpb::ErrorCode code)
{
    // Works for any response type that has an error field and leaves the rest at its defaults.
    // This is a failure reported inside a normal answer, unlike the entries in the client's
    // failures, which make the call throw.
    Response response;
    *response.mutable_error() = errorRecord(code);
    return response;
}

QStringList listedIds(ProviderContainer &container)
{
    // The first call also starts loading, so answers must be queued before it. The "<no data>"
    // entry keeps a list in the loading or error state distinct from one that loaded empty.
    const MeetingList list = container.read(meetingListProvider);
    return list.valueOrNull() ? idsOf(*list.valueOrNull()) : QStringList{QStringLiteral("<no data>")};
}

// Whether the error a provider's state holds passes the check.
template <typename Fn>
bool errorIs(const std::exception_ptr &error, Fn check)
{
    // An exception_ptr can only be inspected by rethrowing it. The check runs inside the handler,
    // while the exception is certainly alive, and can use dynamic_cast to find the concrete type.
    // Without an error the result is false.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return check(e);
    }
    return false;
}

std::optional<QString> lastNotice(ProviderContainer &container)
{
    // Only notices of error severity count; one of another severity gives nullopt, just as if
    // there were none.
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    if (!event || event->severity != AppFeedbackSeverity::error)
        return std::nullopt;
    return event->message;
}

} // namespace

// Covers the meeting list notifier and the capabilities provider.
class TestMeetingListState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstPageWithoutTokenHasNoMore()
    {
        MeetingHarness h;
        h.client->listAnswers << meetingPage({QStringLiteral("m1"), QStringLiteral("m2")});
        QCOMPARE(listedIds(h.container), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
        MeetingListNotifier &list = h.container.notifier(meetingListProvider);
        QVERIFY(!list.hasMore());
        // With no next-page token there is nothing to ask for, so loadMore() finishes without a
        // request and the count stays at 1.
        waitForTask(list.loadMore());
        QCOMPARE(h.client->listRequests.size(), 1);
        QVERIFY(!h.client->listRequests.at(0).page_token().size());
    }

    // Guards against a double request, such as when scrolling triggers loadMore() twice before the
    // first answer is in.
    void quickLoadMoreCallsSendOneRequest()
    {
        MeetingHarness h;
        h.client->listAnswers << meetingPage({QStringLiteral("m1")}, QStringLiteral("t2"))
                              << meetingPage({QStringLiteral("m1"), QStringLiteral("m3")});
        QCOMPARE(listedIds(h.container), QStringList{QStringLiteral("m1")});
        MeetingListNotifier &list = h.container.notifier(meetingListProvider);
        QVERIFY(list.hasMore());

        // Set only after the first page has been read, as that read must finish at once. From here
        // on answers wait for the clock, which keeps the first loadMore() open while the second is
        // made.
        h.client->holdTimers = &h.clock;
        auto first = list.loadMore();
        auto second = list.loadMore();
        // The second call returns completed because a load is already running; it does not wait
        // for that load.
        QVERIFY(second.isReady());
        QVERIFY(!first.isReady());
        h.clock.advance(100ms);
        waitForTask(std::move(first));
        // One request for the first page and one for both loadMore() calls together.
        QCOMPARE(h.client->listRequests.size(), 2);
        QCOMPARE(h.client->listRequests.at(1).page_token(), std::string("t2"));
        // Appended as it came: no de-duplication.
        QCOMPARE(listedIds(h.container),
                 (QStringList{QStringLiteral("m1"), QStringLiteral("m1"), QStringLiteral("m3")}));
        // The second page came without a token, which ends the paging.
        QVERIFY(!list.hasMore());
    }

    // An ordinary refusal of the first page appears in three places with matching content: as a
    // StateError in the provider, as a log line with the error code, and as a notice to the user.
    void refusedFirstPageIsLoggedAndAnnounced()
    {
        LogCapture log;
        MeetingHarness h;
        h.client->listAnswers << refused<meetingpb::ListMeetingsResponse>(commonpb::ERROR_CODE_INTERNAL_ERROR);
        const MeetingList list = h.container.read(meetingListProvider);
        QVERIFY(list.hasError() && !list.hasValue());
        const QString expected = safePublicMessage(errorRecord(commonpb::ERROR_CODE_INTERNAL_ERROR)).trimmed();
        QVERIFY(errorIs(list.error(), [&expected](const std::exception &e) {
            const auto *state = dynamic_cast<const StateError *>(&e);
            return state && state->message() == expected;
        }));
        QVERIFY(log.contains(QStringLiteral("加载会议列表失败: code=ERROR_CODE_INTERNAL_ERROR")));
        QCOMPARE(lastNotice(h.container), std::optional<QString>(expected));

        // Creating in the error state gives a list of the new meeting alone.
        h.client->createAnswers << createdMeeting(QStringLiteral("new"));
        const std::optional<MeetingInfo> created =
            waitForTask(h.container.notifier(meetingListProvider).createMeeting(QStringLiteral("新会议"), QString()));
        QVERIFY(created);
        QCOMPARE(created->id, QStringLiteral("new"));
        QCOMPARE(listedIds(h.container), QStringList{QStringLiteral("new")});
    }

    // An expired login is handled apart from other refusals: the state holds a
    // MeetingAccessBlockedException with an empty message, and no notice is raised.
    void missingLoginBlocksThePage()
    {
        MeetingHarness h;
        h.client->listAnswers << refused<meetingpb::ListMeetingsResponse>(commonpb::ERROR_CODE_TOKEN_EXPIRED);
        const MeetingList list = h.container.read(meetingListProvider);
        QVERIFY(errorIs(list.error(), [](const std::exception &e) {
            const auto *blocked = dynamic_cast<const MeetingAccessBlockedException *>(&e);
            return blocked && blocked->block().reason == AccessBlockReason::unauthenticated
                   && blocked->block().message.isEmpty();
        }));
        QVERIFY(!lastNotice(h.container));
    }

    void creationAndDeletion()
    {
        LogCapture log;
        MeetingHarness h;
        h.client->listAnswers << meetingPage({QStringLiteral("m1"), QStringLiteral("m2")});
        QCOMPARE(listedIds(h.container).size(), 2);
        MeetingListNotifier &list = h.container.notifier(meetingListProvider);

        // The answers are used in order: the first create succeeds and the second is refused.
        h.client->createAnswers << createdMeeting(QStringLiteral("m0"))
                                << refused<meetingpb::CreateMeetingResponse>(commonpb::ERROR_CODE_CONFLICT);
        QVERIFY(waitForTask(list.createMeeting(QStringLiteral("新会议"), QStringLiteral("说明"))));
        // A new meeting goes to the front of the loaded list without a reload.
        QCOMPARE(listedIds(h.container),
                 (QStringList{QStringLiteral("m0"), QStringLiteral("m1"), QStringLiteral("m2")}));
        // A refused create returns an empty optional and leaves the three entries alone.
        QVERIFY(!waitForTask(list.createMeeting(QStringLiteral("重复"), QString())));
        QVERIFY(log.contains(QStringLiteral("创建会议失败: code=ERROR_CODE_CONFLICT")));
        QCOMPARE(listedIds(h.container).size(), 3);

        // No delete answer is queued, so the client replies without an error and the call counts
        // as a success. Removing an id that is not listed changes nothing.
        QVERIFY(waitForTask(list.deleteMeeting(QStringLiteral("unknown"))));
        QCOMPARE(listedIds(h.container),
                 (QStringList{QStringLiteral("m0"), QStringLiteral("m1"), QStringLiteral("m2")}));
        QVERIFY(waitForTask(list.deleteMeeting(QStringLiteral("m1"))));
        QCOMPARE(listedIds(h.container), (QStringList{QStringLiteral("m0"), QStringLiteral("m2")}));
        // The entry is removed only once the server has agreed, so after this refusal m0 and m2
        // both remain.
        h.client->deleteAnswers << refused<meetingpb::DeleteMeetingResponse>(commonpb::ERROR_CODE_NOT_FOUND);
        QVERIFY(!waitForTask(list.deleteMeeting(QStringLiteral("m2"))));
        QVERIFY(log.contains(QStringLiteral("删除会议失败: code=ERROR_CODE_NOT_FOUND")));
        QCOMPARE(listedIds(h.container).size(), 2);
    }

    // Later pages fail more gently than the first: the provider keeps its data, and the failure is
    // only announced and logged.
    void failedFurtherPagesKeepTheList()
    {
        LogCapture log;
        MeetingHarness h;
        h.client->listAnswers << meetingPage({QStringLiteral("m1")}, QStringLiteral("t2"))
                              << refused<meetingpb::ListMeetingsResponse>(commonpb::ERROR_CODE_INTERNAL_ERROR);
        QCOMPARE(listedIds(h.container).size(), 1);
        MeetingListNotifier &list = h.container.notifier(meetingListProvider);
        waitForTask(list.loadMore());
        const QString refusal = safePublicMessage(errorRecord(commonpb::ERROR_CODE_INTERNAL_ERROR));
        QCOMPARE(lastNotice(h.container), std::optional<QString>(QStringLiteral("加载更多会议失败：") + refusal));
        // The token survives the failure, so the same page can be asked for again.
        QVERIFY(list.hasMore());
        QCOMPARE(listedIds(h.container), QStringList{QStringLiteral("m1")});

        // Now the call throws instead of answering with an error. This takes another path, with
        // its own log text and a notice that ends in a diagnostic number.
        h.client->failures.insert(QStringLiteral("listMeetings"),
                                  std::make_exception_ptr(StateError(QStringLiteral("断开"))));
        waitForTask(list.loadMore());
        QVERIFY(log.contains(QStringLiteral("加载更多会议异常")));
        QVERIFY(lastNotice(h.container)->endsWith(QStringLiteral("（诊断编号：QX-2000）")));
        QVERIFY(list.hasMore());
        // Index 0 is the first page, 1 the refused load and 2 the one that threw. The last still
        // carries "t2", which proves the token was not used up.
        QCOMPARE(h.client->listRequests.at(2).page_token(), std::string("t2"));
    }

    // A refresh drops the old entries while it loads, so the state has no value in between.
    // Holding the answer on the clock makes that state observable.
    void refreshReloadsTheFirstPage()
    {
        MeetingHarness h;
        h.client->listAnswers << meetingPage({QStringLiteral("m1")}) << meetingPage({QStringLiteral("m2")});
        QCOMPARE(listedIds(h.container), QStringList{QStringLiteral("m1")});
        h.client->holdTimers = &h.clock;
        auto refresh = h.container.notifier(meetingListProvider).refresh();
        const MeetingList loading = h.container.read(meetingListProvider);
        QVERIFY(loading.isLoading() && !loading.hasValue());
        h.clock.advance(100ms);
        waitForTask(std::move(refresh));
        QCOMPARE(listedIds(h.container), QStringList{QStringLiteral("m2")});
        // The refresh starts over with an empty token and does not continue from an earlier page.
        QVERIFY(!h.client->listRequests.at(1).page_token().size());
    }

    void liteListHoldsTheStateError()
    {
        LogCapture log;
        // A plain container is used in place of MeetingHarness, so no fake client is supplied and
        // the service fails with its own StateError.
        ProviderContainer container{{effectiveI18nProvider.overrideWithValue(std::nullopt)}};
        const MeetingList list = container.read(meetingListProvider);
        QVERIFY(errorIs(list.error(), [](const std::exception &e) {
            const auto *state = dynamic_cast<const StateError *>(&e);
            return state && state->message() == kNodeAgentUnavailableText;
        }));
        MeetingListNotifier &notifier = container.notifier(meetingListProvider);
        // The refresh task itself does not throw; the failure ends up in the provider's state
        // again.
        waitForTask(notifier.refresh());
        QVERIFY(errorIs(container.read(meetingListProvider).error(), [](const std::exception &e) {
            return QString::fromUtf8(e.what()) == kNodeAgentUnavailableText;
        }));
        // An unavailable node agent gives neither a notice nor a load entry in the log, unlike a
        // refusal by the server.
        QVERIFY(!container.read(appFeedbackProvider));
        QVERIFY(!log.contains(QStringLiteral("加载会议列表")));

        // Create and delete do log it, with the text for exceptions and not the one with an error
        // code, and report failure through their return values.
        QVERIFY(!waitForTask(notifier.createMeeting(QStringLiteral("周会"), QString())));
        QVERIFY(log.contains(QStringLiteral("创建会议异常")));
        QVERIFY(!waitForTask(notifier.deleteMeeting(QStringLiteral("m1"))));
        QVERIFY(log.contains(QStringLiteral("删除会议异常")));
        QVERIFY(container.read(meetingCapabilitiesProvider).hasError());
    }

    // The second read is served from the provider's stored state, so the service is asked only
    // once.
    void capabilitiesComeFromTheService()
    {
        MeetingHarness h;
        QVERIFY(h.container.read(meetingCapabilitiesProvider).hasValue());
        h.container.read(meetingCapabilitiesProvider);
        QCOMPARE(h.client->calls.count(QStringLiteral("getCapabilities")), 1);
    }
};

// Covers state that lives only in the page, so no answers are queued.
class TestMeetingPageState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The fields are list shown, summary shown and summary requested. The page starts with the
    // list open and the summary closed, so one toggle of each turns {true, false, false} into
    // {false, true, false}.
    void panesToggle()
    {
        MeetingHarness h;
        QCOMPARE(h.container.read(meetingUIProvider), MeetingUIState());
        MeetingUINotifier &ui = h.container.notifier(meetingUIProvider);
        ui.toggleList();
        ui.toggleSummary();
        QCOMPARE(h.container.read(meetingUIProvider), (MeetingUIState{false, true, false}));
        ui.toggleSummary();
        QCOMPARE(h.container.read(meetingUIProvider), (MeetingUIState{false, false, false}));
    }

    void summaryRequestRaisesTheFlagFor500Ms()
    {
        MeetingHarness h;
        MeetingUINotifier &ui = h.container.notifier(meetingUIProvider);
        // A request opens the summary pane as well as raising the flag.
        ui.requestSummary();
        QCOMPARE(h.container.read(meetingUIProvider), (MeetingUIState{true, true, true}));
        h.clock.advance(300ms);
        // Made while the flag is still up, this call does not extend it. The clock stands at 300
        // ms here and at 499 ms after the next step, where the flag is still set.
        ui.requestSummary();
        h.clock.advance(199ms);
        QVERIFY(h.container.read(meetingUIProvider).autoGenerateSummary);
        // 500 ms after the first call the flag falls, though the second call is younger.
        h.clock.advance(1ms);
        QCOMPARE(h.container.read(meetingUIProvider), (MeetingUIState{true, true, false}));
        ui.toggleList();
        // Brings the clock to 800 ms, when a timer started by the second call at 300 ms would have
        // fired. The state is unchanged apart from the list toggle, and no timer is left pending.
        h.clock.advance(300ms);
        QCOMPARE(h.container.read(meetingUIProvider), (MeetingUIState{false, true, false}));
        QCOMPARE(h.clock.pendingTimerCount(), 0);
    }

    // "Nothing selected" is an empty optional and not an empty id, so the page can test for it
    // directly.
    void selectionStartsEmpty()
    {
        MeetingHarness h;
        QVERIFY(!h.container.read(selectedMeetingIdProvider));
        h.container.notifier(selectedMeetingIdProvider).select(QStringLiteral("m1"));
        QCOMPARE(h.container.read(selectedMeetingIdProvider), std::optional<QString>(QStringLiteral("m1")));
    }
};

// Both classes are registered separately, while the single .moc include below covers every
// Q_OBJECT class in this source file.
APP_TEST(TestMeetingListState)
APP_TEST(TestMeetingPageState)
#include "test_meeting_state.moc"
