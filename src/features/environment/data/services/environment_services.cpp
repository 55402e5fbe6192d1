#include "features/environment/data/services/environment_services.h"

#include "core/connection/node_agent_connection.h"

template <typename Model>
bool EnvironmentFactsService<Model>::isConnected() const
{
    return NodeAgentConnector::instance().state().status == NodeAgentConnectionStatus::connected;
}

template <typename Model>
QCoro::Task<Model> EnvironmentFactsService<Model>::fetch()
{
    requireChannelAvailable();
    co_return Model{};
}

template class EnvironmentFactsService<OsInfo>;
template class EnvironmentFactsService<CpuInfo>;
template class EnvironmentFactsService<MemoryInfo>;
template class EnvironmentFactsService<DiskInfo>;
template class EnvironmentFactsService<SoftwareInfo>;
template class EnvironmentFactsService<GpuEnvironment>;

OsGrpcService::OsGrpcService()
    : EnvironmentFactsService(QStringLiteral("OsGrpcService"))
{
}

OsGrpcService &OsGrpcService::instance()
{
    static OsGrpcService service;
    return service;
}

bool OsGrpcService::isConnected() const
{
    return isChannelAvailable();
}

namespace {

// The class name each service logs its transport failures under.
template <typename Model>
QString serviceName();
template <>
QString serviceName<CpuInfo>() { return QStringLiteral("CpuGrpcService"); }
template <>
QString serviceName<MemoryInfo>() { return QStringLiteral("MemoryGrpcService"); }
template <>
QString serviceName<DiskInfo>() { return QStringLiteral("DiskGrpcService"); }
template <>
QString serviceName<SoftwareInfo>() { return QStringLiteral("SoftwareGrpcService"); }
template <>
QString serviceName<GpuEnvironment>() { return QStringLiteral("GpuGrpcService"); }

} // namespace

template <typename Model>
SectionGrpcService<Model>::SectionGrpcService()
    : EnvironmentFactsService<Model>(serviceName<Model>())
{
}

template <typename Model>
SectionGrpcService<Model> &SectionGrpcService<Model>::instance()
{
    static SectionGrpcService service;
    return service;
}

template class SectionGrpcService<CpuInfo>;
template class SectionGrpcService<MemoryInfo>;
template class SectionGrpcService<DiskInfo>;
template class SectionGrpcService<SoftwareInfo>;
template class SectionGrpcService<GpuEnvironment>;
