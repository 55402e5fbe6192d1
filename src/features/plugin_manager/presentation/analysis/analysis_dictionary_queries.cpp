/*
 * Defines the queries that load dictionaries, their entries, stopwords, synonym groups, analysis
 * assets and rule form options. A space-keyed query gets a client, fills in the request with the
 * normalized space, awaits the reply, checks its error and maps it to records. Where a watching
 * form exists, it reads the active space, puts it in the key and passes on the space-keyed result
 * through delegateTo, so a change of space leads to a query under another key. An exception from
 * the client, the call or the check becomes the failure of the query.
 */
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_queries.h"

#include "core/i18n/language_providers.h"
#include "core/state/provider_awaiters.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_mappers.h"

namespace pb = tessaramundelion::facade::analysis;

namespace {

std::string queryUtf8(const QString &text)
{
    return text.toStdString();
}

// The watching form: subscribes to the space-keyed state, then hands on its settled outcome.
template <typename T>
QCoro::Task<T> delegateTo(Ref &ref, const ProviderOf<AsyncValue<T>> &target)
{
    // The returned value is not used: this call is here for the subscription, while the result
    // comes from SettledValue below.
    ref.watch(target);
    SettledValue<T> settled(ref.container(), target);
    // Neither ref nor target is touched after this suspension. Both are references, which a
    // coroutine frame does not copy, and callers may pass a temporary target.
    AsyncValue<T> value = co_await std::move(settled);
    // The error is rethrown as it is, so the watching query fails with the same exception as the
    // space-keyed one.
    if (value.hasError())
        std::rethrow_exception(value.error());
    T result = value.value();
    co_return result;
}

// Shared by the two content queries, so both ask for an asset in the same way. The space of the
// key is used, not the active one, and an empty space becomes "public".
pb::GetFacadeAnalysisAssetContentRequest contentRequest(const AnalysisAssetContentKey &key)
{
    pb::GetFacadeAnalysisAssetContentRequest request;
    request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
    request.set_type(key.assetType);
    request.set_language(queryUtf8(key.language));
    request.set_asset_id(queryUtf8(key.assetId));
    return request;
}

} // namespace

// Sends an empty request with no space in it, so the result does not follow the active space and
// has no watching form.
const FutureProvider<QList<SupportedLanguage>> dictionaryLanguagesProvider{
    [](Ref &ref) -> QCoro::Task<QList<SupportedLanguage>> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        auto call = client->getSupportedLanguages(pb::GetSupportedLanguagesRequest());
        auto reply = co_await call;
        // Must come before the reply is read: a reply that carries an error could otherwise pass
        // for an empty list.
        checkDictionaryReply(reply);
        QList<SupportedLanguage> languages;
        for (const auto &language : reply.languages())
            languages.append(supportedLanguageFromPb(language));
        co_return languages;
    }};

// ref and key are read only before the co_await, as in the other space-keyed queries here. Code
// that needs either of them later must first copy what it uses.
const FutureProviderFamily<QList<DictionaryInfo>, LanguageSpaceKey> dictionariesBySpaceProvider{
    [](Ref &ref, const LanguageSpaceKey &key) -> QCoro::Task<QList<DictionaryInfo>> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        pb::ListDictionariesRequest request;
        request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
        request.set_language(queryUtf8(key.language));
        // Only the kind "custom" is asked for, but the request is not limited to enabled
        // dictionaries, so a view has to look at DictionaryInfo::enabled to tell them apart.
        request.set_kind("custom");
        request.set_enabled_only(false);
        auto call = client->listDictionaries(std::move(request));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        QList<DictionaryInfo> result;
        for (const auto &info : reply.dictionaries())
            result.append(dictionaryInfoFromPb(info));
        co_return result;
    }};

// This lambda is not a coroutine: it reads the active space at once and returns the task of
// delegateTo. A throw from watchActiveAnalysisSpaceId therefore leaves the lambda directly and not
// through a task. The other watching forms are built the same way.
const FutureProviderFamily<QList<DictionaryInfo>, QString> dictionariesProvider{
    [](Ref &ref, const QString &language) -> QCoro::Task<QList<DictionaryInfo>> {
        const QString spaceId = watchActiveAnalysisSpaceId(ref);
        return delegateTo(ref, dictionariesBySpaceProvider(LanguageSpaceKey{language, spaceId}));
    }};

