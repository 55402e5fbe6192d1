/*
 * Fakes for the project, thread and permission-profile gateways, with builders for the records
 * they answer. A test fills a fake's public fields with answers or exceptions, runs the code that
 * calls the gateway, then reads the recorded arguments back. A call is recorded before anything
 * can stop it; methods that consult holds suspend next and look at their scripted answer only
 * after going on, so a test can still change that answer while the call is held. A single
 * exception_ptr field fails calls until the test clears it, while a list of them is used up one
 * per call. FakeProviders puts the project and thread fakes behind the providers.
 */
#pragma once

#include "base/errors.h"
#include "features/llm/data/services/llm_gateways.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/timestamps.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

// Calls a test holds back: co_await holds.pass(name) suspends while the name
// is held, until release(name) lets every waiting call go on.
class CallHolds final
{
public:
    // Not an aggregate: g++ 12 destroys aggregate temporaries of a co_await twice.
    struct Awaiter
    {
        // The name is taken by value and kept in the awaiter, so a suspended call does not depend
        // on the string that was handed to pass().
        Awaiter(CallHolds *h, QString n)
            : holds(h)
            , name(std::move(n))
        {
        }
        CallHolds *holds;
        QString name;
        // True skips the suspension altogether: a call whose name is not held runs straight on and
        // never enters m_waiting.
        bool await_ready() const { return !holds->m_held.contains(name); }
        // Adding at the end keeps m_waiting in order of arrival, which releaseLast and release
        // rely on. After this the coroutine stays suspended and control goes back to whoever
        // called or resumed it.
        void await_suspend(std::coroutine_handle<> handle) { holds->m_waiting.push_back({name, handle}); }
        void await_resume() const {}
    };

    Awaiter pass(const QString &name) { return Awaiter(this, name); }
    // Stops calls that pass later, not those already through. The names form a set, so holding one
    // twice is still undone by a single release.
    void hold(const QString &name) { m_held.insert(name); }
    // Lets a test make sure that calls have reached their hold before it releases them: with two
    // listProjects calls and one renameThread call suspended, the answer for listProjects is 2.
    int waiting(const QString &name) const
    {
        int n = 0;
        for (const auto &entry : m_waiting)
            n += entry.first == name ? 1 : 0;
        return n;
    }
    // Lets only the call that came last go on; the name stays held.
    void releaseLast(const QString &name)
    {
        // Walks from the back, where the newest call is. If no call of that name waits, the loop
        // runs out and nothing happens.
        for (auto it = m_waiting.end(); it != m_waiting.begin();) {
            --it;
            if (it->first == name) {
                const std::coroutine_handle<> handle = it->second;
                // The entry must go before the resume: the resumed code may reach another held
                // pass and push into m_waiting, which can invalidate the iterator. For that reason
                // the handle is copied out first and the method returns right after.
                m_waiting.erase(it);
                handle.resume();
                return;
            }
        }
    }
    void release(const QString &name)
    {
        // The name is freed before anything resumes, so a resumed call that passes the same name
        // again runs on instead of waiting anew.
        m_held.remove(name);
        // Matching calls are moved here first, because resuming inside the loop could change
        // m_waiting under its iterator. Their order is kept: if A came before B, A resumes first
        // and runs to its next suspension or its end before B does. Calls under other names stay
        // where they are.
        std::vector<std::pair<QString, std::coroutine_handle<>>> resume;
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->first == name) {
                resume.push_back(*it);
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (auto &entry : resume)
            entry.second.resume();
    }

private:
    QSet<QString> m_held;
    // The handles do not own their coroutines, so destroying this object neither resumes nor
    // destroys a call that still waits.
    std::vector<std::pair<QString, std::coroutine_handle<>>> m_waiting;
};

// The counts and the update time are fixed, so a test can compare what was made of them: 3
// messages, 300 tokens and 1'000'000 microseconds.
inline llmpb::Project projectRecord(const QString &id, const QString &title = QStringLiteral("P"))
{
    llmpb::Project record;
    record.set_project_id(toWire(id));
    record.set_title(toWire(title));
    record.set_message_count(3);
    record.set_total_tokens(300);
    *record.mutable_updated_at() = timestampFromMicros(1'000'000);
    return record;
}

