/*
 * Provides a chat environment in which the run service, the gateways, the timers and the
 * onboarding marks are all fakes. The harness overrides the matching providers, loads project "p"
 * with thread "t", and lets a test read the message list as the interface would see it. Starting,
 * regenerating or resuming a run creates a fresh event controller, and the test then pushes
 * events, errors or the end of the stream through the run service. Calls are recorded before they
 * wait or fail, so a test can inspect a request that is still held or was refused. Small builders
 * make the messages, pages, events and runs that are fed in.
 */
#pragma once

#include "core/debug/keys/llm.h"
#include "core/onboarding/first_task_progress.h"
#include "core/state/timer_factory_provider.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "llm_gateway_fakes.h"
#include "llm_provider_fakes.h"
#include "protocol/llm/wire_text.h"
#include "support/fake_clock.h"

#include <QtCore/QHash>
#include <QtWidgets/QFrame>

#include <memory>
#include <optional>

// A run service whose answers the test scripts; every started run streams the
// events the test adds to `events`.
class FakeRunService final : public LLMRunService
{
public:
    ~FakeRunService() override;
    QCoro::Task<llmpb::ListThreadMessagesResponse> listMessages(std::optional<QString> pageToken,
                                                                QString threadId) override
    {
        listTokens.append(pageToken.value_or(QStringLiteral("<none>")));
        listThreads.append(threadId);
        // The call is already recorded when it waits here. Errors and pages are looked up
        // afterwards, so a test may change them while the call is held.
        co_await holds.pass(QStringLiteral("listMessages"));
        if (listError)
            std::rethrow_exception(listError);
        if (pages.isEmpty()) {
            llmpb::ListThreadMessagesResponse empty;
            empty.set_success(true);
            co_return empty;
        }
        // Pages are used up until one remains. With pages A and B, three calls answer A, B and B.
        co_return pages.size() == 1 ? pages.first() : pages.takeFirst();
    }
    QCoro::Task<> rateMessage(QString messageId, int rating, QString threadId) override
    {
        // One string holds the whole call: message "m1" rated 1 in thread "t" becomes "m1=1@t".
        rated.append(messageId + QLatin1Char('=') + QString::number(rating) + QLatin1Char('@') + threadId);
        if (rateError)
            std::rethrow_exception(rateError);
        co_return;
    }
    QCoro::Task<RunStreamSession> startRunStream(RunStartInput input) override
    {
        starts.append(input);
        // The secret bytes are noted as they stand when the run starts, ahead of the hold; a
        // secret without a value adds an empty entry so that positions still match the inputs.
        for (const SkillSecretInputFields &secret : input.skillSecretInputs)
            secretsAtStart.append(secret.value ? *secret.value : QByteArray());
        co_await holds.pass(QStringLiteral("start"));
        if (startError)
            std::rethrow_exception(startError);
        co_return openRun();
    }
    // Shares startError and nextRunId with a normal start, but has no hold, so it can't be kept
    // waiting. Only the source run id is recorded.
    QCoro::Task<RunStreamSession> regenerateRunStream(QString requestId, QList<SkillSecretInputFields> secrets,
                                                      QString sourceRunId) override
    {
        regenerations.append(sourceRunId);
        Q_UNUSED(requestId);
        Q_UNUSED(secrets);
        if (startError)
            std::rethrow_exception(startError);
        co_return openRun();
    }
    // Answers at once with the id it was given, not nextRunId, and cannot be scripted to fail.
    RunStreamSession resumeRunStream(const QString &runId) override
    {
        resumed.append(runId);
        events = std::make_shared<StreamController<StreamEvent>>();
        return RunStreamSession{runId, events->stream()};
    }
    QCoro::Task<> cancelRun(QString runId) override
    {
        cancelled.append(runId);
        if (cancelError)
            std::rethrow_exception(cancelError);
        co_return;
    }
    // Looks up the scripted entry by thread; a thread without one has no pending start.
    std::optional<PendingRunStart> pendingRunStart(const QString &threadId) const override
    {
        if (pending.contains(threadId))
            return pending.value(threadId);
        return std::nullopt;
    }
    // Records the thread and gives reconcileReply. The pending entry stays in place, so a test
    // that wants it gone must remove it.
    QCoro::Task<bool> reconcilePendingRunStart(QString threadId) override
    {
        reconciled.append(threadId);
        if (reconcileError)
            std::rethrow_exception(reconcileError);
        co_return reconcileReply;
    }
    // The requested size is recorded but not applied: the full scripted list comes back even if it
    // is longer.
    QCoro::Task<QList<RunInfo>> listRuns(int pageSize, QString threadId) override
    {
        runListSizes.append(pageSize);
        Q_UNUSED(threadId);
        if (runsError)
            std::rethrow_exception(runsError);
        co_return runs;
    }
    QCoro::Task<RunInfo> getRunInfo(QString runId) override
    {
        runInfoCalls.append(runId);
        // Without a scripted run the lookup fails, and the id has already been recorded by then.
        if (!runInfo)
            throw StateError(QStringLiteral("no run"));
        co_return *runInfo;
    }
    QCoro::Task<QList<SkillSecretInputRequirement>> getRunSkillSecretRequirements(QString sourceRunId) override
    {
        Q_UNUSED(sourceRunId);
        co_return requirements;
    }

