/*
 * Provides the node agent services that report environment facts and plan or install software. The
 * facts services share one template, whose fetch checks the channel and then gives a default-built
 * model. The software calls build their request and pass it to one helper, which ends in an
 * exception every time, so their return statements serve just to give the functions their type.
 * The services with an instance() are created on first use and shared from then on.
 */
#include "features/environment/data/services/environment_services.h"

#include "base/errors.h"
#include "core/connection/diagnostics/grpc_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"

template <typename Model>
bool EnvironmentFactsService<Model>::isConnected() const
{
    return NodeAgentConnector::instance().state().status == NodeAgentConnectionStatus::connected;
}

template <typename Model>
QCoro::Task<Model> EnvironmentFactsService<Model>::fetch()
{
    // Comes first so that an exception from the check reaches whoever awaits the task; the empty
    // model is returned just when the check passes.
    requireChannelAvailable();
    co_return Model{};
}

// The template bodies are in this source file, so other files can link just against the models
// listed here. A new model needs its own line.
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

// Asks whether the channel is available, where the shared template compares the connector's status
// with connected.
bool OsGrpcService::isConnected() const
{
    return isChannelAvailable();
}

namespace {

// The class name each service logs its transport failures under.
template <typename Model>
QString serviceName();
// The primary template has no body, so a model used with SectionGrpcService needs a specialization
// like this one, placed before the instantiations below.
template <>
QString serviceName<CpuInfo>()
{
    return QStringLiteral("CpuGrpcService");
}
template <>
QString serviceName<MemoryInfo>()
{
    return QStringLiteral("MemoryGrpcService");
}
template <>
QString serviceName<DiskInfo>()
{
    return QStringLiteral("DiskGrpcService");
}
template <>
QString serviceName<GpuEnvironment>()
{
    return QStringLiteral("GpuGrpcService");
}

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
template class SectionGrpcService<GpuEnvironment>;

namespace {

namespace env = tessaramundelion::facade::environment;

const TaggedLogger &softwareLog()
{
    static const TaggedLogger log(QStringLiteral("SoftEnvGrpc"));
    return log;
}

// The channel, then the call. No call is made in this edition: the channel
// getter throws its state error first.
template <typename Request>
void sendToNodeAgent(const BaseGrpcService &service, const char *failureText, const Request &request)
{
    try {
        // The request was already built by the caller as an argument, so an error in building it
        // comes before any error from the channel.
        const auto channel = nodeAgentChannel();
        Q_UNUSED(channel);
        Q_UNUSED(request);
        // Reached if the getter does return a channel; it keeps the helper from ever returning
        // normally.
        throw StateError(kNodeAgentUnavailableText);
    } catch (const GrpcTransportError &error) {
        const GrpcPublicFailure &failure = service.handleGrpcError(error);
        // The literals are UTF-8 and end in a colon and a space, so the failure's message follows
        // directly. The bare throw then passes on the same exception object with its type intact.
        softwareLog().e(QString::fromUtf8(failureText) + failure.message());
        throw;
    }
}

} // namespace

QCoro::Task<env::SoftwareInstallPlanResponse> SoftwareEnvironmentService::getSoftwareInstallPlan(QStringList names)
{
    sendToNodeAgent(*this, "获取软件安装计划失败: ", installPlanRequest(names));
    // The co_return makes this a coroutine, so the helper's exception is kept in the task and
    // comes out where the task is awaited.
    co_return env::SoftwareInstallPlanResponse();
}

QCoro::Task<env::CheckSoftwareRegistryResponse> SoftwareEnvironmentService::checkSoftwareRegistry(
    std::vector<environment_plan::RegistryType> types, bool tryMirrors)
{
    sendToNodeAgent(*this, "检查软件 registry 连通性失败: ", checkRegistryRequest(types, tryMirrors));
    co_return env::CheckSoftwareRegistryResponse();
}

QCoro::Task<env::SaveSoftwareRegistryConfigResponse> SoftwareEnvironmentService::saveSoftwareRegistryConfig(
    std::vector<environment_plan::Endpoint> endpoints)
{
    sendToNodeAgent(*this, "保存软件 registry 配置失败: ", saveRegistryConfigRequest(endpoints));
    co_return env::SaveSoftwareRegistryConfigResponse();
}

Stream<env::SoftwareInstallEvent> SoftwareEnvironmentService::installSoftware(
    QStringList names, std::vector<environment_plan::Endpoint> endpoints, std::vector<environment_plan::Step> steps)
{
    // Unlike the three calls above this is a plain function, so the exception leaves the call
    // itself. A caller has to catch it there, as it gets no stream whose errors it could listen
    // to.
    sendToNodeAgent(*this, "自动安装软件失败: ", installSoftwareRequest(names, endpoints, steps));
    return StreamController<env::SoftwareInstallEvent>(StreamKind::single).stream();
}

SoftwareGrpcService::SoftwareGrpcService()
    : SoftwareEnvironmentService(QStringLiteral("SoftwareGrpcService"))
{
}

SoftwareGrpcService &SoftwareGrpcService::instance()
{
    static SoftwareGrpcService service;
    return service;
}
