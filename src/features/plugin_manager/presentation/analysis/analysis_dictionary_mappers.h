#pragma once

#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"

#include "tessaramundelion/facade/analysis/analysis_dictionary.pb.h"

// Reply messages to the records the views show. Absent fields read as
// empty, 0 or no time; nothing here fails.
SupportedLanguage supportedLanguageFromPb(const tessaramundelion::facade::analysis::SupportedLanguage &language);
SynonymGroup synonymGroupFromPb(const tessaramundelion::facade::analysis::SynonymGroup &group);
DictionaryEntry dictionaryEntryFromPb(const tessaramundelion::facade::analysis::DictionaryEntry &entry);
DictionaryInfo dictionaryInfoFromPb(const tessaramundelion::facade::analysis::DictionaryInfo &info);
AnalysisTextAsset analysisTextAssetFromPb(const tessaramundelion::facade::analysis::AnalysisAssetManifest &manifest);

std::optional<RuleFormOptionGroup> fromFacadeRuleFormOptionGroup(
    tessaramundelion::facade::analysis::AnalysisRuleFormOptionGroup group);
tessaramundelion::facade::analysis::AnalysisRuleFormOptionGroup toFacadeRuleFormOptionGroup(RuleFormOptionGroup group);
// A later set of one group replaces an earlier one; sets of no known group are skipped.
AnalysisRuleFormOptions analysisRuleFormOptionsFromPb(
    const tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsResponse &response);
