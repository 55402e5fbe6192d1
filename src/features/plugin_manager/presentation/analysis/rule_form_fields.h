#pragma once

#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include "tessaramundelion/client/plugins/analysis/extraction_rule_pattern.pb.h"

#include <optional>

enum class AnalysisRuleAssetKind {
    entityPhrase,
    relationWindow,
    dependencyMatch,
};

// "entityPhrase", … : the name automation keys are made from.
QString analysisRuleAssetKindName(AnalysisRuleAssetKind kind);

// The texts of the rule form, one per field. The form's widgets write into
// it; the conversion to and from the stored pattern lives here, GUI-free.
struct RuleFormFields
{
    QString entityLabel;
    QString phrases;
    QString normalized;
    QString predicate;
    QString subjectType;
    QString objectType;
    QString triggers;
    QString windowTokens;
    QString subjectRole;
    QString objectRole;
    QString verbPos;

    bool operator==(const RuleFormFields &) const = default;

    // A value the pattern holds is taken unchanged, even empty or not offered;
    // defaults fill only the parts the pattern lacks.
    static RuleFormFields fromPattern(
        AnalysisRuleAssetKind kind,
        const tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern *pattern,
        const AnalysisRuleFormOptions &options);
    tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern toPattern(
        AnalysisRuleAssetKind kind) const;
};

// The preferred value when offered, else the first option, else the preferred value.
QString defaultRuleOptionValue(const AnalysisRuleFormOptions &options, RuleFormOptionGroup group,
                               const QString &preferred);
std::optional<QString> dependencyNodePos(
    const tessaramundelion::client::plugins::analysis::DependencyMatchPattern *pattern);
std::optional<QString> dependencyNodeDep(
    const tessaramundelion::client::plugins::analysis::DependencyMatchPattern *pattern, const QString &id);
