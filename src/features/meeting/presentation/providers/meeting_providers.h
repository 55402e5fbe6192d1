#pragma once

#include "core/async/clock.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "core/state/timer_factory_provider.h"
#include "features/meeting/data/services/meeting_grpc_service.h"
#include "features/meeting/domain/models/meeting_models.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppFeedbackNotifier;
class TaggedLogger;

// The meeting service every meeting notifier reaches; tests override it.
extern const Provider<MeetingGrpcService *> meetingGrpcServiceProvider;

// The timers of the meeting states: the application's timer provider, so
// tests put fake time behind both at once.
inline const Provider<TimerFactory *> &meetingTimersProvider = timerFactoryProvider;
// "Now" for the recording's elapsed time, beside those timers.
extern const Provider<const Clock *> meetingClockProvider;

// Where a paged list stands: the next page's token, none after the last page.
struct MeetingPageCursor
{
    std::optional<QString> nextPageToken;

    bool hasMore() const noexcept { return nextPageToken.has_value(); }
    void keep(const std::string &token)
    {
        nextPageToken = token.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(token));
    }
    void clear() { nextPageToken.reset(); }
};

// The paged list of meetings with creation, deletion and refresh. A first page
// the node refuses ends the state in a MeetingAccessBlockedException (page
// blocked) or a StateError with the user's text; the lite state error passes
// through unchanged.
class MeetingListNotifier final : public AsyncNotifier<QList<MeetingInfo>>
{
public:
    QCoro::Task<QList<MeetingInfo>> build() override;

    // Appends the next page; at most one at a time, only while a token is held.
    QCoro::Task<> loadMore();
    // The new meeting (listed first), or none when it failed.
    QCoro::Task<std::optional<MeetingInfo>> createMeeting(QString title, QString description);
    // True when the node deleted it (the id need not be listed).
    QCoro::Task<bool> deleteMeeting(QString meetingId);
    // Loading without the previous list, then the first page or its error.
    QCoro::Task<> refresh();

    bool hasMore() const noexcept { return m_page.hasMore(); }

private:
    static const TaggedLogger &logger();
    QCoro::Task<QList<MeetingInfo>> loadMeetings();
    MeetingGrpcService &service();
    AppFeedbackNotifier &feedback();
    QList<MeetingInfo> currentList() const;

    MeetingPageCursor m_page;
    bool m_loadingMore = false;
};

extern const AsyncNotifierProvider<MeetingListNotifier> meetingListProvider;

// The selected meeting's id, none at first.
class SelectedMeetingIdNotifier final : public Notifier<std::optional<QString>>
{
public:
    std::optional<QString> build() override { return std::nullopt; }
    void select(std::optional<QString> meetingId) { setState(std::move(meetingId)); }
};

extern const NotifierProvider<SelectedMeetingIdNotifier> selectedMeetingIdProvider;

// What the node agent's meetings can do, asked once per container; readers
// take a missing value as no capability at all.
extern const FutureProvider<meetingpb::GetMeetingCapabilitiesResponse> meetingCapabilitiesProvider;

// The meeting page's pane flags.
struct MeetingUIState
{
    bool showList = true;
    bool showSummary = false;
    bool autoGenerateSummary = false;

    MeetingUIState copyWith(std::optional<bool> list = std::nullopt, std::optional<bool> summary = std::nullopt,
                            std::optional<bool> autoGenerate = std::nullopt) const;

    bool operator==(const MeetingUIState &) const = default;
};

class MeetingUINotifier final : public Notifier<MeetingUIState>
{
public:
    MeetingUIState build() override { return {}; }

    void toggleSummary();
    void toggleList();
    // Shows the summary and raises the auto-generate flag for 500 ms; each
    // call lowers it again 500 ms later on a timer of its own.
    void requestSummary();

private:
    std::vector<std::unique_ptr<Timer>> m_autoGenerateResets;
};

extern const NotifierProvider<MeetingUINotifier> meetingUIProvider;
