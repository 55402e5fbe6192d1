/*
 * Carries out edits, imports and exports of analysis dictionaries, synonyms, stop words and assets
 * as coroutines, and publishes loading, message and error through one notifier state. Plain edits
 * hand a send lambda, a failure text and an invalidation to runWrite or runWriteWithMessage, which
 * run the common sequence: send, await, publish the result, invalidate the cached providers.
 * Import and export spell that sequence out themselves because they also work with files. Across
 * awaits retain() holds the object, and mounted() is asked again before the state or the providers
 * are touched.
 */
#include "features/plugin_manager/presentation/analysis/dictionary_operation_notifier.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"
#include "features/plugin_manager/presentation/analysis/chunk_transformer.h"
#include "features/plugin_manager/presentation/analysis/dictionary_import_formats.h"
#include "protocol/analysis/dictionary_requests.h"
#include "protocol/analysis/rule_editor.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <deque>

namespace pb = tessaramundelion::facade::analysis;

namespace {

// Protobuf string fields hold UTF-8, which is what toStdString() produces. Taking a view lets the
// parsed synonym words in without a separate overload.
std::string operationUtf8(QStringView text)
{
    return text.toString().toStdString();
}

// An exception derived from std::exception shows its own message and anything else goes through
// publicErrorMessage. Only the prefixed failure texts use this; import and export call
// publicErrorMessage directly.
QString errorText(const std::exception_ptr &error)
{
    return exceptionAs<std::exception>(error) ? exceptionMessage(error) : publicErrorMessage(error);
}

struct ImportFileFacts
{
    QString text;
    // Stays 0 for an empty path. Only the streamed import uses it, in the meta message that opens
    // the stream.
    qint64 totalBytes = 0;
};

// Reads and checks the file off the UI thread. A streamed import only checks
// it in blocks; the parsed targets keep the text.
ImportFileFacts readImportFile(const QString &path, bool keepText)
{
    ImportFileFacts facts;
    if (keepText)
        facts.text = readImportText(path);
    else
        checkImportFileUtf8(path);
    // The size comes from the file system because the length of the decoded text counts UTF-16
    // units, not bytes, and a streamed import has no text at all.
    if (!path.isEmpty())
        facts.totalBytes = QFileInfo(path).size();
    return facts;
}

} // namespace

void DictionaryOperationNotifier::start()
{
    setState(state().copyWith({.isLoading = true}));
}

void DictionaryOperationNotifier::succeed(const QString &message, bool busy)
{
    // A write that is not busy leaves isLoading out of the change, so finishing it does not end
    // the loading state of another operation that is still running.
    setState(state().copyWith({.isLoading = busy ? std::optional<bool>(false) : std::nullopt, .message = message}));
}

void DictionaryOperationNotifier::fail(const QString &error, bool busy)
{
    setState(state().copyWith({.isLoading = busy ? std::optional<bool>(false) : std::nullopt, .error = error}));
}

void DictionaryOperationNotifier::clearMessage()
{
    // Names no field at all: the old message and error go away only because copyWith does not
    // carry them over.
    setState(state().copyWith({}));
}

QString DictionaryOperationNotifier::spaceId()
{
    // Read anew on each call and not cached, so a request carries the space that is active when it
    // is built.
    return readActiveAnalysisSpaceId(ref());
}

void DictionaryOperationNotifier::invalidateSynonymGroups(const QString &language)
{
    // The same list is cached by two providers, one keyed by language and space and one by
    // language alone. Both are dropped so that a view watching either of them sees the change.
    ref().invalidate(synonymGroupsBySpaceProvider(LanguageSpaceKey{language, spaceId()}));
    ref().invalidate(synonymGroupsProvider(language));
}

void DictionaryOperationNotifier::invalidateDictionaries(const QString &language)
{
    ref().invalidate(dictionariesBySpaceProvider(LanguageSpaceKey{language, spaceId()}));
    ref().invalidate(dictionariesProvider(language));
}

void DictionaryOperationNotifier::invalidateStopwords(const QString &language)
{
    ref().invalidate(stopwordsBySpaceProvider(LanguageSpaceKey{language, spaceId()}));
    ref().invalidate(stopwordsProvider(language));
}

