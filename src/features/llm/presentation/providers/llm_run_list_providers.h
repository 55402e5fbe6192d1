#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/llm_gateways.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/domain/models/runtime/run_info.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class ProfileIdentityScope;

// Who reads the run catalogue: the profile and the active space.
struct RunProjectCatalogAuthority
{
    QString profileId;
    qint64 profileGeneration = 0;
    QString spaceId;

    bool operator==(const RunProjectCatalogAuthority &) const = default;
};

template <>
struct std::hash<RunProjectCatalogAuthority>
{
    std::size_t operator()(const RunProjectCatalogAuthority &a) const noexcept
    {
        return static_cast<std::size_t>(qHashMulti(0, a.profileId, a.profileGeneration, a.spaceId));
    }
};

// A project and the ids of its active user threads, in the order first seen.
struct RunProjectCatalogEntry
{
    QString projectId;
    QStringList threadIds;

    bool operator==(const RunProjectCatalogEntry &) const = default;
};

// The catalogue authority extended by the current project and thread.
struct RunListAuthority
{
    QString profileId;
    qint64 profileGeneration = 0;
    QString spaceId;
    QString projectId;
    QString threadId;

    bool operator==(const RunListAuthority &) const = default;
};

template <>
struct std::hash<RunListAuthority>
{
    std::size_t operator()(const RunListAuthority &a) const noexcept
    {
        return static_cast<std::size_t>(
            qHashMulti(0, a.profileId, a.profileGeneration, a.spaceId, a.projectId, a.threadId));
    }
};

class RunListGateway
{
public:
    virtual ~RunListGateway();
    virtual QCoro::Task<QList<RunInfo>> listRuns(QString threadId) = 0;
};

// The assistant service's runs of a thread, pages of 20.
class GrpcRunListGateway final : public RunListGateway
{
public:
    static GrpcRunListGateway &instance();
    QCoro::Task<QList<RunInfo>> listRuns(QString threadId) override;
};

class RunProjectCatalogGateway
{
public:
    virtual ~RunProjectCatalogGateway();
    virtual QCoro::Task<QList<RunProjectCatalogEntry>> listCatalog() = 0;
};

// Reads every project and its user threads under strict checks; a breach
// fails the whole read with a StateError of fixed text.
class GrpcRunProjectCatalogGateway final : public RunProjectCatalogGateway
{
public:
    GrpcRunProjectCatalogGateway(ProjectGateway *projects, ThreadGateway *threads);
    QCoro::Task<QList<RunProjectCatalogEntry>> listCatalog() override;

private:
    ProjectGateway *m_projects;
    ThreadGateway *m_threads;
};

extern const Provider<RunListGateway *> runListGatewayProvider;
extern const Provider<std::shared_ptr<RunProjectCatalogGateway>> runProjectCatalogGatewayProvider;

extern const Provider<std::optional<RunProjectCatalogAuthority>> currentRunProjectCatalogAuthorityProvider;
extern const FutureProviderFamily<QList<RunProjectCatalogEntry>, RunProjectCatalogAuthority> runProjectCatalogProvider;
// A ready empty list without an authority.
extern const Provider<AsyncValue<QList<RunProjectCatalogEntry>>> currentRunProjectCatalogProvider;
extern const Provider<std::optional<RunListAuthority>> currentRunListAuthorityProvider;
extern const FutureProviderFamily<QList<RunInfo>, RunListAuthority> runListByAuthorityProvider;
// Empty without an authority.
extern const FutureProvider<QList<RunInfo>> currentProjectRunListProvider;

// None unless the project and its thread appear in the catalogue exactly once.
std::optional<RunListAuthority> selectRunListAuthority(const AsyncValue<QList<RunProjectCatalogEntry>> &catalog,
                                                       const std::optional<ProfileIdentityScope> &scope,
                                                       const std::optional<ChatProject> &project,
                                                       const QString &spaceId);
