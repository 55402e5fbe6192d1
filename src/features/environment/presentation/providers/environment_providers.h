#pragma once

#include "core/i18n/i18n_service.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/environment/data/services/environment_services.h"
#include "features/environment/domain/models/environment_models.h"

#include <QCoro/QCoroTask>

// The services, one provider each, so tests put fakes behind them.
extern const Provider<EnvironmentFactsService<OsInfo> *> osGrpcServiceProvider;
extern const Provider<EnvironmentFactsService<CpuInfo> *> cpuGrpcServiceProvider;
extern const Provider<EnvironmentFactsService<MemoryInfo> *> memoryGrpcServiceProvider;
extern const Provider<EnvironmentFactsService<DiskInfo> *> diskGrpcServiceProvider;
extern const Provider<SoftwareEnvironmentService *> softwareGrpcServiceProvider;
extern const Provider<EnvironmentFactsService<GpuEnvironment> *> gpuGrpcServiceProvider;

// The texts of the environment notifiers: the tables' text when they are
// loaded (read, not watched), else the fallback with its placeholders filled.
QString environmentProviderText(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args = {});

// What a section notifier needs to know of its section.
struct EnvironmentSectionTraits
{
    const char *loggerTag;
    const char *failureLogText;
    const char *failedKey;
    const char *failedFallback;
};

// A hardware or GPU section: build watches the node-agent connection (a change
// fetches again) and fetches; the fetch never throws: without a connection it
// gives the empty record with the disconnected message, a failure is logged
// and gives the empty record with the failure message.
template <typename Model>
class EnvironmentSectionNotifier : public AsyncNotifier<Model>
{
public:
    QCoro::Task<Model> build() override;
    QCoro::Task<> refresh();

protected:
    EnvironmentSectionNotifier(const Provider<EnvironmentFactsService<Model> *> &service,
                               EnvironmentSectionTraits traits);

private:
    QCoro::Task<Model> fetch();

    const Provider<EnvironmentFactsService<Model> *> &m_service;
    EnvironmentSectionTraits m_traits;
};

class OsEnvNotifier final : public EnvironmentSectionNotifier<OsInfo>
{
public:
    OsEnvNotifier();
};
class CpuEnvNotifier final : public EnvironmentSectionNotifier<CpuInfo>
{
public:
    CpuEnvNotifier();
};
class MemoryEnvNotifier final : public EnvironmentSectionNotifier<MemoryInfo>
{
public:
    MemoryEnvNotifier();
};
class DiskEnvNotifier final : public EnvironmentSectionNotifier<DiskInfo>
{
public:
    DiskEnvNotifier();
};
class GpuEnvironmentNotifier final : public EnvironmentSectionNotifier<GpuEnvironment>
{
public:
    GpuEnvironmentNotifier();
};

extern const AsyncNotifierProvider<OsEnvNotifier> osEnvProvider;
extern const AsyncNotifierProvider<CpuEnvNotifier> cpuEnvProvider;
extern const AsyncNotifierProvider<MemoryEnvNotifier> memoryEnvProvider;
extern const AsyncNotifierProvider<DiskEnvNotifier> diskEnvProvider;
extern const AsyncNotifierProvider<GpuEnvironmentNotifier> gpuEnvironmentProvider;

// The software section follows the login instead of the connection: logged
// out it asks nothing and gives loginRequired; logged in, as the others, with
// backendUnavailable or failed.
class SoftwareEnvNotifier final : public AsyncNotifier<SoftwareInfo>
{
public:
    QCoro::Task<SoftwareInfo> build() override;
    QCoro::Task<> refresh();

private:
    QCoro::Task<SoftwareInfo> fetch(bool loggedIn);
};

extern const AsyncNotifierProvider<SoftwareEnvNotifier> softwareEnvProvider;