// An active root user thread.
inline llmpb::Thread threadRecord(const QString &projectId, const QString &threadId, qint64 version = 1)
{
    llmpb::Thread thread;
    thread.set_project_id(toWire(projectId));
    thread.set_thread_id(toWire(threadId));
    thread.set_kind(llmpb::THREAD_KIND_USER);
    thread.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ACTIVE);
    thread.set_version(version);
    // The same title for each thread, whatever its id; a test that needs another one sets it on
    // the returned record.
    thread.set_title("新任务");
    return thread;
}

// The domain counterpart of projectRecord, with the same default title "P". Fields not set here
// keep the defaults of ChatProject.
inline ChatProject chatProject(const QString &id, const QString &threadId = {})
{
    ChatProject project;
    project.id = id;
    project.threadId = threadId;
    project.title = QStringLiteral("P");
    return project;
}

// Wraps the records, in the given order, in a successful answer. The token is empty unless the
// test passes one to lead on to a further page.
inline llmpb::ListProjectsResponse projectPage(const QList<llmpb::Project> &records, const QString &nextToken = {})
{
    llmpb::ListProjectsResponse page;
    page.set_success(true);
    for (const llmpb::Project &record : records)
        *page.add_projects() = record;
    page.set_next_page_token(toWire(nextToken));
    return page;
}

// Answers project calls from its fields. Only listProjects and updateProject can be held;
// getProject and deleteProject run through without suspending.
class FakeProjectGateway final : public ProjectGateway
{
public:
    // Defined in llm_test_fakes.cpp, which a program using this fake therefore has to link.
    ~FakeProjectGateway() override;
    QCoro::Task<llmpb::ListProjectsResponse> listProjects(QString pageToken) override
    {
        pageTokens.append(pageToken);
        co_await holds.pass(QStringLiteral("listProjects"));
        if (listError)
            std::rethrow_exception(listError);
        // With no page scripted the answer is a successful empty page, so a test that does not
        // care about projects need not set anything.
        if (pages.isEmpty())
            co_return projectPage({});
        // Pages are used up until one is left: with A and B scripted, the calls get A, B, B and so
        // on.
        co_return pages.size() == 1 ? pages.first() : pages.takeFirst();
    }
    QCoro::Task<llmpb::GetProjectResponse> getProject(QString projectId) override
    {
        readIds.append(projectId);
        if (getError)
            std::rethrow_exception(getError);
        co_return llmpb::GetProjectResponse(getReply);
    }
    QCoro::Task<llmpb::UpdateProjectResponse> updateProject(QString projectId, ProjectUpdate update) override
    {
        // Recorded before the hold and the error check, whereas updatedIds and updatedTitles grow
        // only on success. After one failed and one successful update, updates has two entries and
        // the other two lists have one.
        updates.append({projectId, update});
        co_await holds.pass(QStringLiteral("updateProject"));
        if (updateError)
            std::rethrow_exception(updateError);
        updatedIds.append(projectId);
        // An update without a title adds an empty string, which keeps updatedTitles and updatedIds
        // in step index by index.
        updatedTitles.append(update.title.value_or(QString()));
        co_return llmpb::UpdateProjectResponse(updateReply);
    }
    // The disposition has no name and is not recorded, so a test can check only the project and
    // request ids of a deletion.
    QCoro::Task<llmpb::ProjectPurgeReport> deleteProject(QString projectId, QString requestId,
                                                         llmpb::ProjectWorkspaceDisposition) override
    {
        deletedIds.append(projectId);
        deleteRequestIds.append(requestId);
        co_return llmpb::ProjectPurgeReport(purgeReport);
    }

    // A single page is answered again and again.
    QList<llmpb::ListProjectsResponse> pages;
    std::exception_ptr listError;
    QStringList pageTokens;
    llmpb::UpdateProjectResponse updateReply;
    std::exception_ptr updateError;
    llmpb::GetProjectResponse getReply;
    std::exception_ptr getError;
    QStringList readIds;
    QStringList updatedIds;
    QStringList updatedTitles;
    // Every attempt, also a failing one.
    QList<std::pair<QString, ProjectUpdate>> updates;
    llmpb::ProjectPurgeReport purgeReport;
    QStringList deletedIds;
    QStringList deleteRequestIds;
    CallHolds holds;
};

// Filled by position in mutations and clears. The two strings have the same type, so swapping
// these fields would still compile but would mix up request and thread ids.
struct LifecycleCall
{
    llmpb::ThreadLifecycleAction action;
    qint64 version;
    QString requestId;
    QString threadId;
};

