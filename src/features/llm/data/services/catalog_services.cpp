/*
 * Implements the catalogue services as process-wide singletons whose requests end in an error. A
 * request coroutine first checks the channel, so a problem found there is reported first, and then
 * throws the unavailable error. Callers receive either error through the returned task. The sync
 * progress stream is the exception and involves no check.
 */
#include "features/llm/data/services/catalog_services.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

namespace {

// These services have no stubs in this edition: past the channel check
// there is nothing to ask.
[[noreturn]] void catalogUnavailable()
{
    throw StateError(kGrpcServiceUnavailableText);
}

} // namespace

// The gateway destructors are defined here, out of line, which gives each interface a non-inline
// virtual member in this source file.
ProviderGateway::~ProviderGateway() = default;
SkillGateway::~SkillGateway() = default;
ToolGateway::~ToolGateway() = default;
MCPFeatureGateway::~MCPFeatureGateway() = default;

ProviderGrpcService::ProviderGrpcService()
    : BaseGrpcService(QStringLiteral("ProviderGrpcService"))
{
}

ProviderGrpcService &ProviderGrpcService::instance()
{
    // Built on the first call; C++ makes that initialisation happen once even if threads race for
    // it.
    static ProviderGrpcService service;
    return service;
}

QCoro::Task<QList<ProviderDetail>> ProviderGrpcService::listProviders()
{
    requireChannelAvailable();
    catalogUnavailable();
    // Never reached, but it must stay: co_return is what makes this function a coroutine. Without
    // it the error would leave the call itself instead of being stored in the task and rethrown on
    // co_await. The same holds for the other requests below.
    co_return {};
}

SkillGrpcService::SkillGrpcService()
    : BaseGrpcService(QStringLiteral("SkillGrpcService"))
{
}

SkillGrpcService &SkillGrpcService::instance()
{
    static SkillGrpcService service;
    return service;
}

QCoro::Task<QList<SkillInfo>> SkillGrpcService::listSkills()
{
    requireChannelAvailable();
    catalogUnavailable();
    co_return {};
}

QCoro::Task<QHash<QString, SkillDependencyInspection>> SkillGrpcService::inspectSkillDependencies(QStringList)
{
    requireChannelAvailable();
    catalogUnavailable();
    co_return {};
}

QCoro::Task<RepoSyncState> SkillGrpcService::syncSkillRepo()
{
    requireChannelAvailable();
    catalogUnavailable();
    co_return {};
}

Stream<RepoSyncState> SkillGrpcService::syncProgress()
{
    // A plain function, not a coroutine: it returns a default-constructed stream without testing
    // the channel, so it does not throw as the requests do.
    return {};
}

ToolGrpcService::ToolGrpcService()
    : BaseGrpcService(QStringLiteral("ToolGrpcService"))
{
}

ToolGrpcService &ToolGrpcService::instance()
{
    static ToolGrpcService service;
    return service;
}

QCoro::Task<QList<ToolInfo>> ToolGrpcService::listAvailableTools()
{
    requireChannelAvailable();
    catalogUnavailable();
    co_return {};
}

FeatureGrpcService::FeatureGrpcService()
    : BaseGrpcService(QStringLiteral("FeatureGrpcService"))
{
}

FeatureGrpcService &FeatureGrpcService::instance()
{
    static FeatureGrpcService service;
    return service;
}

QCoro::Task<WebSearchConfig> FeatureGrpcService::getWebSearchConfig()
{
    requireChannelAvailable();
    catalogUnavailable();
    co_return {};
}

// Throws before the argument is used, so a caller must not take the passed settings as stored.
QCoro::Task<WebSearchConfig> FeatureGrpcService::setWebSearchConfig(WebSearchConfig)
{
    requireChannelAvailable();
    catalogUnavailable();
    co_return {};
}
