#pragma once

#include "core/i18n/language_providers.h"
#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <memory>

class PreferenceStore;

inline const QString kKnowledgeQuickSetupPromptKey = QStringLiteral("knowledge.quick_setup_prompt.v1.shown");

// Whether the knowledge engine's quick setup still offers itself.
class KnowledgeQuickSetupPreferences
{
public:
    virtual ~KnowledgeQuickSetupPreferences() = default;
    virtual QCoro::Task<bool> shouldShowPrompt() = 0;
    virtual QCoro::Task<bool> markPromptShown() = 0;
};

// One boolean key of the preference store (none: always offered, never kept).
class SharedPreferencesKnowledgeQuickSetupPreferences final : public KnowledgeQuickSetupPreferences
{
public:
    explicit SharedPreferencesKnowledgeQuickSetupPreferences(PreferenceStore *store);
    QCoro::Task<bool> shouldShowPrompt() override;
    QCoro::Task<bool> markPromptShown() override;

private:
    PreferenceStore *m_store;
};

extern const Provider<std::shared_ptr<KnowledgeQuickSetupPreferences>> knowledgeQuickSetupPreferencesProvider;