// Also filled by position, with three fields of one type: their order has to match the append in
// createUserThread.
struct CreateCall
{
    QString projectId;
    QString requestId;
    QString title;
};

// Threads by project; a mutation answers the thread with its version raised.
class FakeThreadGateway final : public ThreadGateway
{
public:
    ~FakeThreadGateway() override;
    QCoro::Task<QList<llmpb::Thread>> listUserThreads(QString projectId) override
    {
        userThreadCalls.append(projectId);
        co_await holds.pass(QStringLiteral("listUserThreads"));
        // Checked after the hold, so a test can add or remove a failing project while the call
        // waits. The thrown error names the project, which tells several failures apart.
        if (failingProjects.contains(projectId))
            throw StateError(QStringLiteral("threads of ") + projectId + QStringLiteral(" failed"));
        co_return userThreads.value(projectId);
    }
    QCoro::Task<QList<llmpb::Thread>> listThreadTree(QString projectId) override
    {
        treeCalls.append(projectId);
        // Gives the same flat list as listUserThreads, but without its hold and without looking at
        // failingProjects.
        co_return userThreads.value(projectId);
    }
    QCoro::Task<QList<llmpb::Thread>> getThreadAncestry(QString threadId) override
    {
        ancestryCalls.append(threadId);
        co_return QList<llmpb::Thread>{};
    }
    QCoro::Task<llmpb::Thread> createUserThread(QString projectId, QString requestId, QString title) override
    {
        creates.append({projectId, requestId, title});
        co_await holds.pass(QStringLiteral("createUserThread"));
        if (createError)
            std::rethrow_exception(createError);
        // A scripted createReply is answered as it is, even if its project differs from the one
        // asked for. Otherwise the id comes from the number of recorded creates: the first create,
        // answered before another begins, gets "created-1". The title asked for is only recorded;
        // the generated thread keeps the one from threadRecord.
        llmpb::Thread created = createReply ? *createReply
                                            : threadRecord(projectId, QStringLiteral("created-%1").arg(creates.size()));
        co_return created;
    }
    QCoro::Task<llmpb::Thread> forkThread(QString requestId, QString sourceThreadId, QString throughMessageId,
                                          QString title) override
    {
        forkRequestIds.append(requestId);
        // Packs three arguments into one string for a single comparison: source t1, message m5 and
        // title Copy give "t1@m5|Copy".
        forkSources.append(sourceThreadId + QLatin1Char('@') + throughMessageId + QLatin1Char('|') + title);
        co_await holds.pass(QStringLiteral("forkThread"));
        // Each error fails one call and is then gone, so one scripted error lets a test see a
        // failed fork followed by a successful retry.
        if (!forkErrors.isEmpty())
            std::rethrow_exception(forkErrors.takeFirst());
        co_return llmpb::Thread(forkReply);
    }
    QCoro::Task<llmpb::Thread> renameThread(qint64 expectedVersion, QString threadId, QString title) override
    {
        renames.append({expectedVersion, threadId, title});
        co_await holds.pass(QStringLiteral("renameThread"));
        // Only id, title and version are set; the project id and the lifecycle state are left at
        // their defaults. Expecting version 4 gives back version 5.
        llmpb::Thread renamed;
        renamed.set_thread_id(toWire(threadId));
        renamed.set_title(toWire(title));
        renamed.set_version(expectedVersion + 1);
        co_return renamed;
    }
    QCoro::Task<llmpb::Thread> mutateThreadLifecycle(llmpb::ThreadLifecycleAction action, qint64 expectedVersion,
                                                     QString requestId, QString threadId) override
    {
        mutations.append({action, expectedVersion, requestId, threadId});
        co_await holds.pass(QStringLiteral("mutateThreadLifecycle"));
        if (!mutationErrors.isEmpty())
            std::rethrow_exception(mutationErrors.takeFirst());
        llmpb::Thread updated;
        // Looks through all projects, since the call carries no project id. If an id occurs more
        // than once, the last match wins; if it is unknown, updated stays an empty record that
        // gets just the id, version and state below.
        for (const auto &threads : std::as_const(userThreads)) {
            for (const llmpb::Thread &thread : threads) {
                if (fromWire(thread.thread_id()) == threadId)
                    updated = thread;
            }
        }
        updated.set_thread_id(toWire(threadId));
        // Raised from the version the caller expected, not from the stored one, and the two are
        // not compared. The copy in userThreads is left alone, so a later listing still shows the
        // old state until the test changes it.
        updated.set_version(expectedVersion + 1);
        if (action == llmpb::THREAD_LIFECYCLE_ACTION_ARCHIVE)
            updated.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ARCHIVED);
        else if (action == llmpb::THREAD_LIFECYCLE_ACTION_DELETE)
            updated.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_DELETED);
        else
            updated.set_lifecycle_state(llmpb::THREAD_LIFECYCLE_STATE_ACTIVE);
        co_return updated;
    }

    QCoro::Task<llmpb::ClearThreadMessagesResult> clearThreadMessages(qint64 expectedVersion, QString requestId,
                                                                      QString threadId) override
    {
        // Reuses LifecycleCall, which has an action field that means nothing here; the unspecified
        // action fills it.
        clears.append({llmpb::THREAD_LIFECYCLE_ACTION_UNSPECIFIED, expectedVersion, requestId, threadId});
        if (clearError)
            std::rethrow_exception(clearError);
        co_return llmpb::ClearThreadMessagesResult(clearReply);
    }
    // What the sidebar and chat tests never ask: this edition's failure.
    QCoro::Task<QList<llmpb::ThreadCheckpoint>> listThreadCheckpoints(QString) override
    {
        // There is no co_await or co_return in this body, so it is a plain function: the exception
        // leaves the call itself and no task is ever returned.
        throw StateError(QStringLiteral("listThreadCheckpoints unavailable"));
    }
    QCoro::Task<llmpb::ThreadCheckpointRestorePreview> previewThreadCheckpointRestore(QString, QString) override
    {
        throw StateError(QStringLiteral("previewThreadCheckpointRestore unavailable"));
    }
    QCoro::Task<> restoreThreadCheckpoint(QString, qint64, qint64, QString, QString) override
    {
        throw StateError(QStringLiteral("restoreThreadCheckpoint unavailable"));
    }
    QCoro::Task<llmpb::ThreadCheckpoint> retryThreadCheckpoint(qint64, QString, QString, QString) override
    {
        throw StateError(QStringLiteral("retryThreadCheckpoint unavailable"));
    }

    QCoro::Task<QList<llmpb::Thread>> listProjectThreads(QString projectId,
                                                         llmpb::ThreadLifecycleFilter filter) override
    {
        projectThreadCalls.append({projectId, filter});
        co_await holds.pass(QStringLiteral("listProjectThreads"));
        if (!projectThreadErrors.isEmpty())
            std::rethrow_exception(projectThreadErrors.takeFirst());
        // The list is chosen by the filter alone. The project id is recorded but does not affect
        // the answer, and a filter without an entry gives an empty list.
        co_return projectThreads.value(filter);
    }
    QCoro::Task<llmpb::ThreadPurgeResult> purgeThread(qint64 expectedVersion, QString requestId,
                                                      llmpb::ThreadPurgeScope scope, QString threadId) override
    {
        purges.append({expectedVersion, requestId, scope, threadId});
        co_await holds.pass(QStringLiteral("purgeThread"));
        if (!purgeErrors.isEmpty())
            std::rethrow_exception(purgeErrors.takeFirst());
        co_return llmpb::ThreadPurgeResult(purgeReply);
    }
    QCoro::Task<llmpb::Thread> setThreadPermissionProfile(qint64 expectedVersion, ThreadPermissionProfileChoice profile,
                                                          QString threadId) override
    {
        // A configured profile id takes precedence over a built-in one: id p1 is recorded as
        // "configured:p1". Without it the value is "built_in:" and the enum's number, taken from
        // the unspecified entry when neither is set.
        settings.append(
            {QStringLiteral("permission"), expectedVersion, threadId,
             profile.configuredProfileId
                 ? QStringLiteral("configured:") + *profile.configuredProfileId
                 : QStringLiteral("built_in:%1")
                       .arg(int(profile.builtIn.value_or(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_UNSPECIFIED)))});
        co_return co_await settingReply();
    }
    QCoro::Task<llmpb::Thread> setThreadToolApprovalPolicy(qint64 expectedVersion,
                                                           llmpb::ThreadToolApprovalPolicy policy,
                                                           QString threadId) override
    {
        settings.append({QStringLiteral("policy"), expectedVersion, threadId, QString::number(int(policy))});
        co_return co_await settingReply();
    }
    QCoro::Task<llmpb::Thread> setThreadMemoryMode(qint64 expectedVersion, llmpb::ThreadMemoryMode mode,
                                                   QString threadId) override
    {
        settings.append({QStringLiteral("memory"), expectedVersion, threadId, QString::number(int(mode))});
        co_return co_await settingReply();
    }
    QCoro::Task<llmpb::ThreadCheckpoint> compactThread(qint64 expectedThreadVersion, QString threadId,
                                                       QString requestId) override
    {
        settings.append({QStringLiteral("compact"), expectedThreadVersion, threadId, requestId});
        // Awaited only for its hold and its error; the thread it returns is dropped.
        co_await settingReply();
        co_return llmpb::ThreadCheckpoint{};
    }
    // The shared end of the four setting calls. They all pass the one name "setting", so a single
    // hold stops each of them and settingError fails each of them. The answer is a blank thread,
    // not the changed one.
    QCoro::Task<llmpb::Thread> settingReply()
    {
        co_await holds.pass(QStringLiteral("setting"));
        if (settingError)
            std::rethrow_exception(settingError);
        co_return llmpb::Thread{};
    }

    struct RenameCall
    {
        qint64 version;
        QString threadId;
        QString title;
    };
    struct ProjectThreadsCall
    {
        QString projectId;
        llmpb::ThreadLifecycleFilter filter;
    };
    struct PurgeCall
    {
        qint64 version;
        QString requestId;
        llmpb::ThreadPurgeScope scope;
        QString threadId;
    };
    // What a thread setting sent: its kind, the expected version, the thread and the value.
    struct SettingCall
    {
        QString kind;
        qint64 version;
        QString threadId;
        QString value;
    };
    // Keyed by the lifecycle filter as an int.
    QHash<int, QList<llmpb::Thread>> projectThreads;
    QList<ProjectThreadsCall> projectThreadCalls;
    QList<std::exception_ptr> projectThreadErrors;
    QList<PurgeCall> purges;
    QList<std::exception_ptr> purgeErrors;
    llmpb::ThreadPurgeResult purgeReply;
    QList<SettingCall> settings;
    std::exception_ptr settingError;

    // Keyed by project id. It serves listUserThreads and listThreadTree, and mutateThreadLifecycle
    // takes its base record from here.
    QHash<QString, QList<llmpb::Thread>> userThreads;
    QSet<QString> failingProjects;
    QStringList userThreadCalls;
    QStringList treeCalls;
    QStringList ancestryCalls;
    QList<CreateCall> creates;
    std::optional<llmpb::Thread> createReply;
    std::exception_ptr createError;
    QStringList forkRequestIds;
    QStringList forkSources;
    QList<std::exception_ptr> forkErrors;
    llmpb::Thread forkReply;
    QList<RenameCall> renames;
    QList<LifecycleCall> mutations;
    QList<LifecycleCall> clears;
    llmpb::ClearThreadMessagesResult clearReply;
    std::exception_ptr clearError;
    QList<std::exception_ptr> mutationErrors;
    CallHolds holds;
};

