/*
 * Loads the record of each environment section and turns a failed fetch into a record with a
 * message, so the page still has a model to show. Both build and refresh go through fetch, which
 * reads the service from its provider, gives up early without a connection, and otherwise awaits
 * the service and catches what it throws. build returns the record, while refresh publishes it
 * through setState. The hardware and GPU sections share one template and differ in service and
 * traits; the software section has its own notifier, which checks the login first.
 */
#include "features/environment/presentation/providers/environment_providers.h"

#include "core/connection/connection_provider.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/log/log.h"

#include <exception>

QString environmentProviderText(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args)
{
    const std::optional<I18nService> tables = ref.read(effectiveI18nProvider);
    // Both branches get the arguments, so a placeholder such as {error} is filled with or without
    // tables.
    return tables ? tables->tr(key, fallback, args) : fillPlaceholders(fallback, args);
}

namespace {

QString disconnectedText(Ref &ref)
{
    return environmentProviderText(ref, QStringLiteral("environment.backend_disconnected"),
                                   QStringLiteral("后端服务未连接"));
}

template <typename Model>
Model withMessage(QString message)
{
    // Works for any record with a message field; the other fields keep their defaults.
    Model model;
    model.message = std::move(message);
    return model;
}

} // namespace

template <typename Model>
EnvironmentSectionNotifier<Model>::EnvironmentSectionNotifier(const Provider<EnvironmentFactsService<Model> *> &service,
                                                              EnvironmentSectionTraits traits)
    : m_service(service)
    , m_traits(traits)
{
}

template <typename Model>
QCoro::Task<Model> EnvironmentSectionNotifier<Model>::build()
{
    // The value is ignored, since fetch asks the service itself. fetch only reads its provider, so
    // without this watch a reconnect would not fetch again. The base class depends on Model, which
    // is why its members need this->.
    this->ref().watch(connectionNotifierProvider);
    auto fetching = fetch();
    co_return co_await fetching;
}

template <typename Model>
QCoro::Task<> EnvironmentSectionNotifier<Model>::refresh()
{
    // Taken before the first suspension, because the notifier is used again after the await.
    auto self = this->retain();
    // The loading state is built on the previous one, so the earlier record is not simply replaced
    // by an empty state during the fetch.
    this->setState(AsyncValue<Model>::loading().copyWithPrevious(this->state()));
    auto fetching = fetch();
    const Model model = co_await fetching;
    // The notifier may have been disposed of during the await; the late record is then dropped.
    if (this->mounted())
        this->setState(AsyncValue<Model>::data(model));
}

template <typename Model>
QCoro::Task<Model> EnvironmentSectionNotifier<Model>::fetch()
{
    auto self = this->retain();
    Ref &ref = this->ref();
    // Carries the exception out of the catch block, since both the log and the message below use
    // it.
    std::exception_ptr failure;
    try {
        // Reading the provider and asking for the connection are inside the try too, so a throw
        // there also ends as a failure record.
        EnvironmentFactsService<Model> *service = ref.read(m_service);
        if (!service->isConnected())
            co_return withMessage<Model>(disconnectedText(ref));
        auto call = service->fetch();
        Model model = co_await call;
        co_return model;
    } catch (...) {
        failure = std::current_exception();
    }
    const TaggedLogger log(QString::fromUtf8(m_traits.loggerTag));
    log.e(QString::fromUtf8(m_traits.failureLogText), LogError(failure, true));
    // The message gets only the public text of the failure; the exception itself goes to the log.
    co_return withMessage<Model>(environmentProviderText(ref, QString::fromUtf8(m_traits.failedKey),
                                                         QString::fromUtf8(m_traits.failedFallback),
                                                         {{QStringLiteral("error"), publicErrorMessage(failure)}}));
}

// The template's members are defined in this source file, so a section with a new model needs its
// own line here or it will not link.
template class EnvironmentSectionNotifier<OsInfo>;
template class EnvironmentSectionNotifier<CpuInfo>;
template class EnvironmentSectionNotifier<MemoryInfo>;
template class EnvironmentSectionNotifier<DiskInfo>;
template class EnvironmentSectionNotifier<GpuEnvironment>;

namespace {

// Shared by the four hardware sections and the software section; the GPU section brings its own
// pair.
constexpr const char *kFailedKey = "environment.fetch_failed";
constexpr const char *kFailedFallback = "获取失败: {error}";

} // namespace

// The traits are positional: logger tag, log text, message key, fallback. The base keeps the
// provider by reference, so it must be an object that outlives the notifier, as the
// namespace-scope ones here do.
OsEnvNotifier::OsEnvNotifier()
    : EnvironmentSectionNotifier(osGrpcServiceProvider, {"OsProvider", "获取 OS 信息失败", kFailedKey, kFailedFallback})
{
}

CpuEnvNotifier::CpuEnvNotifier()
    : EnvironmentSectionNotifier(cpuGrpcServiceProvider,
                                 {"CpuProvider", "获取 CPU 信息失败", kFailedKey, kFailedFallback})
{
}

MemoryEnvNotifier::MemoryEnvNotifier()
    : EnvironmentSectionNotifier(memoryGrpcServiceProvider,
                                 {"MemProvider", "获取内存信息失败", kFailedKey, kFailedFallback})
{
}

