/*
 * Reads asset manifests for display and comparison, and turns the scope and policy picked for a
 * sync into protobuf values. The getters go back to the message on each call and store nothing, so
 * they cannot drift from it. Some build on others: displayName falls back through type to the
 * label table, and formattedSize formats what sizeBytes reads. Both mappings end in a fallback, so
 * a value outside their enum still gives a usable result.
 */
#include "features/text_analysis/domain/models/analysis_asset_sync_models.h"

#include "core/utils/format_utils.h"

#include <google/protobuf/util/message_differencer.h>

namespace analysispb = tessaramundelion::facade::analysis;
namespace lanpb = tessaramundelion::facade::lan_share;

// Takes the raw number, not the enum, so a number without a case gets the general label and is
// still shown.
QString assetTypeLabel(int type)
{
    switch (type) {
    case analysispb::ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM:
        return QStringLiteral("自定义词典");
    case analysispb::ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS:
        return QStringLiteral("停用词");
    case analysispb::ANALYSIS_ASSET_TYPE_DICTIONARY_SYNONYMS:
        return QStringLiteral("同义词");
    case analysispb::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY:
        return QStringLiteral("实体词典");
    case analysispb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES:
        return QStringLiteral("实体别名");
    case analysispb::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES:
        return QStringLiteral("实体规则");
    case analysispb::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES:
        return QStringLiteral("关系谓词");
    case analysispb::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES:
        return QStringLiteral("关系规则");
    case analysispb::ANALYSIS_ASSET_TYPE_KG_SCHEMA:
        return QStringLiteral("图谱 Schema");
    case analysispb::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES:
        return QStringLiteral("依存规则");
    case analysispb::ANALYSIS_ASSET_TYPE_MODEL_PROFILE:
        return QStringLiteral("模型配置");
    default:
        return QStringLiteral("文本分析资产");
    }
}

int AnalysisAssetManifestView::type() const
{
    // The raw number: a type this build does not know still names itself.
    return static_cast<int>(manifest.key().type());
}

// The default is for readers of the view only. Keys with language "" and "zh" both read as "zh"
// here, yet their stableKey values differ.
QString AnalysisAssetManifestView::language() const
{
    const QString language = QString::fromStdString(manifest.key().language());
    return language.isEmpty() ? QStringLiteral("zh") : language;
}

QString AnalysisAssetManifestView::displayName() const
{
    const QString name = QString::fromStdString(manifest.display_name());
    return name.isEmpty() ? assetTypeLabel(type()) : name;
}

qint64 AnalysisAssetManifestView::entryCount() const
{
    return manifest.entry_count();
}

qint64 AnalysisAssetManifestView::sizeBytes() const
{
    return manifest.size_bytes();
}

QString AnalysisAssetManifestView::formattedSize() const
{
    return formatBytes(sizeBytes(), byte_sizes::tenthsToMega);
}

// A digest of 12 characters or fewer comes back whole, an empty one as empty; from 13 on it is
// cut, so 64 characters become 12.
QString AnalysisAssetManifestView::shortSha() const
{
    const QString sha = QString::fromStdString(manifest.sha256());
    return sha.size() < 13 ? sha : sha.left(12);
}

// Uses the type's number, so a reworded label leaves the key unchanged. Space "s1", no language,
// type 3 and asset "a" give "s1::3:a"; the empty part keeps its place between the colons.
QString AnalysisAssetManifestView::stableKey() const
{
    const auto &key = manifest.key();
    return QString::fromStdString(key.space_id()) + QLatin1Char(':') + QString::fromStdString(key.language())
           + QLatin1Char(':') + QString::number(static_cast<int>(key.type())) + QLatin1Char(':')
           + QString::fromStdString(key.asset_id());
}

// Protobuf messages have no operator== of their own, so the differencer compares them field by
// field. Two manifests with the same key but another digest are therefore unequal, and the
// defaulted comparison of AnalysisAssetDiffView relies on this for its lists.
bool AnalysisAssetManifestView::operator==(const AnalysisAssetManifestView &other) const
{
    return google::protobuf::util::MessageDifferencer::Equals(manifest, other.manifest);
}

// The three named groups do not overlap. ANALYSIS_ASSET_TYPE_MODEL_PROFILE has a label but belongs
// to none of them, so only the scope for all can cover it.
std::vector<AnalysisAssetTypeValue> analysisAssetSyncScopeTypes(AnalysisAssetSyncScope scope)
{
    switch (scope) {
    case AnalysisAssetSyncScope::all:
        return {};
    case AnalysisAssetSyncScope::dictionaries:
        return {analysispb::ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM, analysispb::ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS,
                analysispb::ANALYSIS_ASSET_TYPE_DICTIONARY_SYNONYMS};
    case AnalysisAssetSyncScope::entities:
        return {analysispb::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY, analysispb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES,
                analysispb::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES};
    case AnalysisAssetSyncScope::relations:
        return {analysispb::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES,
                analysispb::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES,
                analysispb::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES, analysispb::ANALYSIS_ASSET_TYPE_KG_SCHEMA};
    }
    // Reached only by a value outside the enum, which then counts as all.
    return {};
}

// The pull's counterpart of conflictChoice in the sync service. Both must give a policy the same
// meaning, or a pull and a bulk sync would settle the same conflict differently; here too the
// fallback is the append-only merge.
lanpb::AnalysisSyncConflictPolicy analysisSyncPolicyWire(AnalysisSyncPolicy policy)
{
    switch (policy) {
    case AnalysisSyncPolicy::rejectOlder:
        return lanpb::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER;
    case AnalysisSyncPolicy::overwrite:
        return lanpb::ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE;
    case AnalysisSyncPolicy::mergeAppendOnly:
        break;
    }
    return lanpb::ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY;
}
