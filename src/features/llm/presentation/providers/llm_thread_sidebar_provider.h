#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "protocol/llm/llm_messages.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// A task of the sidebar: an active root user thread and its project.
struct ThreadSidebarEntry
{
    ChatProject project;
    llmpb::Thread thread;

    // The thread's project id, NUL, its id.
    QString identity() const;
    // Threads compare by their encoded bytes.
    bool operator==(const ThreadSidebarEntry &other) const;
};

struct ThreadSidebarProjection
{
    QList<ThreadSidebarEntry> pinned;
    QList<ThreadSidebarEntry> recent; // at most kRecentLimit
    QStringList failedProjectIds;

    static constexpr int kRecentLimit = 8;

    bool operator==(const ThreadSidebarProjection &) const = default;
};

enum class SidebarNewTaskRouteKind { blocked, useCurrent, createWorkspace, chooseWorkspace };
QString enumName(SidebarNewTaskRouteKind value);

struct SidebarNewTaskRoute
{
    SidebarNewTaskRouteKind kind = SidebarNewTaskRouteKind::blocked;
    std::optional<ChatProject> project; // for useCurrent only

    bool operator==(const SidebarNewTaskRoute &) const = default;
};

using ThreadList = QList<llmpb::Thread>;

// failedProjectIds stays empty.
ThreadSidebarProjection buildThreadSidebarProjection(const QList<ChatProject> &projects,
                                                     const QHash<QString, ThreadList> &threadsByProject);

SidebarNewTaskRoute resolveSidebarNewTaskRoute(const std::optional<ChatProject> &current,
                                               const AsyncValue<QList<ChatProject>> &projects);

// Every project's task list; one that failed leaves its project out and
// names it in failedProjectIds. A failed project list fails it.
extern const FutureProvider<ThreadSidebarProjection> threadSidebarProjectionProvider;

// Keyed by project id: the active root user threads.
extern const FutureProviderFamily<ThreadList, QString> projectTaskListProvider;
// Keyed by project id.
extern const FutureProviderFamily<ThreadList, QString> threadTreeProvider;
// Keyed by thread id; an empty id gives an empty list without a call.
extern const FutureProviderFamily<ThreadList, QString> threadAncestryProvider;