void DictionaryOperationNotifier::invalidateDictionaryEntries()
{
    // Entry lists are invalidated without a key, so callers need neither the language nor the
    // dictionary; updateDictionaryEntry has no language to give.
    ref().invalidate(dictionaryEntriesBySpaceProvider);
    ref().invalidate(dictionaryEntriesProvider);
}

void DictionaryOperationNotifier::invalidateAnalysisTextAssets(const QString &language, AnalysisAssetType assetType)
{
    ref().invalidate(analysisTextAssetsBySpaceProvider(AnalysisAssetListKey{assetType, language, spaceId()}));
    // This provider shares the key type with the one above but is not asked per space. The space
    // field stays empty, since a filled one would address a different cached list.
    ref().invalidate(analysisTextAssetsProvider(AnalysisAssetListKey{assetType, language, {}}));
    ref().invalidate(analysisTextAssetContentProvider);
    ref().invalidate(analysisAssetPayloadProvider);
}

void DictionaryOperationNotifier::invalidateImportTarget(const QString &language, DictionaryType target)
{
    // There is no default branch, so a compiler with switch warnings enabled points here when
    // DictionaryType gains a value.
    switch (target) {
    case DictionaryType::user:
        invalidateDictionaries(language);
        break;
    case DictionaryType::stopword:
        invalidateStopwords(language);
        break;
    case DictionaryType::synonym:
        invalidateSynonymGroups(language);
        break;
    }
}

QCoro::Task<> DictionaryOperationNotifier::runWrite(WriteCall send, FailureText failure, QString message,
                                                    std::function<void()> invalidate, bool busy)
{
    // Not a coroutine itself: it wraps send so that the fixed message is stored before the call
    // begins, and returns the task of runWriteWithMessage. Storing it early is harmless, because
    // the message is read only after the call has succeeded.
    return runWriteWithMessage(
        [send = std::move(send), message](AnalysisDictionaryFacadeServiceClient &client, QString *out) {
            *out = message;
            return send(client);
        },
        std::move(failure), std::move(invalidate), busy);
}

QCoro::Task<> DictionaryOperationNotifier::runWriteWithMessage(MessageCall send, FailureText failure,
                                                               std::function<void()> invalidate, bool busy)
{
    // The by-value parameters live in this coroutine's frame, and send has to stay there across
    // the await: the lambda coroutine it starts reads its captures through the closure and holds
    // no copies of them. Passing send by reference would leave it with dangling captures after the
    // first suspension.
    auto self = retain();
    if (busy)
        start();
    auto message = std::make_shared<QString>();
    try {
        // Getting the client is inside the try block, so a failure here is reported the same way
        // as one from the call itself.
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref());
        QCoro::Task<> call = send(*client, message.get());
        co_await call;
    } catch (...) {
        // The failure text is built inside the handler, where std::current_exception() still
        // refers to the error. Nothing is invalidated on this path, since the write is not known
        // to have changed anything.
        if (mounted())
            fail(failure(std::current_exception()), busy);
        co_return;
    }
    // The call itself has completed here; only the reporting and the invalidation are skipped when
    // the notifier was disposed in the meantime.
    if (!mounted())
        co_return;
    succeed(*message, busy);
    invalidate();
}

namespace {

// The prefix is copied into the closure because the text is asked for only after an await, when
// the caller's string is gone.
FailureText withErrorText(const QString &prefix)
{
    return [prefix](const std::exception_ptr &error) { return prefix + errorText(error); };
}

// Ignores the exception on purpose of its signature: the user sees the same text whatever went
// wrong.
FailureText fixedText(const QString &text)
{
    return [text](const std::exception_ptr &) { return text; };
}

} // namespace

QCoro::Task<> DictionaryOperationNotifier::addSynonymGroup(QString language, QString mainWord, QStringList synonyms)
{
    return runWrite(
        [this, language, mainWord, synonyms](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            // No group id is set here. That is what separates adding from updateSynonymGroup,
            // which sends the same request type through the same call.
            pb::UpsertSynonymGroupRequest request;
            request.set_space_id(operationUtf8(spaceId()));
            request.set_language(operationUtf8(language));
            request.set_main_word(operationUtf8(mainWord));
            for (const QString &synonym : synonyms)
                request.add_synonyms(operationUtf8(synonym));
            auto call = client.upsertSynonymGroup(std::move(request));
            auto reply = co_await call;
            // A reply can arrive and still carry a refusal. The exception thrown for it leaves
            // this coroutine at the co_await in runWriteWithMessage and becomes the failure state
            // there.
            checkDictionaryReply(reply);
        },
        withErrorText(QStringLiteral("添加失败: ")), QStringLiteral("同义词组已添加"),
        [this, language] { invalidateSynonymGroups(language); });
}

