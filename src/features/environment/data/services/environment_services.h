#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/environment/domain/models/environment_models.h"

#include <QCoro/QCoroTask>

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
using SoftwareGrpcService = SectionGrpcService<SoftwareInfo>;
using GpuGrpcService = SectionGrpcService<GpuEnvironment>;

extern template class EnvironmentFactsService<OsInfo>;
extern template class EnvironmentFactsService<CpuInfo>;
extern template class EnvironmentFactsService<MemoryInfo>;
extern template class EnvironmentFactsService<DiskInfo>;
extern template class EnvironmentFactsService<SoftwareInfo>;
extern template class EnvironmentFactsService<GpuEnvironment>;
extern template class SectionGrpcService<CpuInfo>;
extern template class SectionGrpcService<MemoryInfo>;
extern template class SectionGrpcService<DiskInfo>;
extern template class SectionGrpcService<SoftwareInfo>;
extern template class SectionGrpcService<GpuEnvironment>;
