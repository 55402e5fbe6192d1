#pragma once

#include "core/services/knowledge_base_choices.h"
#include "core/state/providers.h"
#include "features/knowledge_base/data/services/knowledge_base_grpc_service.h"

#include <QtCore/QList>

#include <optional>

// Where the knowledge base operations come from; tests put a fake here.
extern const Provider<KnowledgeBaseOperations *> knowledgeBaseServiceProvider;

// The one list of knowledge bases, in the service's order; a new one goes
// first. Changes apply to the list the state holds when the service answers;
// without a list (loading, error) the state stays as it is.
class KnowledgeBaseListNotifier final : public AsyncNotifier<QList<KnowledgeBase>>
{
public:
    QCoro::Task<QList<KnowledgeBase>> build() override;

    // Plain loading, then the new list or the error; never throws. Of two
    // overlapping loads only the one started last sets the state.
    QCoro::Task<> refresh();
    // The service's failure reaches the caller; the state stays as it is.
    QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseFormValues values);
    QCoro::Task<> updateKnowledgeBase(QString id, KnowledgeBaseFormValues values);
    QCoro::Task<> deleteKnowledgeBase(QString id);

private:
    QCoro::Task<QList<KnowledgeBase>> loadKnowledgeBases();
    // The list the state holds now, or none.
    std::optional<QList<KnowledgeBase>> currentList() const;

    quint64 m_loadGeneration = 0;
};

extern const AsyncNotifierProvider<KnowledgeBaseListNotifier> knowledgeBaseListProvider;

// The knowledge base open in the detail view (a snapshot), or none.
class SelectedKnowledgeBaseNotifier final : public Notifier<std::optional<KnowledgeBase>>
{
public:
    std::optional<KnowledgeBase> build() override { return std::nullopt; }
    void select(std::optional<KnowledgeBase> knowledgeBase) { setState(std::move(knowledgeBase)); }
};

extern const NotifierProvider<SelectedKnowledgeBaseNotifier> selectedKnowledgeBaseProvider;

// The analysis-result conflicts of one knowledge base.
extern const FutureProviderFamily<AnalysisResultConflictPage, QString> analysisResultConflictsProvider;

// knowledgeBaseChoicesProvider over knowledgeBaseListProvider, for the scopes
// whose pickers outside this feature list knowledge bases.
Override knowledgeBaseChoicesOverride();
