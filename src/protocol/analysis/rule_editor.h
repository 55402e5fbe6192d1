#pragma once

#include "tessaramundelion/facade/analysis/analysis_assets.pb.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

// The rule editor's phrase and trigger boxes: split at line breaks, "," and
// "，", each item trimmed, empty items dropped.
QStringList splitRuleItems(const QString &text);

struct EntityRuleInput
{
    QString label;
    QString phrases;
    QString normalized;
};

struct RelationRuleInput
{
    QString predicate;
    QString subjectType;
    QString objectType;
    QString triggers;
    QString windowTokens; // a whole number from 1, else 8 is used
};

struct DependencyRuleInput
{
    QString predicate;
    QString subjectType;
    QString objectType;
    QString verbPos;
    QString subjectDep;
    QString objectDep;
};

// One rule pattern per kind, with the schema version always set.
tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern entityRulePattern(
    const EntityRuleInput &input);
tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern relationRulePattern(
    const RelationRuleInput &input);
// Always three nodes ("verb", "subject", "object") and two edges from the verb.
tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern dependencyRulePattern(
    const DependencyRuleInput &input);

struct AssetAddress
{
    QString spaceId;
    tessaramundelion::facade::analysis::AnalysisAssetType type{};
    QString language;
    QString assetId;
};

// A text asset travels as UTF-8 lines in content, a rule asset as a binary
// payload; the other of the two stays unset.
tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest textAssetUpsertRequest(const AssetAddress &address,
                                                                                            const QString &displayName,
                                                                                            const QString &fileName,
                                                                                            const QString &content);
tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest ruleAssetUpsertRequest(
    const AssetAddress &address, const QString &displayName, const QString &fileName,
    const tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern &pattern);

// Asks for the five option groups, in their order.
tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsRequest ruleFormOptionsRequest(
    const QString &spaceId, tessaramundelion::common::Language language);

// The option sets the editor uses: those of an unknown or unspecified group are skipped.
std::vector<tessaramundelion::facade::analysis::AnalysisRuleFormOptionSet> usableOptionSets(
    const tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsResponse &response);
