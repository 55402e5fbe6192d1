#pragma once

#include "core/async/stream.h"
#include "core/connection/base_grpc_service.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

// The catalogues of the node agent: AI providers, skills, tools and the web
// search settings. Each concern is an interface the providers hand out; the
// services test the channel before any request, so in this edition every
// call fails with "gRPC service unavailable".

class ProviderGateway
{
public:
    virtual ~ProviderGateway();
    virtual QCoro::Task<QList<ProviderDetail>> listProviders() = 0;
};

class SkillGateway
{
public:
    virtual ~SkillGateway();
    virtual QCoro::Task<QList<SkillInfo>> listSkills() = 0;
    virtual QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList skillIds) = 0;
    virtual QCoro::Task<RepoSyncState> syncSkillRepo() = 0;
    // The progress of a running sync; starts when listened to.
    virtual Stream<RepoSyncState> syncProgress() = 0;
};

class ToolGateway
{
public:
    virtual ~ToolGateway();
    virtual QCoro::Task<QList<ToolInfo>> listAvailableTools() = 0;
};

class MCPFeatureGateway
{
public:
    virtual ~MCPFeatureGateway();
    virtual QCoro::Task<WebSearchConfig> getWebSearchConfig() = 0;
    virtual QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig config) = 0;
};

class ProviderGrpcService final : public BaseGrpcService, public ProviderGateway
{
public:
    static ProviderGrpcService &instance();
    QCoro::Task<QList<ProviderDetail>> listProviders() override;

private:
    ProviderGrpcService();
};

class SkillGrpcService final : public BaseGrpcService, public SkillGateway
{
public:
    static SkillGrpcService &instance();
    QCoro::Task<QList<SkillInfo>> listSkills() override;
    QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList skillIds) override;
    QCoro::Task<RepoSyncState> syncSkillRepo() override;
    // No sync runs without the node agent: the stream ends at once.
    Stream<RepoSyncState> syncProgress() override;

private:
    SkillGrpcService();
};

class ToolGrpcService final : public BaseGrpcService, public ToolGateway
{
public:
    static ToolGrpcService &instance();
    QCoro::Task<QList<ToolInfo>> listAvailableTools() override;

private:
    ToolGrpcService();
};

class FeatureGrpcService final : public BaseGrpcService, public MCPFeatureGateway
{
public:
    static FeatureGrpcService &instance();
    QCoro::Task<WebSearchConfig> getWebSearchConfig() override;
    QCoro::Task<WebSearchConfig> setWebSearchConfig(WebSearchConfig config) override;

private:
    FeatureGrpcService();
};
