#pragma once

#include "core/async/outcome.h"
#include "core/state/providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include "tessaramundelion/client/plugins/analysis/extraction_rule_pattern.pb.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

struct DictionaryOperationState
{
    struct Changes
    {
        std::optional<bool> isLoading = std::nullopt;
        std::optional<QString> message = std::nullopt;
        std::optional<QString> error = std::nullopt;
    };

    bool isLoading = false;
    std::optional<QString> message;
    std::optional<QString> error;

    // isLoading is kept when not given; message and error are always taken from the call.
    DictionaryOperationState copyWith(const Changes &changes) const
    {
        return DictionaryOperationState{changes.isLoading.value_or(isLoading), changes.message, changes.error};
    }
    bool operator==(const DictionaryOperationState &) const = default;
};

enum class DictionaryType {
    user,
    stopword,
    synonym,
};

// Every change of the dictionary tab. Operations never throw: they record a
// message or an error text and, on success, invalidate the queries they changed.
class AnalysisDictionaryFacadeServiceClient;

class DictionaryOperationNotifier final : public Notifier<DictionaryOperationState>
{
public:
    using WriteCall = std::function<QCoro::Task<>(AnalysisDictionaryFacadeServiceClient &)>;

    DictionaryOperationState build() override { return {}; }

    void clearMessage();

    // DictionaryCrudOperations
    QCoro::Task<> createDictionary(std::optional<QString> description, QString language, QString name);
    QCoro::Task<> deleteDictionary(QString dictionaryId, QString language);
    QCoro::Task<> updateDictionaryEnabled(QString dictionaryId, bool enabled, QString language);
    QCoro::Task<> addDictionaryEntry(QString dictionaryId, QString language, std::optional<QString> pos, QString word,
                                     double weight);
    QCoro::Task<> updateDictionaryEntry(QString dictionaryId, std::optional<QString> pos, QString word, double weight);
    QCoro::Task<> removeDictionaryEntry(QString dictionaryId, QString language, QString word);
    QCoro::Task<> batchAddDictionaryEntries(QString text, QString dictionaryId, QString language);

    // DictionaryVocabularyOperations
    QCoro::Task<> addStopwords(QString language, QStringList words);
    QCoro::Task<> removeStopwords(QString language, QStringList words);
    QCoro::Task<> addSynonymGroup(QString language, QString mainWord, QStringList synonyms);
    QCoro::Task<> updateSynonymGroup(QString groupId, QString language, std::optional<QString> mainWord,
                                     std::optional<QStringList> synonyms);
    QCoro::Task<> deleteSynonymGroup(QString groupId, QString language);

    // DictionaryAssetOperations
    QCoro::Task<> saveAnalysisTextAsset(QString assetId, AnalysisAssetType assetType, QString content,
                                        QString displayName, QString fileName, QString language);
    QCoro::Task<> deleteAnalysisTextAsset(QString assetId, AnalysisAssetType assetType, QString displayName,
                                          QString language);
    QCoro::Task<> saveAnalysisRuleAsset(
        QString assetId, AnalysisAssetType assetType, QString displayName, QString fileName, QString language,
        tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern pattern);

    // DictionaryImportExportOperations
    QCoro::Task<> importDictionary(QString filePath, QString language, DictionaryType target = DictionaryType::user,
                                   std::optional<QString> name = std::nullopt);
    // Written beside the chosen file and put in its place only once the
    // stream ended cleanly, so a failed export leaves an existing file as it was.
    QCoro::Task<> exportDictionary(QString dictionaryId, QString language, QString outputPath);

    // DictionaryOperationContext
    QString spaceId();
    void invalidateSynonymGroups(const QString &language);
    void invalidateDictionaries(const QString &language);
    void invalidateStopwords(const QString &language);
    void invalidateDictionaryEntries();
    void invalidateAnalysisTextAssets(const QString &language, AnalysisAssetType assetType);

private:
    // One write: loading (when busy), the call, then the message and the
    // invalidation, or only the failure's text. A call may replace the
    // message by writing into *message.
    using MessageCall = std::function<QCoro::Task<>(AnalysisDictionaryFacadeServiceClient &, QString *message)>;
    QCoro::Task<> runWrite(WriteCall send, FailureText failure, QString message, std::function<void()> invalidate,
                           bool busy = true);
    QCoro::Task<> runWriteWithMessage(MessageCall send, FailureText failure, std::function<void()> invalidate,
                                      bool busy);
    void start();
    void succeed(const QString &message, bool busy = true);
    void fail(const QString &error, bool busy = true);
    void invalidateImportTarget(const QString &language, DictionaryType target);
};

extern const NotifierProvider<DictionaryOperationNotifier> dictionaryOperationProvider;
// The name the views and the hosting page use.
inline const NotifierProvider<DictionaryOperationNotifier> &analysisOperationProvider = dictionaryOperationProvider;
