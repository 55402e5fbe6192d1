#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/environment/domain/models/environment_models.h"

#include "protocol/environment/install_plan.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <vector>

// The node-agent services of the environment sections, one per section. The
// pages reach them through providers, so tests put fakes there. What a
// connected fetch asks is not part of this edition: it is never reached,
// since the node agent is never connected.
template <typename Model>
class EnvironmentFactsService : public BaseGrpcService
{
public:
    // Whether the node agent can be asked now (the connector's state).
    virtual bool isConnected() const;
    virtual QCoro::Task<Model> fetch();

protected:
    using BaseGrpcService::BaseGrpcService;
};

// The system section asks whether the channel is available instead.
class OsGrpcService final : public EnvironmentFactsService<OsInfo>
{
public:
    static OsGrpcService &instance();
    bool isConnected() const override;

private:
    OsGrpcService();
};

// The other sections' services, one process-wide instance each.
template <typename Model>
class SectionGrpcService final : public EnvironmentFactsService<Model>
{
public:
    static SectionGrpcService &instance();

private:
    SectionGrpcService();
};

using CpuGrpcService = SectionGrpcService<CpuInfo>;
using MemoryGrpcService = SectionGrpcService<MemoryInfo>;
using DiskGrpcService = SectionGrpcService<DiskInfo>;
using GpuGrpcService = SectionGrpcService<GpuEnvironment>;

// The software section's service: the record, and the operations of the
// repair flow. Each takes the node-agent channel first, which this edition
// never has, so each fails with the channel's state error before any request
// is sent. A transport failure is logged with the operation's text and its
// public message, then thrown again.
class SoftwareEnvironmentService : public EnvironmentFactsService<SoftwareInfo>
{
public:
    virtual QCoro::Task<tessaramundelion::facade::environment::SoftwareInstallPlanResponse> getSoftwareInstallPlan(
        QStringList names);
    // The official sources, or the mirrors when `tryMirrors`.
    virtual QCoro::Task<tessaramundelion::facade::environment::CheckSoftwareRegistryResponse> checkSoftwareRegistry(
        std::vector<environment_plan::RegistryType> types, bool tryMirrors);
    virtual QCoro::Task<tessaramundelion::facade::environment::SaveSoftwareRegistryConfigResponse>
    saveSoftwareRegistryConfig(std::vector<environment_plan::Endpoint> endpoints);
    // Starts the installation of the confirmed steps; the progress arrives on
    // the stream, which ends after the last event. Throws when it cannot start.
    virtual Stream<tessaramundelion::facade::environment::SoftwareInstallEvent> installSoftware(
        QStringList names, std::vector<environment_plan::Endpoint> endpoints,
        std::vector<environment_plan::Step> steps);

protected:
    using EnvironmentFactsService::EnvironmentFactsService;
};

class SoftwareGrpcService final : public SoftwareEnvironmentService
{
public:
    static SoftwareGrpcService &instance();

private:
    SoftwareGrpcService();
};

extern template class EnvironmentFactsService<OsInfo>;
extern template class EnvironmentFactsService<CpuInfo>;
extern template class EnvironmentFactsService<MemoryInfo>;
extern template class EnvironmentFactsService<DiskInfo>;
extern template class EnvironmentFactsService<SoftwareInfo>;
extern template class EnvironmentFactsService<GpuEnvironment>;
extern template class SectionGrpcService<CpuInfo>;
extern template class SectionGrpcService<MemoryInfo>;
extern template class SectionGrpcService<DiskInfo>;
extern template class SectionGrpcService<GpuEnvironment>;
