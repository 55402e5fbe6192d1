#pragma once

#include "base/errors.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <memory>

enum class KnowledgeEngineCapability { searchableContent, contentUnderstanding, imageTextRecognition };

struct KnowledgeEngineCapabilityInfo
{
    KnowledgeEngineCapability capability;
    QString pluginId;
    QString labelKey;
    QString componentLabelKey;
};
// The three plug-ins the knowledge engine needs, in order.
const QList<KnowledgeEngineCapabilityInfo> &knowledgeEngineCapabilities();
const KnowledgeEngineCapabilityInfo &knowledgeEngineCapabilityInfo(KnowledgeEngineCapability capability);

enum class KnowledgeEngineSetupFailure { serviceUnavailable, componentUnavailable };

class KnowledgeEngineSetupException final : public AppException
{
public:
    KnowledgeEngineSetupException(KnowledgeEngineSetupFailure failure, QStringList missingComponents = {});
    static KnowledgeEngineSetupException serviceUnavailable()
    {
        return {KnowledgeEngineSetupFailure::serviceUnavailable};
    }
    // A start or install that reported false: its own failure text.
    static KnowledgeEngineSetupException operationFailed(QString text);
    KnowledgeEngineSetupFailure failure() const { return m_failure; }
    // Empty unless an operation gave its failure text.
    const QString &operationError() const { return m_operationError; }
    const QStringList &missingComponents() const { return m_missing; }

private:
    KnowledgeEngineSetupFailure m_failure;
    QStringList m_missing;
    QString m_operationError;
};

struct KnowledgeEngineSetupProgress
{
    KnowledgeEngineCapability capability;
    int current = 0;
    int total = 0;
    bool operator==(const KnowledgeEngineSetupProgress &) const = default;
};

struct KnowledgeEngineSetupResult
{
};

class KnowledgeEngineSetupController
{
public:
    using OnProgress = std::function<void(const KnowledgeEngineSetupProgress &)>;
    virtual ~KnowledgeEngineSetupController() = default;
    virtual QCoro::Task<KnowledgeEngineSetupResult> prepare(OnProgress onProgress) = 0;
};

// Finds the three plug-ins in the market, installs the missing ones and
// starts those not running, through the plug-in providers.
class PluginKnowledgeEngineSetupController final : public KnowledgeEngineSetupController
{
public:
    explicit PluginKnowledgeEngineSetupController(ProviderContainer &container);
    QCoro::Task<KnowledgeEngineSetupResult> prepare(OnProgress onProgress) override;

private:
    ProviderContainer &m_container;
};

extern const Provider<std::shared_ptr<KnowledgeEngineSetupController>> knowledgeEngineSetupControllerProvider;
