/*
 * Passes the list and create calls through two layers: the outer service forwards to the project
 * service, which checks the channel and then calls its client. The shared instance is built
 * without a client, so its calls end in a StateError. The calls are coroutines, so that error is
 * kept in the task and reaches the caller at the co_await, not at the call itself.
 */
#include "features/voice_production/data/voice_production_project_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

VoiceProductionProjectClient::~VoiceProductionProjectClient() = default;

VoiceProductionProjectService &VoiceProductionProjectService::instance()
{
    // No client exists in this edition: the channel is never available.
    static VoiceProductionProjectService service(nullptr, [] { return isChannelAvailable(); });
    return service;
}

VoiceProductionProjectService::VoiceProductionProjectService(std::shared_ptr<VoiceProductionProjectClient> client,
                                                             Availability available)
    : BaseGrpcService(QStringLiteral("VoiceProductionProjectService"))
    , m_client(std::move(client))
    , m_available(std::move(available))
{
}

VoiceProductionProjectService::~VoiceProductionProjectService() = default;

// An unset availability function is caught before it would be called. The pointer is returned by
// value, so the calling coroutine keeps the client alive until the answer is in.
std::shared_ptr<VoiceProductionProjectClient> VoiceProductionProjectService::requireClient() const
{
    if (!m_available || !m_available() || !m_client)
        throw StateError(kGrpcServiceUnavailableText);
    return m_client;
}

QCoro::Task<VoiceProjectPage> VoiceProductionProjectService::listProjects()
{
    const std::shared_ptr<VoiceProductionProjectClient> client = requireClient();
    auto call = client->listProjects();
    VoiceProjectPage page = co_await call;
    co_return page;
}

// The request is taken by value, so it lives in the coroutine's frame and does not depend on the
// caller's copy.
QCoro::Task<VoiceProductionProject> VoiceProductionProjectService::createProject(CreateVoiceProjectRequest request)
{
    const std::shared_ptr<VoiceProductionProjectClient> client = requireClient();
    auto call = client->createProject(std::move(request));
    VoiceProductionProject project = co_await call;
    co_return project;
}

VoiceProductionGrpcService &VoiceProductionGrpcService::instance()
{
    // Asking for the project service here builds it first, so it is also destroyed after this
    // object, which holds a reference to it.
    static VoiceProductionGrpcService service(VoiceProductionProjectService::instance());
    return service;
}

VoiceProductionGrpcService::VoiceProductionGrpcService(VoiceProductionProjectService &projects)
    : BaseGrpcService(QStringLiteral("VoiceProductionGrpcService"))
    , m_projects(projects)
{
}

VoiceProductionGrpcService::~VoiceProductionGrpcService() = default;

QCoro::Task<VoiceProjectPage> VoiceProductionGrpcService::listProjects()
{
    auto call = m_projects.listProjects();
    VoiceProjectPage page = co_await call;
    co_return page;
}

QCoro::Task<VoiceProductionProject> VoiceProductionGrpcService::createProject(CreateVoiceProjectRequest request)
{
    auto call = m_projects.createProject(std::move(request));
    VoiceProductionProject project = co_await call;
    co_return project;
}