// Has no holds, so it answers or fails without suspending. calls is raised before the error check
// and therefore counts failed calls too.
class FakePermissionProfiles final : public PermissionProfileGateway
{
public:
    ~FakePermissionProfiles() override;
    QCoro::Task<QList<llmpb::AgentConfiguredPermissionProfile>> listConfiguredPermissionProfiles() override
    {
        ++calls;
        if (error)
            std::rethrow_exception(error);
        co_return QList<llmpb::AgentConfiguredPermissionProfile>(profiles);
    }
    QList<llmpb::AgentConfiguredPermissionProfile> profiles;
    std::exception_ptr error;
    int calls = 0;
};

// A container whose gateways are the fakes.
struct FakeProviders
{
    FakeProjectGateway projects;
    FakeThreadGateway threads;
    // Declared last because it takes pointers to the two fakes: members are built in order of
    // declaration and destroyed in reverse, so the fakes outlive the container.
    ProviderContainer container{
        {projectGatewayProvider.overrideWithValue(&projects), threadGatewayProvider.overrideWithValue(&threads)}};
};

// Makes a value for the error fields and lists above; the fakes rethrow it as a StateError with
// this text.
inline std::exception_ptr failure(const QString &text)
{
    return std::make_exception_ptr(StateError(text));
}

// Runs queued work (next-pass continuations) until nothing is left.
inline void drainEvents()
{
    // One pass may queue work for the next, so a single pass would not finish a chain of
    // continuations. The number of passes is fixed at five; a longer chain needs another call.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