// Offset and limit belong to the key, so each page is a query of its own: with a limit of 50,
// offsets 0 and 50 give two separate results, and joining them is left to the caller.
const FutureProviderFamily<DictionaryEntriesResult, DictionaryEntriesKey> dictionaryEntriesBySpaceProvider{
    [](Ref &ref, const DictionaryEntriesKey &key) -> QCoro::Task<DictionaryEntriesResult> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        pb::QueryEntriesRequest request;
        request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
        request.set_dictionary_id(queryUtf8(key.dictionaryId));
        request.set_keyword(queryUtf8(key.keyword));
        request.set_offset(key.offset);
        request.set_limit(key.limit);
        auto call = client->queryEntries(std::move(request));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        DictionaryEntriesResult result;
        for (const auto &entry : reply.entries())
            result.entries.append(dictionaryEntryFromPb(entry));
        result.total = reply.total();
        result.hasMore = reply.has_more();
        co_return result;
    }};

const FutureProviderFamily<DictionaryEntriesResult, DictionaryEntriesKey> dictionaryEntriesProvider{
    [](Ref &ref, const DictionaryEntriesKey &key) -> QCoro::Task<DictionaryEntriesResult> {
        // Works on a copy because the key is const. A space already in the key is overwritten by
        // the active one.
        DictionaryEntriesKey scoped = key;
        scoped.spaceId = watchActiveAnalysisSpaceId(ref);
        return delegateTo(ref, dictionaryEntriesBySpaceProvider(scoped));
    }};

// The words keep the order of the reply; nothing is sorted and duplicates are not removed.
const FutureProviderFamily<QStringList, LanguageSpaceKey> stopwordsBySpaceProvider{
    [](Ref &ref, const LanguageSpaceKey &key) -> QCoro::Task<QStringList> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        pb::GetStopwordsRequest request;
        request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
        request.set_language(queryUtf8(key.language));
        auto call = client->getStopwords(std::move(request));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        QStringList words;
        for (const std::string &word : reply.words())
            words.append(QString::fromStdString(word));
        co_return words;
    }};

const FutureProviderFamily<QStringList, QString> stopwordsProvider{
    [](Ref &ref, const QString &language) -> QCoro::Task<QStringList> {
        const QString spaceId = watchActiveAnalysisSpaceId(ref);
        return delegateTo(ref, stopwordsBySpaceProvider(LanguageSpaceKey{language, spaceId}));
    }};

// Unlike the entries query, this request sets no offset or limit, so there is no paging on this
// side.
const FutureProviderFamily<QList<SynonymGroup>, LanguageSpaceKey> synonymGroupsBySpaceProvider{
    [](Ref &ref, const LanguageSpaceKey &key) -> QCoro::Task<QList<SynonymGroup>> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        pb::ListSynonymGroupsRequest request;
        request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
        request.set_language(queryUtf8(key.language));
        auto call = client->listSynonymGroups(std::move(request));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        QList<SynonymGroup> groups;
        for (const auto &group : reply.groups())
            groups.append(synonymGroupFromPb(group));
        co_return groups;
    }};

const FutureProviderFamily<QList<SynonymGroup>, QString> synonymGroupsProvider{
    [](Ref &ref, const QString &language) -> QCoro::Task<QList<SynonymGroup>> {
        const QString spaceId = watchActiveAnalysisSpaceId(ref);
        return delegateTo(ref, synonymGroupsBySpaceProvider(LanguageSpaceKey{language, spaceId}));
    }};

const FutureProviderFamily<QList<AnalysisTextAsset>, AnalysisAssetListKey> analysisTextAssetsBySpaceProvider{
    [](Ref &ref, const AnalysisAssetListKey &key) -> QCoro::Task<QList<AnalysisTextAsset>> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        pb::ListFacadeAnalysisAssetsRequest request;
        request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
        request.set_language(queryUtf8(key.language));
        // The field is repeated, but exactly one type is sent, so assets of different types are
        // loaded through different keys.
        request.add_types(key.assetType);
        auto call = client->listAnalysisAssets(std::move(request));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        QList<AnalysisTextAsset> assets;
        for (const auto &manifest : reply.assets())
            assets.append(analysisTextAssetFromPb(manifest));
        co_return assets;
    }};

