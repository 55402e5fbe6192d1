#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/catalog_services.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <optional>

// The catalogues the composer's pickers offer and a run request carries.
// Nothing loads by itself: the chat page and the pickers call load().

extern const Provider<SkillGateway *> skillGatewayProvider;
extern const Provider<ToolGateway *> toolGatewayProvider;
extern const Provider<MCPFeatureGateway *> mcpFeatureGatewayProvider;

struct AvailableSkillsState
{
    bool isLoading = false;
    QList<SkillInfo> skills;
    QHash<QString, SkillDependencyInspection> inspections;
    std::optional<QString> error;

    // A skill without requirements always; else only with a ready inspection.
    bool canSelect(const SkillInfo &skill) const;
    // None while the selection cannot be sent yet (an unknown id, a skill
    // that is not selectable); an empty list when no secret is needed.
    std::optional<QList<SkillSecretInputRequirement>> secretInputRequirements(const QStringList &selectedIds) const;
    int totalTokens(const QSet<QString> &selectedIds) const;

    bool operator==(const AvailableSkillsState &) const = default;
};

class AvailableSkillsNotifier final : public Notifier<AvailableSkillsState>
{
public:
    AvailableSkillsState build() override;
    // Never throws: a failure keeps the skills and carries the public text.
    QCoro::Task<> load();

private:
    SkillGateway *m_gateway = nullptr;
};

// Raised when the host's capabilities changed; each change reloads the skills.
class HostCapabilityRevisionNotifier final : public Notifier<int>
{
public:
    int build() override { return 0; }
    void set(int revision) { setState(revision); }
};

extern const NotifierProvider<HostCapabilityRevisionNotifier> hostCapabilityRevisionProvider;
extern const NotifierProvider<AvailableSkillsNotifier> availableSkillsProvider;

class RepoSyncNotifier final : public Notifier<RepoSyncState>
{
public:
    RepoSyncState build() override;
    // Failures leave the state as it was.
    QCoro::Task<> checkStatus();
    // Follows the progress while cloning or pulling; reloads the skills when done.
    QCoro::Task<> sync();

private:
    SkillGateway *m_gateway = nullptr;
};

extern const NotifierProvider<RepoSyncNotifier> skillRepoSyncProvider;

struct AvailableToolsState
{
    bool isLoading = false;
    QList<ToolInfo> tools;
    std::optional<QString> error;

    bool operator==(const AvailableToolsState &) const = default;
};

class AvailableToolsNotifier final : public Notifier<AvailableToolsState>
{
public:
    AvailableToolsState build() override;
    QCoro::Task<> load();

private:
    ToolGateway *m_gateway = nullptr;
};

extern const NotifierProvider<AvailableToolsNotifier> availableToolsProvider;

struct WebSearchConfigState
{
    bool isLoading = false;
    WebSearchConfig config;
    std::optional<MCPFeatureFailure> failure;

    bool operator==(const WebSearchConfigState &) const = default;
};

class WebSearchConfigNotifier final : public Notifier<WebSearchConfigState>
{
public:
    WebSearchConfigState build() override;
    QCoro::Task<> load();
    // None on success.
    QCoro::Task<std::optional<MCPFeatureFailure>> save(WebSearchConfig config);
    // The chat input's switch: saves the current config with enabled inverted.
    QCoro::Task<std::optional<MCPFeatureFailure>> toggleEnabled();

private:
    MCPFeatureGateway *m_gateway = nullptr;
};

extern const NotifierProvider<WebSearchConfigNotifier> webSearchConfigProvider;

// Stores a project's skill selection on the node agent, then in the list
// when it is the current project. Failures reach the caller.
QCoro::Task<> updateProjectSelectedSkills(ProviderContainer &container, QString projectId, QStringList skillIds);
