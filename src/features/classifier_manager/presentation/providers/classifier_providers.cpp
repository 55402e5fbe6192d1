/*
 * Keeps the state behind the category list, the category form and the review list, and talks to
 * the node agent through classifierServiceProvider. The form checks its input and passes it to the
 * list notifier, which calls the service first and changes its own entries only afterwards. Both
 * list notifiers hold a private working copy (m_entries, m_cache) and publish new state from it.
 * After a wait in an action, mounted() is tested before state is set, because the notifier may
 * have been dropped meanwhile.
 */
#include "features/classifier_manager/presentation/providers/classifier_providers.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/i18n/language_providers.h"

#include <algorithm>

QString classifierText(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args)
{
    return i18n::tr(&ref.container(), key, fallback, args);
}

// Filters by the enabled flag alone and keeps the given order; a provider with an empty model name
// stays in.
QList<ProviderDetail> classifierEmbeddingProviders(const QList<ProviderDetail> &providers)
{
    QList<ProviderDetail> usable;
    for (const ProviderDetail &provider : providers) {
        if (provider.enabled)
            usable.append(provider);
    }
    return usable;
}

EmbeddingModelRef embeddingModelFromProvider(const ProviderDetail &provider)
{
    // Filled by position: the provider's model becomes modelName and its name becomes displayName.
    return EmbeddingModelRef{provider.id, provider.model, provider.name};
}

// ---- categories

QCoro::Task<QList<CategoryEntry>> ClassifierListNotifier::build()
{
    ClassifierService *service = ref().read(classifierServiceProvider);
    auto list = service->listMyCategories();
    QList<CategoryEntry> entries = co_await std::move(list);
    // Reached only when the load succeeded; a failed one throws at co_await and leaves m_entries
    // as it was.
    m_entries = entries;
    co_return entries;
}

// Changes go into m_entries first and are then published from here. A state set past m_entries
// would be lost at the next publish.
void ClassifierListNotifier::publish()
{
    setState(AsyncValue<QList<CategoryEntry>>::data(m_entries));
}

int ClassifierListNotifier::findEntry(int index, const QList<LabelNode> &labels) const
{
    // The index alone is not trusted, since a reload can put another entry there. The labels must
    // be equal in order and in all fields; texts and model are not compared.
    if (index >= 0 && index < m_entries.size() && m_entries.at(index).labels == labels)
        return index;
    return -1;
}

QCoro::Task<> ClassifierListNotifier::addCategory(EmbeddingModelRef model, QList<LabelNode> labels,
                                                  QStringList sampleTexts, bool shared)
{
    auto self = retain();
    ClassifierService *service = ref().read(classifierServiceProvider);
    // The service gets copies, because the originals are moved into the new entry below. If the
    // call throws, the list stays unchanged.
    auto submit = service->submitCategory(model, labels, sampleTexts, shared);
    co_await std::move(submit);
    if (!mounted())
        co_return;
    m_entries.append(CategoryEntry{std::move(labels), std::move(sampleTexts), std::move(model), shared});
    publish();
}