    QCoro::Task<QString> resolveRunArtifactAccess(QString artifactId, bool containingDirectory) override
    {
        artifactAccess.append(artifactId + (containingDirectory ? QStringLiteral(":dir") : QStringLiteral(":file")));
        if (artifactAccessError)
            std::rethrow_exception(artifactAccessError);
        // File and directory answers come from separate tables. An id missing from the chosen
        // table gives an empty string, not an error.
        co_return (containingDirectory ? artifactDirectories : artifactPaths).value(artifactId);
    }

    // This and the next two calls need a run that was started, regenerated or resumed before,
    // because the controller is null until then. They reach only the latest run's stream.
    void emit(const StreamEvent &event) { events->add(event); }
    void fail(const std::exception_ptr &error) { events->addError(error); }
    void end() { events->close(); }

    // Pages of listMessages; a single page is answered again and again.
    QList<llmpb::ListThreadMessagesResponse> pages;
    std::exception_ptr listError;
    QStringList listTokens;
    QStringList listThreads;
    QStringList rated;
    std::exception_ptr rateError;
    QList<RunStartInput> starts;
    // One entry per secret across all starts, in call order, not grouped by run.
    QList<QByteArray> secretsAtStart;
    std::exception_ptr startError;
    // Given to each started or regenerated run until the test changes it, so two runs share an id
    // by default.
    QString nextRunId = QStringLiteral("run-1");
    QStringList regenerations;
    QStringList resumed;
    QStringList cancelled;
    std::exception_ptr cancelError;
    QHash<QString, PendingRunStart> pending;
    QStringList reconciled;
    std::exception_ptr reconcileError;
    bool reconcileReply = false;
    QList<RunInfo> runs;
    std::exception_ptr runsError;
    QList<int> runListSizes;
    std::optional<RunInfo> runInfo;
    QStringList runInfoCalls;
    QList<SkillSecretInputRequirement> requirements;
    // resolveRunArtifactAccess: "id:file" or "id:dir" per call, answers by id.
    QStringList artifactAccess;
    QHash<QString, QString> artifactPaths;
    QHash<QString, QString> artifactDirectories;
    std::exception_ptr artifactAccessError;
    std::shared_ptr<StreamController<StreamEvent>> events;
    CallHolds holds;

private:
    // Replaces the controller for each run, so events emitted later go to the new stream and not
    // to that of an earlier run.
    RunStreamSession openRun()
    {
        events = std::make_shared<StreamController<StreamEvent>>();
        return RunStreamSession{nextRunId, events->stream()};
    }
};

// Counts the onboarding marks; nothing is stored.
class FakeFirstTaskPreferences final : public FirstTaskPreferences
{
public:
    ~FakeFirstTaskPreferences() override;
    // Loading reports a default progress value, whatever has been marked before; the counters are
    // the only trace of a mark.
    QCoro::Task<FirstTaskProgress> load() override { co_return FirstTaskProgress{}; }
    QCoro::Task<FirstTaskProgress> markAiAnswerSucceeded() override
    {
        ++aiAnswers;
        co_return FirstTaskProgress{};
    }
    QCoro::Task<FirstTaskProgress> markResultSaved() override
    {
        ++resultsSaved;
        co_return FirstTaskProgress{};
    }

    int aiAnswers = 0;
    int resultsSaved = 0;
};

// Text passes through toWire on its way into the record. The status is completed unless a test
// needs an unfinished or failed message.
inline llmpb::Message messageRecord(const QString &id, llmpb::MessageRole role, const QString &content,
                                    llmpb::ChatMessageStatus status = llmpb::CHAT_MESSAGE_STATUS_COMPLETED)
{
    llmpb::Message record;
    record.set_message_id(toWire(id));
    record.set_role(role);
    record.set_content(toWire(content));
    record.set_status(status);
    return record;
}

