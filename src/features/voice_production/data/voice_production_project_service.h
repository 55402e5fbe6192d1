#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/voice_production/domain/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The node agent's voice production calls. No implementation speaks to a
// channel in this edition; tests put fakes here.
class VoiceProductionProjectClient
{
public:
    virtual ~VoiceProductionProjectClient();
    virtual QCoro::Task<VoiceProjectPage> listProjects() = 0;
    virtual QCoro::Task<VoiceProductionProject> createProject(CreateVoiceProjectRequest request) = 0;
};

// Talks to the node agent: each call asks whether the channel is available
// first and throws "gRPC service unavailable" before any request when not.
class VoiceProductionProjectService final : public BaseGrpcService
{
    Q_DISABLE_COPY_MOVE(VoiceProductionProjectService)

public:
    using Availability = std::function<bool()>;

    static VoiceProductionProjectService &instance();
    VoiceProductionProjectService(std::shared_ptr<VoiceProductionProjectClient> client, Availability available);
    ~VoiceProductionProjectService() override;

    QCoro::Task<VoiceProjectPage> listProjects();
    QCoro::Task<VoiceProductionProject> createProject(CreateVoiceProjectRequest request);

private:
    std::shared_ptr<VoiceProductionProjectClient> requireClient() const;

    std::shared_ptr<VoiceProductionProjectClient> m_client;
    Availability m_available;
};

// What the screens call; delegates to the project service.
class VoiceProductionGrpcService final : public BaseGrpcService
{
    Q_DISABLE_COPY_MOVE(VoiceProductionGrpcService)

public:
    static VoiceProductionGrpcService &instance();
    explicit VoiceProductionGrpcService(VoiceProductionProjectService &projects);
    ~VoiceProductionGrpcService() override;

    QCoro::Task<VoiceProjectPage> listProjects();
    QCoro::Task<VoiceProductionProject> createProject(CreateVoiceProjectRequest request);

private:
    VoiceProductionProjectService &m_projects;
};