QCoro::Task<> ClassifierListNotifier::updateCategory(EmbeddingModelRef model, int index, QList<LabelNode> labels,
                                                     QStringList sampleTexts, bool shared,
                                                     QList<LabelNode> loadedLabels)
{
    auto self = retain();
    if (findEntry(index, loadedLabels) < 0) {
        // The edited entry is gone (or moved): never withdraw another entry's labels.
        auto add = addCategory(std::move(model), std::move(labels), std::move(sampleTexts), shared);
        co_await std::move(add);
        co_return;
    }
    ClassifierService *service = ref().read(classifierServiceProvider);
    QStringList oldIds;
    for (const LabelNode &label : loadedLabels)
        oldIds.append(label.id);
    // An entry loaded without labels has no ids to withdraw. Otherwise the old category is
    // withdrawn before the new one is sent, and a failure here leaves before anything is submitted
    // or the list is touched.
    if (!oldIds.isEmpty()) {
        auto withdraw = service->deleteCategory(oldIds);
        co_await std::move(withdraw);
    }
    // The exception is held back so that the list can first be brought in line with the
    // withdrawal; it is rethrown further down.
    std::exception_ptr failure;
    try {
        auto submit = service->submitCategory(model, labels, sampleTexts, shared);
        co_await std::move(submit);
    } catch (...) {
        failure = std::current_exception();
    }
    // There is no list left to correct, but the caller still learns of the failure.
    if (!mounted()) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    // The list may have been reloaded meanwhile: find the entry again.
    int at = findEntry(index, loadedLabels);
    // Searches the whole list when the entry has moved: loaded at index 2, it sits at index 1 once
    // an earlier entry is gone. The first entry with equal labels is taken.
    if (at < 0) {
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).labels == loadedLabels) {
                at = i;
                break;
            }
        }
    }
    if (failure) {
        // Withdrawn on the node agent already: the list must not show it.
        if (!oldIds.isEmpty() && at >= 0) {
            m_entries.removeAt(at);
            publish();
        }
        std::rethrow_exception(failure);
    }
    CategoryEntry updated{std::move(labels), std::move(sampleTexts), std::move(model), shared};
    // The service has accepted the new version, so it is appended if the old entry can no longer
    // be found.
    if (at >= 0)
        m_entries[at] = std::move(updated);
    else
        m_entries.append(std::move(updated));
    publish();
}

QCoro::Task<> ClassifierListNotifier::removeCategory(QStringList labelIds)
{
    auto self = retain();
    ClassifierService *service = ref().read(classifierServiceProvider);
    auto withdraw = service->deleteCategory(labelIds);
    co_await std::move(withdraw);
    if (!mounted())
        co_return;
    // One matching id removes the whole entry: with labels a and b, withdrawing just b drops it.
    // An entry without labels never matches.
    m_entries.removeIf([&labelIds](const CategoryEntry &entry) {
        return std::any_of(entry.labels.cbegin(), entry.labels.cend(),
                           [&labelIds](const LabelNode &label) { return labelIds.contains(label.id); });
    });
    publish();
}

// ---- form

void CategoryFormNotifier::reset()
{
    // Forgets the labels of an earlier edit, which submit would otherwise pass on to
    // updateCategory.
    m_loadedLabels.clear();
    setState(CategoryFormState::initial());
}

void CategoryFormNotifier::loadForEdit(const CategoryEntry &entry)
{
    CategoryFormState next;
    for (const LabelNode &label : entry.labels)
        next.labels.append(LabelFormState{label.id, label.name, label.parent, label.level});
    next.sampleTexts = entry.sampleTexts;
    next.embeddingModel = entry.embeddingModel;
    next.shared = entry.shared;
    // Kept apart from the form rows, which the user may rename or remove. updateCategory needs the
    // labels as loaded, to find the entry and to know which ids to withdraw.
    m_loadedLabels = entry.labels;
    setState(std::move(next));
}

void CategoryFormNotifier::addLabel()
{
    QList<LabelFormState> labels = state().labels;
    labels.append(LabelFormState::create());
    setState(state().copyWith({.labels = std::move(labels)}));
}

void CategoryFormNotifier::removeLabel(int index)
{
    const QList<LabelFormState> &current = state().labels;
    // The last row cannot be removed, and an index out of range is ignored.
    if (current.size() <= 1 || index < 0 || index >= current.size())
        return;
    QList<LabelFormState> labels = current;
    labels.removeAt(index);
    setState(state().copyWith({.labels = std::move(labels)}));
}

void CategoryFormNotifier::updateLabelName(int index, const QString &name)
{
    const QList<LabelFormState> &current = state().labels;
    if (index < 0 || index >= current.size())
        return;
    QList<LabelFormState> labels = current;
    labels[index] = current.at(index).copyWith(name);
    setState(state().copyWith({.labels = std::move(labels)}));
}

void CategoryFormNotifier::addTextField()
{
    QStringList texts = state().sampleTexts;
    texts.append(QString());
    setState(state().copyWith({.sampleTexts = std::move(texts)}));
}