const FutureProviderFamily<QList<AnalysisTextAsset>, AnalysisAssetListKey> analysisTextAssetsProvider{
    [](Ref &ref, const AnalysisAssetListKey &key) -> QCoro::Task<QList<AnalysisTextAsset>> {
        // The members are given in the order AnalysisAssetListKey declares them. The spaceId of
        // the incoming key is dropped in favour of the active space.
        AnalysisAssetListKey scoped{key.assetType, key.language, watchActiveAnalysisSpaceId(ref)};
        return delegateTo(ref, analysisTextAssetsBySpaceProvider(scoped));
    }};

// Gives just the content string and does not look at the payload message of the reply. There is no
// watching form, so the caller puts the space in the key.
const FutureProviderFamily<QString, AnalysisAssetContentKey> analysisTextAssetContentProvider{
    [](Ref &ref, const AnalysisAssetContentKey &key) -> QCoro::Task<QString> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        auto call = client->getAnalysisAssetContent(contentRequest(key));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        co_return QString::fromStdString(reply.content());
    }};

// Makes its own call to the service, even when the query above has already loaded the same key.
const FutureProviderFamily<pb::FacadeAnalysisAssetContentPayload, AnalysisAssetContentKey> analysisAssetPayloadProvider{
    [](Ref &ref, const AnalysisAssetContentKey &key) -> QCoro::Task<pb::FacadeAnalysisAssetContentPayload> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        auto call = client->getAnalysisAssetContent(contentRequest(key));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        pb::FacadeAnalysisAssetContentPayload payload;
        // A reply without a payload message has its content wrapped as text, so the caller reads
        // one type in both cases. Presence is tested first because payload() alone would return an
        // empty default message.
        if (reply.has_payload())
            payload = reply.payload();
        else
            payload.set_text(reply.content());
        co_return payload;
    }};

const FutureProviderFamily<AnalysisRuleFormOptions, LanguageSpaceKey> analysisRuleFormOptionsBySpaceProvider{
    [](Ref &ref, const LanguageSpaceKey &key) -> QCoro::Task<AnalysisRuleFormOptions> {
        AnalysisDictionaryClientPtr client = requireDictionaryClient(ref);
        pb::ListAnalysisRuleFormOptionsRequest request;
        request.set_space_id(queryUtf8(normalizeAnalysisSpaceId(key.spaceId)));
        // Here the language of the key is a decimal number, not a code such as "zh". toInt gives 0
        // for text that is no number, so a key built from a code would ask for language 0.
        request.set_language(static_cast<tessaramundelion::common::Language>(key.language.toInt()));
        // The five groups go out as the wire numbers 1 to 5.
        for (RuleFormOptionGroup group : kAllRuleFormOptionGroups)
            request.add_groups(toFacadeRuleFormOptionGroup(group));
        auto call = client->listAnalysisRuleFormOptions(std::move(request));
        auto reply = co_await call;
        checkDictionaryReply(reply);
        co_return analysisRuleFormOptionsFromPb(reply);
    }};

// Follows two inputs, the active space and the application language, and a change of either leads
// to another key. Language number 2 in the space "public" gives the key {"2", "public"}.
const FutureProvider<AnalysisRuleFormOptions> analysisRuleFormOptionsProvider{
    [](Ref &ref) -> QCoro::Task<AnalysisRuleFormOptions> {
        const QString spaceId = watchActiveAnalysisSpaceId(ref);
        const Language language = ref.watch(languageProvider);
        // The key holds the language's number: the request sends the application language value.
        return delegateTo(
            ref, analysisRuleFormOptionsBySpaceProvider(LanguageSpaceKey{QString::number(int(language)), spaceId}));
    },
    {.dependencies = {&languageProvider}}};

// The queries in this file do not watch this provider. A view has to pass its value on as the
// language of a key for a new selection to take effect.
const NotifierProvider<SelectedLanguageNotifier> selectedLanguageProvider;