// Marks the page as successful and keeps the order of the records; without a token it reads as the
// last page.
inline llmpb::ListThreadMessagesResponse messagePage(const QList<llmpb::Message> &records,
                                                     const QString &nextToken = {})
{
    llmpb::ListThreadMessagesResponse page;
    page.set_success(true);
    for (const llmpb::Message &record : records)
        *page.add_messages() = record;
    page.set_next_page_token(toWire(nextToken));
    return page;
}

// Fields not listed here keep their defaults, so a test that needs more sets them on the returned
// event.
inline StreamEvent streamEvent(StreamPhase phase, const QString &delta = {}, const QString &messageId = {})
{
    StreamEvent event;
    event.phase = phase;
    event.contentDelta = delta;
    event.messageId = messageId;
    return event;
}

// The thread id is fixed to "t", the one the harness shows, so the run belongs to the visible
// chat.
inline RunInfo runInfo(const QString &runId, const QString &status, const QString &assistantId = {})
{
    RunInfo run;
    run.runId = runId;
    run.threadId = QStringLiteral("t");
    run.status = status;
    run.assistantMessageId = assistantId;
    return run;
}

// A chat over fakes, showing project "p" with thread "t" once settle() ran.
struct ChatHarness
{
    // The container is built from the overrides before this body runs. Filling the gateways here
    // is still in time, as the providers are first read in show() or later.
    explicit ChatHarness(std::vector<Override> extra = {})
        : container(overrides(std::move(extra)))
    {
        projects.pages = {projectPage({projectRecord(QStringLiteral("p"))})};
        threads.userThreads.insert(QStringLiteral("p"), {threadRecord(QStringLiteral("p"), QStringLiteral("t"))});
    }

    // Takes the addresses of the fakes and copies the preferences pointer, so those members must
    // be constructed before the container.
    std::vector<Override> overrides(std::vector<Override> extra)
    {
        extra.push_back(llmRunServiceProvider.overrideWithValue(&runs));
        extra.push_back(projectGatewayProvider.overrideWithValue(&projects));
        extra.push_back(threadGatewayProvider.overrideWithValue(&threads));
        // Timers run on the fake clock, so delays pass only when a test moves it.
        extra.push_back(timerFactoryProvider.overrideWithValue(&clock));
        extra.push_back(firstTaskPreferencesProvider.overrideWithValue(preferences));
        return extra;
    }

    // Loads the project list (which makes p/t current) and the thread.
    void show()
    {
        // The subscriptions are stored so that both providers stay listened to for the harness's
        // lifetime; dropping the returned value would end the listening.
        keepProjects = container.listen(projectListProvider, [](const auto *, const auto &) {});
        keepList = container.listen(messageListProvider, [this](const auto *, const auto &) { ++listUpdates; });
        settle();
    }

    // Drains events until neither the message list nor the project list is loading. The limit of
    // 20 rounds lets a test go on while a held call keeps a list loading, instead of hanging.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            drainEvents();
            const AsyncValue<QList<ChatMessage>> list = container.read(messageListProvider);
            if (!list.isLoading() && !container.read(projectListProvider).isLoading())
                break;
        }
        // One more drain delivers work queued by the round in which loading ended.
        drainEvents();
    }

    MessageListNotifier &list() { return container.notifier(messageListProvider); }
    // Gives an empty list both when there are no messages and when no value is available, so a
    // test that must tell these apart reads the provider itself.
    QList<ChatMessage> messages()
    {
        const AsyncValue<QList<ChatMessage>> value = container.read(messageListProvider);
        return value.valueOrNull() ? *value.valueOrNull() : QList<ChatMessage>{};
    }
    bool generating() { return container.read(isGeneratingProvider); }
    // Switches to another thread inside project "p" and waits for its messages. A thread that
    // needs its own data must be scripted first.
    void showThread(const QString &threadId)
    {
        container.notifier(currentProjectProvider).setProject(chatProject(QStringLiteral("p"), threadId));
        settle();
    }

    FakeRunService runs;
    FakeProjectGateway projects;
    FakeThreadGateway threads;
    FakeClock clock;
    std::shared_ptr<FakeFirstTaskPreferences> preferences = std::make_shared<FakeFirstTaskPreferences>();
    // Declared after the fakes it points to and before the subscriptions. Destruction therefore
    // ends the subscriptions first, then the container, and the fakes last.
    ProviderContainer container;
    Subscription keepProjects;
    Subscription keepList;
    // Counts notifications after show() subscribed, including those caused by loading; tests
    // compare differences or reset it.
    int listUpdates = 0;
};

// The file tiles the session files panel shows.
inline int sessionFileTileCount(const QWidget *panel)
{
    // The search matches the object name and goes through all descendants, so tiles count at
    // whatever depth they are nested. The panel must not be null.
    return int(panel->findChildren<QFrame *>(MCPDebugKeys::llmSessionFileTile()).size());
}