void CategoryFormNotifier::removeTextField(int index)
{
    const QStringList &current = state().sampleTexts;
    if (current.size() <= 1 || index < 0 || index >= current.size())
        return;
    QStringList texts = current;
    texts.removeAt(index);
    setState(state().copyWith({.sampleTexts = std::move(texts)}));
}

void CategoryFormNotifier::updateTextField(int index, const QString &text)
{
    const QStringList &current = state().sampleTexts;
    if (index < 0 || index >= current.size())
        return;
    QStringList texts = current;
    texts[index] = text;
    setState(state().copyWith({.sampleTexts = std::move(texts)}));
}

void CategoryFormNotifier::setShared(bool shared)
{
    setState(state().copyWith({.shared = shared}));
}

void CategoryFormNotifier::setEmbeddingModel(EmbeddingModelRef model)
{
    // Changes has no field for the model, so the state is copied and set by hand.
    CategoryFormState next = state();
    next.embeddingModel = std::move(model);
    setState(std::move(next));
}

// Checks labels, then texts, then the model, and stops at the first problem with its message in
// the state. With an index it updates that entry, without one it adds a new one. Failures of the
// list call become an error message and a false result, not an exception.
QCoro::Task<bool> CategoryFormNotifier::submit(std::optional<int> index)
{
    auto self = retain();
    const CategoryFormState current = state();
    QList<LabelNode> labels;
    // Incomplete rows are dropped without a message: names "A", "" and " B " give the labels A and
    // B. Only when none is left does the form report an error.
    for (const LabelFormState &row : current.labels) {
        if (row.isValid())
            labels.append(row.toLabelNode());
    }
    if (labels.isEmpty()) {
        setState(current.copyWith(
            {.errorMessage = classifierText(ref(), QStringLiteral("classifier.validation.label_required"),
                                            QStringLiteral("请至少填写一个标签名称"))}));
        co_return false;
    }
    QStringList texts;
    for (const QString &text : current.sampleTexts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            texts.append(trimmed);
    }
    if (texts.isEmpty()) {
        setState(current.copyWith(
            {.errorMessage = classifierText(ref(), QStringLiteral("classifier.validation.sample_required"),
                                            QStringLiteral("请至少输入一条示例文本"))}));
        co_return false;
    }
    if (!current.embeddingModel || !current.embeddingModel->isValid()) {
        setState(current.copyWith(
            {.errorMessage = classifierText(ref(), QStringLiteral("classifier.validation.embedding_required"),
                                            QStringLiteral("请选择文本向量化模型"))}));
        co_return false;
    }
    setState(current.copyWith({.isSubmitting = true, .clearError = true}));
    const EmbeddingModelRef model = *current.embeddingModel;
    const bool shared = current.shared;
    std::exception_ptr failure;
    try {
        ClassifierListNotifier &list = ref().notifier(classifierListProvider);
        if (index) {
            // The loaded labels are passed by value, so a reset or another loadForEdit during the
            // wait does not change the running update.
            auto update = list.updateCategory(model, *index, labels, texts, shared, m_loadedLabels);
            co_await std::move(update);
        } else {
            auto add = list.addCategory(model, labels, texts, shared);
            co_await std::move(add);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The form is gone, so no state is set, but the result still says whether the list call
    // succeeded.
    if (!mounted())
        co_return !failure;
    if (failure) {
        // Starts from the present state, not from the copy taken at the beginning, so input typed
        // during the wait is kept.
        setState(state().copyWith({.isSubmitting = false, .errorMessage = publicErrorMessage(failure)}));
        co_return false;
    }
    m_loadedLabels.clear();
    setState(CategoryFormState::initial());
    co_return true;
}

// ---- review items

QCoro::Task<QList<ReviewItem>> ReviewItemsNotifier::build()
{
    // Counts as a newer load, so a refresh still under way will not publish its outcome over this
    // one.
    ++m_loadGeneration;
    auto list = load();
    QList<ReviewItem> items = co_await std::move(list);
    co_return items;
}

QCoro::Task<QList<ReviewItem>> ReviewItemsNotifier::load()
{
    ClassifierService *service = ref().read(classifierServiceProvider);
    auto list = service->listReviewItems();
    const QList<ReviewItem> items = co_await std::move(list);
    // The cache is filled before sorting, because sorted reads from it and not from the reply.
    replaceCache(items);
    QList<ReviewItem> ordered = sorted();
    co_return ordered;
}

QCoro::Task<> ReviewItemsNotifier::refresh()
{
    auto self = retain();
    // Each refresh remembers its own number. If one holds 4 and a second raises the counter to 5,
    // the first finds 4 != 5 at the end and leaves the state alone.
    const quint64 generation = ++m_loadGeneration;
    setState(AsyncValue<QList<ReviewItem>>::loading());
    std::optional<AsyncValue<QList<ReviewItem>>> outcome;
    try {
        auto list = load();
        QList<ReviewItem> items = co_await std::move(list);
        outcome = AsyncValue<QList<ReviewItem>>::data(std::move(items));
    } catch (...) {
        // A failed load becomes an error state; the caller of refresh gets no exception.
        outcome = AsyncValue<QList<ReviewItem>>::error(std::current_exception());
    }
    if (!mounted() || generation != m_loadGeneration)
        co_return;
    setState(std::move(*outcome));
}

QCoro::Task<ReviewItem> ReviewItemsNotifier::getById(QString id)
{
    auto self = retain();
    // A cached item is returned without a request, so it can be older than what the node agent
    // holds.
    for (const ReviewItem &item : std::as_const(m_cache)) {
        if (item.id == id) {
            ReviewItem cached = item;
            co_return cached;
        }
    }
    ClassifierService *service = ref().read(classifierServiceProvider);
    auto fetch = service->getReviewItem(id);
    ReviewItem item = co_await std::move(fetch);
    // The fetched item joins the cache and the published list, so the next look-up finds it.
    // Without a mounted notifier the item is still returned.
    if (mounted()) {
        store(item);
        setState(AsyncValue<QList<ReviewItem>>::data(sorted()));
    }
    co_return item;
}

QCoro::Task<> ReviewItemsNotifier::vote(ReviewItem item, bool approve)
{
    auto self = retain();
    ClassifierService *service = ref().read(classifierServiceProvider);
    // Copied now, because item is moved into the call below and its id is needed afterwards.
    const QString id = item.id;
    auto call = service->voteReviewItem(std::move(item), approve);
    co_await std::move(call);
    if (!mounted())
        co_return;
    // A voted item leaves the list whether it was approved or not. If the vote throws, this is not
    // reached and the item stays.
    m_cache.removeIf([&id](const ReviewItem &cached) { return cached.id == id; });
    setState(AsyncValue<QList<ReviewItem>>::data(sorted()));
}

void ReviewItemsNotifier::replaceCache(const QList<ReviewItem> &items)
{
    m_cache.clear();
    // Going through store keeps ids unique: for ids a, b, a the second a replaces the first in its
    // place, giving a, b.
    for (const ReviewItem &item : items)
        store(item);
}

void ReviewItemsNotifier::store(const ReviewItem &item)
{
    for (ReviewItem &cached : m_cache) {
        if (cached.id == item.id) {
            cached = item;
            return;
        }
    }
    m_cache.append(item);
}

QList<ReviewItem> ReviewItemsNotifier::sorted() const
{
    QList<ReviewItem> items = m_cache;
    // Newest first. The stable sort keeps items with the same time in cache order, so they do not
    // swap places between two publishes.
    std::stable_sort(items.begin(), items.end(),
                     [](const ReviewItem &a, const ReviewItem &b) { return a.submittedAt > b.submittedAt; });
    return items;
}

const AsyncNotifierProvider<ClassifierListNotifier> classifierListProvider;
const NotifierProvider<CategoryFormNotifier> categoryFormProvider;
const AsyncNotifierProvider<ReviewItemsNotifier> reviewItemsProvider;