DiskEnvNotifier::DiskEnvNotifier()
    : EnvironmentSectionNotifier(diskGrpcServiceProvider,
                                 {"DiskProvider", "获取磁盘信息失败", kFailedKey, kFailedFallback})
{
}

GpuEnvironmentNotifier::GpuEnvironmentNotifier()
    : EnvironmentSectionNotifier(
        gpuGrpcServiceProvider,
        {"GpuEnvProvider", "获取 GPU 环境信息失败", "environment.gpu.fetch_failed", "获取 GPU 环境信息失败: {error}"})
{
}

QCoro::Task<SoftwareInfo> SoftwareEnvNotifier::build()
{
    // Watching makes a login or logout run build again. refresh only reads the same provider,
    // being a single request that should not subscribe.
    auto fetching = fetch(ref().watch(isLoggedInProvider));
    co_return co_await fetching;
}

QCoro::Task<> SoftwareEnvNotifier::refresh()
{
    auto self = retain();
    setState(AsyncValue<SoftwareInfo>::loading().copyWithPrevious(state()));
    auto fetching = fetch(ref().read(isLoggedInProvider));
    const SoftwareInfo model = co_await fetching;
    if (mounted())
        setState(AsyncValue<SoftwareInfo>::data(model));
}

QCoro::Task<SoftwareInfo> SoftwareEnvNotifier::fetch(bool loggedIn)
{
    auto self = retain();
    Ref &ref = this->ref();
    SoftwareInfo model;
    // Checked before the service is even read, so a logged-out user causes no call to it.
    if (!loggedIn) {
        model.state = SoftwareEnvironmentState::loginRequired;
        model.message = environmentProviderText(ref, QStringLiteral("environment.software.login_required"),
                                                QStringLiteral("登录后可查看和管理软件环境"));
        co_return model;
    }
    std::exception_ptr failure;
    try {
        SoftwareEnvironmentService *service = ref.read(softwareGrpcServiceProvider);
        if (!service->isConnected()) {
            model.state = SoftwareEnvironmentState::backendUnavailable;
            model.message = disconnectedText(ref);
            co_return model;
        }
        auto call = service->fetch();
        // Handed on as it came, state included. The service has to set ready itself, because a
        // default SoftwareInfo says backendUnavailable.
        SoftwareInfo fetched = co_await call;
        co_return fetched;
    } catch (...) {
        failure = std::current_exception();
    }
    static const TaggedLogger log(QStringLiteral("SoftProvider"));
    log.e(QStringLiteral("获取软件环境信息失败"), LogError(failure, true));
    // State and message are both overwritten, so nothing the try block may have set in them
    // remains.
    model.state = SoftwareEnvironmentState::failed;
    model.message = environmentProviderText(ref, QString::fromUtf8(kFailedKey), QString::fromUtf8(kFailedFallback),
                                            {{QStringLiteral("error"), publicErrorMessage(failure)}});
    co_return model;
}

// The service providers hand out pointers to process-wide instances, so whoever reads one must not
// delete it.
const Provider<EnvironmentFactsService<OsInfo> *> osGrpcServiceProvider{
    [](Ref &) -> EnvironmentFactsService<OsInfo> * { return &OsGrpcService::instance(); }};
const Provider<EnvironmentFactsService<CpuInfo> *> cpuGrpcServiceProvider{
    [](Ref &) -> EnvironmentFactsService<CpuInfo> * { return &CpuGrpcService::instance(); }};
const Provider<EnvironmentFactsService<MemoryInfo> *> memoryGrpcServiceProvider{
    [](Ref &) -> EnvironmentFactsService<MemoryInfo> * { return &MemoryGrpcService::instance(); }};
const Provider<EnvironmentFactsService<DiskInfo> *> diskGrpcServiceProvider{
    [](Ref &) -> EnvironmentFactsService<DiskInfo> * { return &DiskGrpcService::instance(); }};
const Provider<SoftwareEnvironmentService *> softwareGrpcServiceProvider{
    [](Ref &) -> SoftwareEnvironmentService * { return &SoftwareGrpcService::instance(); }};
const Provider<EnvironmentFactsService<GpuEnvironment> *> gpuGrpcServiceProvider{
    [](Ref &) -> EnvironmentFactsService<GpuEnvironment> * { return &GpuGrpcService::instance(); }};
const AsyncNotifierProvider<OsEnvNotifier> osEnvProvider;
const AsyncNotifierProvider<CpuEnvNotifier> cpuEnvProvider;
const AsyncNotifierProvider<MemoryEnvNotifier> memoryEnvProvider;
const AsyncNotifierProvider<DiskEnvNotifier> diskEnvProvider;
const AsyncNotifierProvider<GpuEnvironmentNotifier> gpuEnvironmentProvider;
// Names what the notifier reaches from build, refresh and fetch: the login directly, the text
// tables through environmentProviderText.
const AsyncNotifierProvider<SoftwareEnvNotifier> softwareEnvProvider{
    {.dependencies = {&isLoggedInProvider, &effectiveI18nProvider}}};
