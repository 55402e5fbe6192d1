#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"
#include "features/classifier_manager/data/services/classifier_grpc_service.h"
#include "features/classifier_manager/domain/models/classifier_models.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QCoro/QCoroTask>

#include <optional>

// The text of a key when translations are loaded (read, not watched), else the fallback.
QString classifierText(Ref &ref, const QString &key, const QString &fallback, const TrArgs &args = {});

// The provider entries the classifier can use: the enabled ones, in list order.
QList<ProviderDetail> classifierEmbeddingProviders(const QList<ProviderDetail> &providers);
EmbeddingModelRef embeddingModelFromProvider(const ProviderDetail &provider);

// The user's categories. The notifier keeps its own list and publishes a copy
// after every change; a change lands only after the service call returned.
class ClassifierListNotifier final : public AsyncNotifier<QList<CategoryEntry>>
{
public:
    QCoro::Task<QList<CategoryEntry>> build() override;

    QCoro::Task<> addCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts, bool shared);
    // Replaces the entry at index, which must still carry loadedLabels (the
    // labels the form was loaded with); otherwise the category is added. The
    // old labels are withdrawn first; when the submission then fails, the
    // withdrawn entry leaves the list before the failure is passed on.
    QCoro::Task<> updateCategory(EmbeddingModelRef model, int index, QList<LabelNode> labels, QStringList sampleTexts,
                                 bool shared, QList<LabelNode> loadedLabels);
    // Withdraws the labels and drops every entry that carries one of them.
    QCoro::Task<> removeCategory(QStringList labelIds);

private:
    void publish();
    int findEntry(int index, const QList<LabelNode> &labels) const;

    QList<CategoryEntry> m_entries;
};

extern const AsyncNotifierProvider<ClassifierListNotifier> classifierListProvider;

// The add and edit dialog's state; the opener resets or loads it first.
class CategoryFormNotifier final : public Notifier<CategoryFormState>
{
public:
    CategoryFormState build() override { return CategoryFormState::initial(); }

    void reset();
    void loadForEdit(const CategoryEntry &entry);
    void addLabel();
    void removeLabel(int index);
    void updateLabelName(int index, const QString &name);
    void addTextField();
    void removeTextField(int index);
    void updateTextField(int index, const QString &text);
    void setShared(bool shared);
    void setEmbeddingModel(EmbeddingModelRef model);
    // Validates, then adds (no index) or updates the entry at index; true when
    // the category was stored. Never throws: failures become the error text.
    QCoro::Task<bool> submit(std::optional<int> index = std::nullopt);

private:
    // The labels of the entry loadForEdit took, so an update finds it again.
    QList<LabelNode> m_loadedLabels;
};

extern const NotifierProvider<CategoryFormNotifier> categoryFormProvider;

// The review items, newest first, over a cache keyed by id.
class ReviewItemsNotifier final : public AsyncNotifier<QList<ReviewItem>>
{
public:
    QCoro::Task<QList<ReviewItem>> build() override;

    // Loading, then the list or the error; never throws.
    QCoro::Task<> refresh();
    // The cached item without a call; else fetched, cached and published.
    // A failure reaches the caller and changes nothing.
    QCoro::Task<ReviewItem> getById(QString id);
    // Records the vote, then drops the item.
    QCoro::Task<> vote(ReviewItem item, bool approve);

private:
    QCoro::Task<QList<ReviewItem>> load();
    void replaceCache(const QList<ReviewItem> &items);
    void store(const ReviewItem &item);
    QList<ReviewItem> sorted() const;

    // Insertion order; ids are unique.
    QList<ReviewItem> m_cache;
    quint64 m_loadGeneration = 0;
};

extern const AsyncNotifierProvider<ReviewItemsNotifier> reviewItemsProvider;
