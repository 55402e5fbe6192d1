/*
 * Remembers in one stored boolean whether the quick setup prompt was shown. Both methods are
 * coroutines by interface but wait for nothing, and both accept a null store.
 */
#include "features/knowledge_base/data/knowledge_quick_setup_preferences.h"

#include "platform/preference_store.h"

SharedPreferencesKnowledgeQuickSetupPreferences::SharedPreferencesKnowledgeQuickSetupPreferences(PreferenceStore *store)
    : m_store(store)
{
}

QCoro::Task<bool> SharedPreferencesKnowledgeQuickSetupPreferences::shouldShowPrompt()
{
    // A missing key counts as not shown, so a first start answers true.
    const bool shown = m_store && m_store->getBool(kKnowledgeQuickSetupPromptKey).value_or(false);
    co_return !shown;
}

QCoro::Task<bool> SharedPreferencesKnowledgeQuickSetupPreferences::markPromptShown()
{
    // False means the mark was not kept, and the prompt will be offered again.
    const bool kept = m_store && m_store->setBool(kKnowledgeQuickSetupPromptKey, true);
    co_return kept;
}

const Provider<std::shared_ptr<KnowledgeQuickSetupPreferences>> knowledgeQuickSetupPreferencesProvider{
    [](Ref &ref) -> std::shared_ptr<KnowledgeQuickSetupPreferences> {
        return std::make_shared<SharedPreferencesKnowledgeQuickSetupPreferences>(
            ref.read(languagePreferenceStoreProvider));
    }};
