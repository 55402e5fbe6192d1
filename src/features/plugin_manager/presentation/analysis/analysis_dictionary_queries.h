/*
 * Declares the queries that views watch, the keys that tell one result from another, and the
 * language selection of the dictionary tab. Much of the data comes as a pair: a BySpace query
 * whose key names the space, and a form that takes the active space and delegates to it. Each key
 * type compares and hashes the same members, since a hashed lookup needs equal keys to have equal
 * hashes.
 */
#pragma once

#include "core/state/providers.h"
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include <QtCore/QHashFunctions>

// The language code of the dictionary tab; every view passes it to its requests.
class SelectedLanguageNotifier final : public Notifier<QString>
{
public:
    // The selection starts at "zh". Neither this value nor one given to set is checked against the
    // languages the service offers.
    QString build() override { return QStringLiteral("zh"); }
    void set(QString language) { setState(std::move(language)); }
};
extern const NotifierProvider<SelectedLanguageNotifier> selectedLanguageProvider;

// language is a code for the dictionary, stopword and synonym queries, but a decimal number for
// the rule form options.
struct LanguageSpaceKey
{
    QString language;
    QString spaceId;

    bool operator==(const LanguageSpaceKey &) const = default;
    // operator== takes in a new member by itself, while this list has to be extended by hand;
    // until then, keys that differ only in that member share a hash.
    friend size_t qHash(const LanguageSpaceKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.language, key.spaceId);
    }
};

// Names one page of one search: another keyword, limit or offset is another key. The defaults
// stand for the first 50 entries.
struct DictionaryEntriesKey
{
    QString dictionaryId;
    QString keyword;
    int limit = 50;
    int offset = 0;
    // The watching query overwrites this, so two keys that differ only here would be distinct
    // there and still lead to the same space-keyed query.
    QString spaceId; // empty in the watching form

    bool operator==(const DictionaryEntriesKey &) const = default;
    friend size_t qHash(const DictionaryEntriesKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.dictionaryId, key.keyword, key.limit, key.offset, key.spaceId);
    }
};

struct AnalysisAssetListKey
{
    AnalysisAssetType assetType{};
    QString language;
    QString spaceId; // empty in the watching form

    bool operator==(const AnalysisAssetListKey &) const = default;
    friend size_t qHash(const AnalysisAssetListKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, static_cast<int>(key.assetType), key.language, key.spaceId);
    }
};

// No watching query takes this key, so the caller fills in the space; an empty one is sent as
// "public".
struct AnalysisAssetContentKey
{
    QString assetId;
    AnalysisAssetType assetType{};
    QString language;
    QString spaceId;

    bool operator==(const AnalysisAssetContentKey &) const = default;
    friend size_t qHash(const AnalysisAssetContentKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, key.assetId, static_cast<int>(key.assetType), key.language, key.spaceId);
    }
};

// Each watching query follows the active space and delegates to its
// space-keyed query, which sends the request.
// The languages the service analyses, in the order received.
extern const FutureProvider<QList<SupportedLanguage>> dictionaryLanguagesProvider;
extern const FutureProviderFamily<QList<DictionaryInfo>, QString> dictionariesProvider;
extern const FutureProviderFamily<QList<DictionaryInfo>, LanguageSpaceKey> dictionariesBySpaceProvider;
extern const FutureProviderFamily<DictionaryEntriesResult, DictionaryEntriesKey> dictionaryEntriesProvider;
extern const FutureProviderFamily<DictionaryEntriesResult, DictionaryEntriesKey> dictionaryEntriesBySpaceProvider;
extern const FutureProviderFamily<QStringList, QString> stopwordsProvider;
extern const FutureProviderFamily<QStringList, LanguageSpaceKey> stopwordsBySpaceProvider;
extern const FutureProviderFamily<QList<SynonymGroup>, QString> synonymGroupsProvider;
extern const FutureProviderFamily<QList<SynonymGroup>, LanguageSpaceKey> synonymGroupsBySpaceProvider;
extern const FutureProviderFamily<QList<AnalysisTextAsset>, AnalysisAssetListKey> analysisTextAssetsProvider;
extern const FutureProviderFamily<QList<AnalysisTextAsset>, AnalysisAssetListKey> analysisTextAssetsBySpaceProvider;
extern const FutureProviderFamily<QString, AnalysisAssetContentKey> analysisTextAssetContentProvider;
extern const FutureProviderFamily<tessaramundelion::facade::analysis::FacadeAnalysisAssetContentPayload,
                                  AnalysisAssetContentKey>
    analysisAssetPayloadProvider;
// Follows the application language as well as the active space, not the value of
// selectedLanguageProvider.
extern const FutureProvider<AnalysisRuleFormOptions> analysisRuleFormOptionsProvider;
extern const FutureProviderFamily<AnalysisRuleFormOptions, LanguageSpaceKey> analysisRuleFormOptionsBySpaceProvider;
