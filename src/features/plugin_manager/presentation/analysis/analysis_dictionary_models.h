/*
 * Holds the plain value records that the mappers fill and the views show, free of protobuf types
 * except for the asset type enum. Each record compares member by member, so replies with the same
 * content give equal records. Optional members mark what a reply may leave out.
 */
#pragma once

#include "tessaramundelion/facade/analysis/analysis_assets.pb.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

using AnalysisAssetType = tessaramundelion::facade::analysis::AnalysisAssetType;

struct SynonymGroup
{
    QString id;
    QString mainWord;
    QStringList synonyms;

    bool operator==(const SynonymGroup &) const = default;
};

// One analysis language the service offers; the native name is not shown.
struct SupportedLanguage
{
    QString code;
    QString displayName;
    QString nativeName;

    bool operator==(const SupportedLanguage &) const = default;
};

struct DictionaryEntry
{
    QString word;
    std::optional<QString> pos;
    double weight = 0;

    bool operator==(const DictionaryEntry &) const = default;
};

struct DictionaryInfo
{
    QString id;
    QString name;
    int entryCount = 0;
    std::optional<QString> description;
    bool enabled = false;
    qint64 sizeBytes = 0;

    // The size in bytes as a decimal integer and " B".
    QString formattedSize() const { return QString::number(sizeBytes) + QStringLiteral(" B"); }
    bool operator==(const DictionaryInfo &) const = default;
};

// One page of a query. total is the count the service reports, not the length of entries, and
// hasMore is copied from the reply rather than worked out from the two.
struct DictionaryEntriesResult
{
    QList<DictionaryEntry> entries;
    int total = 0;
    bool hasMore = false;

    bool operator==(const DictionaryEntriesResult &) const = default;
};

struct AnalysisTextAsset
{
    AnalysisAssetType assetType = tessaramundelion::facade::analysis::ANALYSIS_ASSET_TYPE_UNSPECIFIED;
    QString language;
    QString assetId;
    QString displayName;
    qint64 entryCount = 0;
    QString sha256;
    QString fileName;
    std::optional<QDateTime> updatedAt;

    bool operator==(const AnalysisTextAsset &) const = default;
};

// The order matters: toFacadeRuleFormOptionGroup adds 1 to the position to get the wire number, so
// a new group has to stay in step with the wire enum.
enum class RuleFormOptionGroup {
    entityType,
    relationPredicate,
    dependencyRole,
    tokenPos,
    windowTokens,
};

// Must be extended by hand together with the enum, since the rule form options query asks for
// exactly these groups.
inline constexpr RuleFormOptionGroup kAllRuleFormOptionGroups[] = {
    RuleFormOptionGroup::entityType, RuleFormOptionGroup::relationPredicate, RuleFormOptionGroup::dependencyRole,
    RuleFormOptionGroup::tokenPos, RuleFormOptionGroup::windowTokens};

struct RuleFormOption
{
    QString value;
    QString label;

    bool operator==(const RuleFormOption &) const = default;
};

struct AnalysisRuleFormOptions
{
    QMap<RuleFormOptionGroup, QList<RuleFormOption>> groups;

    // A group with no entry gives an empty list, and value() does not add it to the map.
    QList<RuleFormOption> optionsFor(RuleFormOptionGroup group) const { return groups.value(group); }
    bool operator==(const AnalysisRuleFormOptions &) const = default;
};

// The label a manifest without a display name is shown under.
QString analysisTextAssetTypeLabel(AnalysisAssetType type);
