/*
 * Keeps the knowledge base list in step with the service and derives the picker choices from it.
 * Create, update and delete first await the service and only then edit a copy of the list the
 * state holds, so a failed call leaves the state untouched. Full loads are numbered by
 * m_loadGeneration, which lets refresh() drop an outdated answer. The choices override watches the
 * list provider and maps its value, loading and error states.
 */
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"

QCoro::Task<QList<KnowledgeBase>> KnowledgeBaseListNotifier::build()
{
    // A rebuild supersedes any refresh still under way.
    ++m_loadGeneration;
    auto load = loadKnowledgeBases();
    co_return co_await std::move(load);
}

// Shared by build() and refresh(). A failure passes through: build() hands it on, refresh() turns
// it into an error state.
QCoro::Task<QList<KnowledgeBase>> KnowledgeBaseListNotifier::loadKnowledgeBases()
{
    KnowledgeBaseOperations *service = ref().read(knowledgeBaseServiceProvider);
    auto list = service->listKnowledgeBases();
    co_return co_await std::move(list);
}

// A loading or failed state may still carry an older value, so the flags are tested first. The
// result is a copy, which callers may edit before setting it as the new state.
std::optional<QList<KnowledgeBase>> KnowledgeBaseListNotifier::currentList() const
{
    const AsyncValue<QList<KnowledgeBase>> &current = state();
    if (current.isLoading() || current.hasError() || !current.hasValue())
        return std::nullopt;
    return *current.valueOrNull();
}

QCoro::Task<> KnowledgeBaseListNotifier::refresh()
{
    auto self = retain();
    // Takes a number before the await. If this refresh gets 2 and another starts and gets 3, the
    // first one finds 2 != 3 on return and leaves the state alone.
    const quint64 generation = ++m_loadGeneration;
    setState(AsyncValue<QList<KnowledgeBase>>::loading());
    // The result is collected here so that success and failure pass through the same check before
    // the state is set.
    std::optional<AsyncValue<QList<KnowledgeBase>>> outcome;
    try {
        auto load = loadKnowledgeBases();
        auto list = co_await std::move(load);
        outcome = AsyncValue<QList<KnowledgeBase>>::data(std::move(list));
    } catch (...) {
        outcome = AsyncValue<QList<KnowledgeBase>>::error(std::current_exception());
    }
    // The notifier may have been disposed, or a later load started, while the service was
    // answering.
    if (!mounted() || generation != m_loadGeneration)
        co_return;
    setState(std::move(*outcome));
}

QCoro::Task<KnowledgeBase> KnowledgeBaseListNotifier::createKnowledgeBase(KnowledgeBaseFormValues values)
{
    auto self = retain();
    KnowledgeBaseOperations *service = ref().read(knowledgeBaseServiceProvider);
    auto create = service->createKnowledgeBase(std::move(values));
    KnowledgeBase created = co_await std::move(create);
    // The created entry is returned even when the notifier is gone or holds no list; only the
    // local insertion is skipped.
    if (mounted()) {
        // Read after the await, so changes made to the list in the meantime are kept.
        if (std::optional<QList<KnowledgeBase>> list = currentList()) {
            list->prepend(created);
            setState(AsyncValue<QList<KnowledgeBase>>::data(std::move(*list)));
        }
    }
    co_return created;
}

QCoro::Task<> KnowledgeBaseListNotifier::updateKnowledgeBase(QString id, KnowledgeBaseFormValues values)
{
    auto self = retain();
    KnowledgeBaseOperations *service = ref().read(knowledgeBaseServiceProvider);
    // id is passed as a copy because the loop below still needs it after the await.
    auto update = service->updateKnowledgeBase(id, std::move(values));
    KnowledgeBase stored = co_await std::move(update);
    if (!mounted())
        co_return;
    if (std::optional<QList<KnowledgeBase>> list = currentList()) {
        for (KnowledgeBase &knowledgeBase : *list) {
            // Takes the service's answer rather than the form values, so fields the service filled
            // in show up too. An id that is no longer in the list changes no entry.
            if (knowledgeBase.id == id)
                knowledgeBase = stored;
        }
        setState(AsyncValue<QList<KnowledgeBase>>::data(std::move(*list)));
    }
}

QCoro::Task<> KnowledgeBaseListNotifier::deleteKnowledgeBase(QString id)
{
    auto self = retain();
    KnowledgeBaseOperations *service = ref().read(knowledgeBaseServiceProvider);
    auto remove = service->deleteKnowledgeBase(id);
    co_await std::move(remove);
    if (!mounted())
        co_return;
    if (std::optional<QList<KnowledgeBase>> list = currentList()) {
        // The entry goes only after the service has confirmed; an id already gone removes nothing.
        list->removeIf([&id](const KnowledgeBase &knowledgeBase) { return knowledgeBase.id == id; });
        setState(AsyncValue<QList<KnowledgeBase>>::data(std::move(*list)));
    }
}

const Provider<KnowledgeBaseOperations *> knowledgeBaseServiceProvider{
    [](Ref &) -> KnowledgeBaseOperations * { return &KnowledgeBaseGrpcService::instance(); }};
const AsyncNotifierProvider<KnowledgeBaseListNotifier> knowledgeBaseListProvider;
const NotifierProvider<SelectedKnowledgeBaseNotifier> selectedKnowledgeBaseProvider;
const FutureProviderFamily<AnalysisResultConflictPage, QString> analysisResultConflictsProvider{
    [](Ref &ref, const QString &knowledgeBaseId) -> QCoro::Task<AnalysisResultConflictPage> {
        // Read, not watched: a replaced service does not by itself reload the conflicts.
        KnowledgeBaseOperations *service = ref.read(knowledgeBaseServiceProvider);
        auto load = service->listAnalysisResultConflicts(knowledgeBaseId);
        co_return co_await std::move(load);
    }};

namespace {

KnowledgeBaseChoice knowledgeBaseChoiceOf(const KnowledgeBase &knowledgeBase)
{
    return {knowledgeBase.id, knowledgeBase.name, knowledgeBase.description, knowledgeBase.documentCount,
            knowledgeBase.labels};
}

} // namespace

// Rebuilds the choices whenever the list provider changes. The value is mapped first and then
// wrapped, so a reload or an error that still carries a list keeps its entries available to the
// picker.
Override knowledgeBaseChoicesOverride()
{
    return knowledgeBaseChoicesProvider.overrideWith([](Ref &ref) {
        using Listed = AsyncValue<QList<KnowledgeBaseChoice>>;
        const AsyncValue<QList<KnowledgeBase>> listed = ref.watch(knowledgeBaseListProvider);
        Listed choices = Listed::loading();
        if (const QList<KnowledgeBase> *knowledgeBases = listed.valueOrNull()) {
            QList<KnowledgeBaseChoice> mapped;
            for (const KnowledgeBase &knowledgeBase : *knowledgeBases)
                mapped.append(knowledgeBaseChoiceOf(knowledgeBase));
            choices = Listed::data(std::move(mapped));
        }
        // Loading is tested before the error, so a reload that follows a failure counts as
        // loading.
        if (listed.isLoading())
            choices = Listed::loading().copyWithPrevious(choices);
        else if (listed.hasError())
            choices = Listed::error(listed.error()).copyWithPrevious(choices);
        // The provider's address is handed out with the choices; it is a global, so the pointer
        // stays valid.
        return KnowledgeBaseChoices{choices, &knowledgeBaseListProvider};
    });
}
