#pragma once

#include "tessaramundelion/facade/analysis/analysis_assets.pb.h"
#include "tessaramundelion/facade/lan_share/lan_share.pb.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QList>
#include <QtCore/QString>

#include <vector>

using AnalysisAssetTypeValue = tessaramundelion::facade::analysis::AnalysisAssetType;

// The label of an asset type; "文本分析资产" for a type the table lacks.
QString assetTypeLabel(int type);

// A read-only view of one asset manifest; every getter reads the message.
struct AnalysisAssetManifestView
{
    tessaramundelion::facade::analysis::AnalysisAssetManifest manifest;

    int type() const;
    // "zh" when the key has none.
    QString language() const;
    // The type's label when the manifest has no name.
    QString displayName() const;
    qint64 entryCount() const;
    qint64 sizeBytes() const;
    QString formattedSize() const;
    // The first 12 characters of the digest.
    QString shortSha() const;
    // space:language:type:asset, with the raw language.
    QString stableKey() const;

    bool operator==(const AnalysisAssetManifestView &other) const;
};

struct AnalysisAssetDiffView
{
    QList<AnalysisAssetManifestView> localOnly;
    QList<AnalysisAssetManifestView> remoteOnly;
    QList<AnalysisAssetManifestView> bothModified;

    bool isClean() const { return localOnly.isEmpty() && remoteOnly.isEmpty() && bothModified.isEmpty(); }
    bool operator==(const AnalysisAssetDiffView &) const = default;
};

struct AnalysisAssetApplyResult
{
    bool accepted = false;
};

enum class AnalysisAssetSyncScope { all, dictionaries, entities, relations };

// The types a scope sends; none for all, which the filter then fills.
std::vector<AnalysisAssetTypeValue> analysisAssetSyncScopeTypes(AnalysisAssetSyncScope scope);

enum class AnalysisSyncPolicy { mergeAppendOnly, rejectOlder, overwrite };

tessaramundelion::facade::lan_share::AnalysisSyncConflictPolicy analysisSyncPolicyWire(AnalysisSyncPolicy policy);

// The key of one comparison with a peer.
struct LanAnalysisAssetSyncDiffQuery
{
    QString peerId;
    QString spaceId;
    QString language;
    AnalysisAssetSyncScope scope = AnalysisAssetSyncScope::all;

    bool operator==(const LanAnalysisAssetSyncDiffQuery &) const = default;
    friend size_t qHash(const LanAnalysisAssetSyncDiffQuery &query, size_t seed = 0)
    {
        return qHashMulti(seed, query.peerId, query.spaceId, query.language, static_cast<int>(query.scope));
    }
};

struct LanAnalysisAssetSyncOperationState
{
    bool running = false;
    AnalysisSyncPolicy policy = AnalysisSyncPolicy::mergeAppendOnly;

    LanAnalysisAssetSyncOperationState copyWith(AnalysisSyncPolicy nextPolicy) const { return {running, nextPolicy}; }
    bool operator==(const LanAnalysisAssetSyncOperationState &) const = default;
};