QCoro::Task<> DictionaryOperationNotifier::updateSynonymGroup(QString groupId, QString language,
                                                              std::optional<QString> mainWord,
                                                              std::optional<QStringList> synonyms)
{
    return runWrite(
        [this, groupId, language, mainWord, synonyms](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            pb::UpsertSynonymGroupRequest request;
            request.set_group_id(operationUtf8(groupId));
            // An absent main word is sent as an empty string and absent synonyms as an empty list,
            // so the request itself does not tell "not given" from "empty".
            request.set_main_word(operationUtf8(mainWord.value_or(QString())));
            for (const QString &synonym : synonyms.value_or(QStringList()))
                request.add_synonyms(operationUtf8(synonym));
            request.set_language(operationUtf8(language));
            request.set_space_id(operationUtf8(spaceId()));
            auto call = client.upsertSynonymGroup(std::move(request));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        fixedText(QStringLiteral("Update failed")), QStringLiteral("同义词组已更新"),
        [this, language] { invalidateSynonymGroups(language); });
}

QCoro::Task<> DictionaryOperationNotifier::deleteSynonymGroup(QString groupId, QString language)
{
    return runWrite(
        [this, groupId, language](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            pb::DeleteSynonymGroupRequest request;
            request.set_group_id(operationUtf8(groupId));
            request.set_language(operationUtf8(language));
            request.set_space_id(operationUtf8(spaceId()));
            auto call = client.deleteSynonymGroup(std::move(request));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        fixedText(QStringLiteral("Delete failed")), QStringLiteral("同义词组已删除"),
        [this, language] { invalidateSynonymGroups(language); });
}

QCoro::Task<> DictionaryOperationNotifier::saveAnalysisTextAsset(QString assetId, AnalysisAssetType assetType,
                                                                 QString content, QString displayName, QString fileName,
                                                                 QString language)
{
    return runWrite(
        [this, assetId, assetType, content, displayName, fileName,
         language](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call = client.upsertAnalysisAsset(textAssetUpsertRequest(
                AssetAddress{spaceId(), assetType, language, assetId}, displayName, fileName, content));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        withErrorText(QStringLiteral("保存失败: ")), displayName + QStringLiteral(" 已保存"),
        [this, language, assetType] { invalidateAnalysisTextAssets(language, assetType); });
}

QCoro::Task<> DictionaryOperationNotifier::deleteAnalysisTextAsset(QString assetId, AnalysisAssetType assetType,
                                                                   QString displayName, QString language)
{
    return runWrite(
        [this, assetId, assetType, language](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            pb::DeleteFacadeAnalysisAssetRequest request;
            request.set_space_id(operationUtf8(spaceId()));
            request.set_type(assetType);
            request.set_language(operationUtf8(language));
            request.set_asset_id(operationUtf8(assetId));
            auto call = client.deleteAnalysisAsset(std::move(request));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        withErrorText(QStringLiteral("删除失败: ")), displayName + QStringLiteral(" 已删除"),
        [this, language, assetType] { invalidateAnalysisTextAssets(language, assetType); });
}

QCoro::Task<> DictionaryOperationNotifier::saveAnalysisRuleAsset(
    QString assetId, AnalysisAssetType assetType, QString displayName, QString fileName, QString language,
    tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern pattern)
{
    return runWrite(
        [this, assetId, assetType, displayName, fileName, language,
         pattern](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            // Rules travel through the same upsertAnalysisAsset call as text assets and differ
            // only in the request builder, which is why the text asset providers are the ones
            // invalidated below.
            auto call = client.upsertAnalysisAsset(ruleAssetUpsertRequest(
                AssetAddress{spaceId(), assetType, language, assetId}, displayName, fileName, pattern));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        withErrorText(QStringLiteral("保存失败: ")), displayName + QStringLiteral(" 已保存"),
        [this, language, assetType] { invalidateAnalysisTextAssets(language, assetType); });
}

QCoro::Task<> DictionaryOperationNotifier::importDictionary(QString filePath, QString language, DictionaryType target,
                                                            std::optional<QString> name)
{
    auto self = retain();
    start();
    try {
        // A user dictionary is streamed from disk, so this first pass only validates it and the
        // file is read again during the call. The whole file is therefore checked before a
        // dictionary is created or a byte is sent. The other two targets keep the text for
        // parsing.
        const bool streamed = target == DictionaryType::user;
        // Captures by value because the lambda runs on another thread.
        auto read = [filePath, streamed] { return readImportFile(filePath, !streamed); };
        QCoro::Task<ImportFileFacts> reading = runInBackground(std::move(read));
        ImportFileFacts facts = co_await reading;
        // Asked after each await in this method, and before the reply is checked, so a disposed
        // notifier reports neither success nor refusal.
        if (!mounted())
            co_return;
        if (target == DictionaryType::stopword) {
            const QStringList words = parsePlainWords(facts.text);
            AnalysisDictionaryClientPtr client = requireDictionaryClient(ref());
            pb::AddStopwordsRequest request;
            request.set_language(operationUtf8(language));
            for (const QString &word : words)
                request.add_words(operationUtf8(word));
            request.set_space_id(operationUtf8(spaceId()));
            auto call = client->addStopwords(std::move(request));
            auto reply = co_await call;
            if (!mounted())
                co_return;
            checkDictionaryReply(reply);
            invalidateStopwords(language);
            // The number comes from the reply and not from words.size(), so it shows what was
            // added and not what was sent.
            succeed(QStringLiteral("导入成功：已导入 %1 个停用词").arg(reply.added_count()));
            co_return;
        }
        if (target == DictionaryType::synonym) {
            // The groups are views into facts.text. It stays in this coroutine's frame until the
            // last group is sent, so it must not be moved from or changed inside the loop.
            const ParsedSynonyms groups = parseSynonymLines(facts.text);
            for (qsizetype g = 0; g < groups.size(); ++g) {
                AnalysisDictionaryClientPtr client = requireDictionaryClient(ref());
                pb::UpsertSynonymGroupRequest request;
                request.set_main_word(operationUtf8(groups.mainWord(g)));
                for (qsizetype w = groups.synonymsBegin(g); w < groups.synonymsEnd(g); ++w)
                    request.add_synonyms(operationUtf8(groups.words[w]));
                request.set_language(operationUtf8(language));
                request.set_space_id(operationUtf8(spaceId()));
                auto call = client->upsertSynonymGroup(std::move(request));
                // Groups go out one at a time, each after the reply to the previous one, so the
                // first refusal ends the import and later groups are not sent.
                auto reply = co_await call;
                if (!mounted())
                    co_return;
                checkDictionaryReply(reply);
            }
            invalidateSynonymGroups(language);
            // Each parsed group was accepted by now, so the parser's count is also the number
            // imported. Skipped lines are not part of it.
            succeed(QStringLiteral("导入成功：已导入 %1 个同义词组").arg(groups.size()));
            co_return;
        }
        QString dictionaryId;
        const QString dictionaryName = name.value_or(QString());
        // No name and an empty name are treated alike: no dictionary is created first, and the
        // meta message goes out with an empty dictionary id.
        if (!dictionaryName.isEmpty()) {
            AnalysisDictionaryClientPtr client = requireDictionaryClient(ref());
            pb::UpsertDictionaryRequest request;
            request.set_name(operationUtf8(dictionaryName));
            request.set_language(operationUtf8(language));
            request.set_description(operationUtf8(QStringLiteral("导入的词典")));
            request.set_space_id(operationUtf8(spaceId()));
            auto call = client->upsertDictionary(std::move(request));
            auto reply = co_await call;
            if (!mounted())
                co_return;
            checkDictionaryReply(reply);
            // The id has to be known before the meta message is built, which is why creating the
            // dictionary is awaited ahead of the stream.
            dictionaryId = QString::fromStdString(reply.dictionary().dictionary_id());
        }
        const pb::ImportDictionaryMeta meta = importDictionaryMeta(
            spaceId(), dictionaryId, dictionaryName, language,
            filePath.isEmpty() ? std::nullopt : std::optional<QString>(filePath), facts.totalBytes);
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref());
        // Runs on the worker of the call: the file is opened and read only
        // while the stream is consumed, and re-chunked on that thread.
        struct StreamState
        {
            // Doubles as the marker of the first pull: it is set until the opening message has
            // been handed out.
            std::optional<pb::ImportDictionaryMeta> meta;
            std::unique_ptr<ImportChunkReader> reader;
            std::unique_ptr<StreamController<QByteArray>> blocks;
            // Declared after blocks, so it is destroyed first and the subscription ends before the
            // controller it listens to.
            StreamSubscription chunks;
            // Parts that were cut but not yet pulled. One pull returns a single part, however many
            // a block completed.
            std::deque<QByteArray> ready;
            std::exception_ptr error;
            bool done = false;
            qint64 index = 0;
        };
        // Shared ownership keeps the source lambda copyable although the state holds unique_ptr
        // members, and keeps the state alive for as long as the call holds the source.
        auto stream = std::make_shared<StreamState>();
        stream->meta = meta;
        // Each call returns the next request, and nullopt ends the stream. The meta message is
        // first and the parts follow it in file order.
        auto source = [stream, filePath]() -> std::optional<pb::ImportDictionaryRequest> {
            StreamState &s = *stream;
            if (s.meta) {
                pb::ImportDictionaryRequest first;
                *first.mutable_meta() = *s.meta;
                s.meta.reset();
                s.reader = std::make_unique<ImportChunkReader>(filePath);
                s.blocks = std::make_unique<StreamController<QByteArray>>(StreamKind::single);
                // The handlers get a plain pointer because the subscription that holds them is a
                // member of this same state; a shared_ptr would let the state keep itself alive.
                // The pointer stays valid as long as the subscription does.
                StreamState *raw = &s;
                s.chunks = kImportChunkTransformer.bind(s.blocks->stream())
                               .subscribe([raw](const QByteArray &chunk) { raw->ready.push_back(chunk); },
                                          [raw](std::exception_ptr error) { raw->error = error; },
                                          [raw] { raw->done = true; });
                return first;
            }
            // Delivery is synchronous, so add() and close() have run the handlers by the time the
            // condition is tested again. With a file of 600000 bytes, the first two pulls after
            // the meta message give parts of 262144 bytes. The third reads the remaining 75712,
            // which are too few for a full part, so the loop goes round once more and close()
            // releases them and sets done.
            while (s.ready.empty() && !s.done && !s.error) {
                if (std::optional<QByteArray> block = s.reader->next())
                    s.blocks->add(std::move(*block));
                else
                    s.blocks->close();
            }
            // The error is looked at before the queue, so parts still waiting are not sent once
            // the source has failed.
            if (s.error)
                std::rethrow_exception(s.error);
            // The loop ends with an empty queue only when done is set, so this is the regular end
            // of the stream.
            if (s.ready.empty())
                return std::nullopt;
            QByteArray chunk = std::move(s.ready.front());
            s.ready.pop_front();
            // The index counts parts from 0 and leaves the meta message out: the 600000-byte file
            // sends 0, 1 and 2.
            return importDictionaryChunk(chunk, s.index++);
        };
        auto call = client->importDictionary(std::move(source));
        auto reply = co_await call;
        if (!mounted())
            co_return;
        checkDictionaryReply(reply);
        succeed(QStringLiteral("导入成功：已导入 %1 条词条").arg(reply.imported_count()));
        // Only the user target gets this far, as the other two have returned above. The entries
        // are invalidated separately because they are cached apart from the dictionary lists.
        invalidateImportTarget(language, target);
        invalidateDictionaryEntries();
    } catch (...) {
        // Also receives what the background read threw, since co_await rethrows it in this
        // coroutine. A malformed file therefore ends up here before any request was sent.
        if (mounted())
            fail(publicErrorMessage(std::current_exception()));
    }
}

QCoro::Task<> DictionaryOperationNotifier::createDictionary(std::optional<QString> description, QString language,
                                                            QString name)
{
    return runWrite(
        [this, description, language, name](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call = client.upsertDictionary(createDictionaryRequest(spaceId(), name, language, description));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        withErrorText(QStringLiteral("创建失败: ")), QStringLiteral("词典创建成功"),
        [this, language] { invalidateDictionaries(language); });
}

QCoro::Task<> DictionaryOperationNotifier::deleteDictionary(QString dictionaryId, QString language)
{
    return runWrite(
        [this, dictionaryId](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call = client.deleteDictionary(deleteDictionaryRequest(spaceId(), dictionaryId));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        fixedText(QStringLiteral("Delete failed")), QStringLiteral("词典已删除"),
        [this, language] { invalidateDictionaries(language); });
}

// The reply is checked like every other: a refused toggle is a failure, not a success.
QCoro::Task<> DictionaryOperationNotifier::updateDictionaryEnabled(QString dictionaryId, bool enabled, QString language)
{
    // The false at the end keeps the loading state out of it: a toggle neither sets nor clears it.
    // The message is picked from the requested value before the call, not from the reply.
    return runWrite(
        [this, dictionaryId, enabled](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call =
                client.updateDictionaryEnabled(updateDictionaryEnabledRequest(spaceId(), dictionaryId, enabled));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        fixedText(QStringLiteral("Update failed")),
        enabled ? QStringLiteral("词典已启用") : QStringLiteral("词典已禁用"),
        [this, language] { invalidateDictionaries(language); }, false);
}

QCoro::Task<> DictionaryOperationNotifier::addDictionaryEntry(QString dictionaryId, QString language,
                                                              std::optional<QString> pos, QString word, double weight)
{
    return runWrite(
        [this, dictionaryId, pos, word, weight](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call =
                client.addDictionaryEntries(addDictionaryEntryRequest(spaceId(), dictionaryId, word, pos, weight));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        withErrorText(QStringLiteral("添加失败: ")), QStringLiteral("词条已添加"),
        [this, language] {
            // Adding an entry drops the dictionary lists as well as the entries, while
            // updateDictionaryEntry drops the entries alone.
            invalidateDictionaries(language);
            invalidateDictionaryEntries();
        });
}

QCoro::Task<> DictionaryOperationNotifier::updateDictionaryEntry(QString dictionaryId, std::optional<QString> pos,
                                                                 QString word, double weight)
{
    return runWrite(
        [this, dictionaryId, pos, word, weight](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call =
                client.updateDictionaryEntry(updateDictionaryEntryRequest(spaceId(), dictionaryId, word, pos, weight));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        fixedText(QStringLiteral("Update failed")), QStringLiteral("词条已更新"),
        [this] { invalidateDictionaryEntries(); });
}

QCoro::Task<> DictionaryOperationNotifier::removeDictionaryEntry(QString dictionaryId, QString language, QString word)
{
    return runWrite(
        [this, dictionaryId, word](AnalysisDictionaryFacadeServiceClient &client) -> QCoro::Task<> {
            auto call = client.removeDictionaryEntries(removeDictionaryEntryRequest(spaceId(), dictionaryId, word));
            auto reply = co_await call;
            checkDictionaryReply(reply);
        },
        fixedText(QStringLiteral("Delete failed")), QStringLiteral("词条已删除"),
        [this, language] {
            invalidateDictionaries(language);
            invalidateDictionaryEntries();
        },
        false);
}

QCoro::Task<> DictionaryOperationNotifier::batchAddDictionaryEntries(QString text, QString dictionaryId,
                                                                     QString language)
{
    auto self = retain();
    start();
    // Parsed before the client is asked: nothing to send is its own failure.
    pb::AddDictionaryEntriesRequest request = batchAddDictionaryEntriesRequest(QString(), dictionaryId, text);
    if (request.entries_size() == 0) {
        fail(QStringLiteral("未能解析出有效词条"));
        co_return;
    }
    // The send lambda has to be copyable and is called as const, so it cannot own a request it
    // moves from. Behind a shared_ptr the request can be moved into the call without a copy; it is
    // spent afterwards, so the lambda may run only once.
    auto shared = std::make_shared<pb::AddDictionaryEntriesRequest>(std::move(request));
    QCoro::Task<> write = runWriteWithMessage(
        [this, shared](AnalysisDictionaryFacadeServiceClient &client, QString *message) -> QCoro::Task<> {
            shared->set_space_id(operationUtf8(spaceId()));
            auto call = client.addDictionaryEntries(std::move(*shared));
            auto reply = co_await call;
            // Checked before the counts are read, so a refused reply produces no message. Added
            // and skipped entries are summed, and widening the first operand makes the addition
            // run in 64 bits.
            checkDictionaryReply(reply);
            *message = QStringLiteral("已处理 %1 条词条").arg(qint64(reply.added_count()) + reply.skipped_count());
        },
        withErrorText(QStringLiteral("批量添加失败: ")),
        [this, language] {
            invalidateDictionaries(language);
            invalidateDictionaryEntries();
        },
        true);
    co_await write;
}

QCoro::Task<> DictionaryOperationNotifier::addStopwords(QString language, QStringList words)
{
    return runWriteWithMessage(
        [this, language, words](AnalysisDictionaryFacadeServiceClient &client, QString *message) -> QCoro::Task<> {
            // The message contains a count known only from the reply, so this uses
            // runWriteWithMessage and fills in the text after the await.
            auto call = client.addStopwords(addStopwordsRequest(spaceId(), language, words));
            auto reply = co_await call;
            checkDictionaryReply(reply);
            *message = QStringLiteral("已添加 %1 个停用词").arg(reply.added_count());
        },
        withErrorText(QStringLiteral("添加失败: ")), [this, language] { invalidateStopwords(language); }, true);
}

QCoro::Task<> DictionaryOperationNotifier::removeStopwords(QString language, QStringList words)
{
    return runWriteWithMessage(
        [this, language, words](AnalysisDictionaryFacadeServiceClient &client, QString *message) -> QCoro::Task<> {
            auto call = client.removeStopwords(removeStopwordsRequest(spaceId(), language, words));
            auto reply = co_await call;
            checkDictionaryReply(reply);
            *message = QStringLiteral("已删除 %1 个停用词").arg(reply.removed_count());
        },
        fixedText(QStringLiteral("Delete failed")), [this, language] { invalidateStopwords(language); }, false);
}

namespace {

// The chosen file, written through a QSaveFile beside it: the existing file
// is replaced only by commit(), after the stream ended cleanly.
class DictionaryExportFile final : public AnalysisDictionaryFacadeServiceClient::ExportSink
{
public:
    // Only stores the path. Nothing on disk is touched until open(), which also has to precede
    // write() and finish() because it creates the file object they use.
    explicit DictionaryExportFile(QString path)
        : m_path(std::move(path))
    {
    }

    void open() override
    {
        const QFileInfo info(m_path);
        // mkpath also succeeds when the folder already exists, so only a folder that cannot be
        // made is an error.
        if (!QDir().mkpath(info.absolutePath()))
            throw FileSystemError(QStringLiteral("Cannot create folder"), info.absolutePath());
        m_file = std::make_unique<QSaveFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly))
            throw FileSystemError(m_file->errorString(), m_path);
    }
    void write(const pb::ExportDictionaryResponse &item) override
    {
        // Each item of the stream can carry a refusal, so it is checked before its bytes reach the
        // file.
        checkDictionaryReply(item);
        const std::string &bytes = item.content_chunk();
        // An item without content is skipped. A short write counts as a failure, since going on
        // would leave a gap in the exported file.
        if (!bytes.empty() && m_file->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw FileSystemError(m_file->errorString(), m_path);
    }
    void finish() override
    {
        // Replaces the target file in one step. If an exception ends the export earlier, the
        // QSaveFile is destroyed without a commit and discards what was written.
        if (!m_file->commit())
            throw FileSystemError(m_file->errorString(), m_path);
    }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
};

} // namespace

QCoro::Task<> DictionaryOperationNotifier::exportDictionary(QString dictionaryId, QString language, QString outputPath)
{
    auto self = retain();
    start();
    try {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref());
        // The sink is passed as a shared_ptr, so the call can hold on to it independently of this
        // frame.
        auto call = client->exportDictionary(exportDictionaryRequest(spaceId(), dictionaryId, language),
                                             std::make_shared<DictionaryExportFile>(outputPath));
        co_await call;
    } catch (...) {
        if (mounted())
            fail(publicErrorMessage(std::current_exception()));
        co_return;
    }
    // Nothing is invalidated after an export, as it only reads from the service.
    if (mounted())
        succeed(QStringLiteral("词典已导出"));
}

const NotifierProvider<DictionaryOperationNotifier> dictionaryOperationProvider;
