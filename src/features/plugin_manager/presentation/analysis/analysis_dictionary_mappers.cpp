/*
 * Converts reply messages of the dictionary service into Qt value records, and rule form groups in
 * both directions. The functions keep no state, so they can be called in any order. Strings pass
 * through one UTF-8 helper, and enum fields of a message go through readEnum before they are
 * stored or mapped. Where a record has an optional string, an empty wire string becomes no value;
 * an empty asset display name is replaced by a label for its type.
 */
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_mappers.h"

#include "protocol/analysis/rule_editor.h"
#include "protocol/wire/enum_read.h"

namespace pb = tessaramundelion::facade::analysis;

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

// A type without a label of its own, the unspecified one included, falls back to the generated
// enum name, which protobuf gives as an empty string for a number it does not know.
QString analysisTextAssetTypeLabel(AnalysisAssetType type)
{
    switch (type) {
    case pb::ANALYSIS_ASSET_TYPE_ENTITY_DICTIONARY:
        return QStringLiteral("实体词典");
    case pb::ANALYSIS_ASSET_TYPE_ENTITY_ALIASES:
        return QStringLiteral("实体别名");
    case pb::ANALYSIS_ASSET_TYPE_ENTITY_EXTRACTION_RULES:
        return QStringLiteral("实体抽取规则");
    case pb::ANALYSIS_ASSET_TYPE_RELATION_PREDICATES:
        return QStringLiteral("关系谓词");
    case pb::ANALYSIS_ASSET_TYPE_RELATION_EXTRACTION_RULES:
        return QStringLiteral("关系抽取规则");
    case pb::ANALYSIS_ASSET_TYPE_KG_SCHEMA:
        return QStringLiteral("KG Schema");
    case pb::ANALYSIS_ASSET_TYPE_DEPENDENCY_EXTRACTION_RULES:
        return QStringLiteral("依存规则");
    case pb::ANALYSIS_ASSET_TYPE_MODEL_PROFILE:
        return QStringLiteral("模型配置");
    default:
        return text(pb::AnalysisAssetType_Name(type));
    }
}

SupportedLanguage supportedLanguageFromPb(const pb::SupportedLanguage &language)
{
    return SupportedLanguage{text(language.code()), text(language.display_name()), text(language.native_name())};
}

SynonymGroup synonymGroupFromPb(const pb::SynonymGroup &group)
{
    SynonymGroup result{text(group.group_id()), text(group.main_word()), {}};
    for (const std::string &synonym : group.synonyms())
        result.synonyms.append(text(synonym));
    return result;
}

// An empty pos is stored as nullopt, so a missing pos has one form and such records compare equal.
DictionaryEntry dictionaryEntryFromPb(const pb::DictionaryEntry &entry)
{
    DictionaryEntry result{text(entry.word()), std::nullopt, entry.weight()};
    if (!entry.pos().empty())
        result.pos = text(entry.pos());
    return result;
}

// The last member, sizeBytes, is set to 0 because no size is read from the message; formattedSize
// then gives "0 B".
DictionaryInfo dictionaryInfoFromPb(const pb::DictionaryInfo &info)
{
    DictionaryInfo result{
        text(info.dictionary_id()), text(info.name()), info.entry_count(), std::nullopt, info.enabled(), 0};
    if (!info.description().empty())
        result.description = text(info.description());
    return result;
}

AnalysisTextAsset analysisTextAssetFromPb(const pb::AnalysisAssetManifest &manifest)
{
    AnalysisTextAsset asset;
    asset.assetType = readEnum(manifest.key().type());
    asset.language = text(manifest.key().language());
    asset.assetId = text(manifest.key().asset_id());
    // Needs assetType, which is set above: a KG_SCHEMA manifest with no display name is shown as
    // "KG Schema".
    asset.displayName = manifest.display_name().empty() ? analysisTextAssetTypeLabel(asset.assetType)
                                                        : text(manifest.display_name());
    asset.entryCount = manifest.entry_count();
    asset.sha256 = text(manifest.sha256());
    asset.fileName = text(manifest.file_name());
    // The wire time is taken as seconds and Qt wants milliseconds, so 5 becomes 5000. Zero or a
    // negative value leaves updatedAt empty instead of giving a date in 1970 or earlier.
    if (manifest.updated_at() > 0)
        asset.updatedAt = QDateTime::fromMSecsSinceEpoch(manifest.updated_at() * 1000);
    return asset;
}

std::optional<RuleFormOptionGroup> fromFacadeRuleFormOptionGroup(pb::AnalysisRuleFormOptionGroup group)
{
    switch (group) {
    case pb::ANALYSIS_RULE_FORM_OPTION_GROUP_ENTITY_TYPE:
        return RuleFormOptionGroup::entityType;
    case pb::ANALYSIS_RULE_FORM_OPTION_GROUP_RELATION_PREDICATE:
        return RuleFormOptionGroup::relationPredicate;
    case pb::ANALYSIS_RULE_FORM_OPTION_GROUP_DEPENDENCY_ROLE:
        return RuleFormOptionGroup::dependencyRole;
    case pb::ANALYSIS_RULE_FORM_OPTION_GROUP_TOKEN_POS:
        return RuleFormOptionGroup::tokenPos;
    case pb::ANALYSIS_RULE_FORM_OPTION_GROUP_WINDOW_TOKENS:
        return RuleFormOptionGroup::windowTokens;
    default:
        return std::nullopt;
    }
}

// Relies on the wire groups being numbered from 1 in the order of RuleFormOptionGroup: tokenPos is
// 3 and is sent as 4. The reverse mapping above goes by name, so reordering the enum would break
// only this direction.
pb::AnalysisRuleFormOptionGroup toFacadeRuleFormOptionGroup(RuleFormOptionGroup group)
{
    return static_cast<pb::AnalysisRuleFormOptionGroup>(static_cast<int>(group) + 1);
}

AnalysisRuleFormOptions analysisRuleFormOptionsFromPb(const pb::ListAnalysisRuleFormOptionsResponse &response)
{
    AnalysisRuleFormOptions options;
    for (const auto &set : usableOptionSets(response)) {
        const std::optional<RuleFormOptionGroup> group = fromFacadeRuleFormOptionGroup(readEnum(set.group()));
        if (!group)
            continue;
        QList<RuleFormOption> list;
        for (const auto &option : set.options())
            list.append(RuleFormOption{text(option.value()), text(option.label())});
        // A set with no options still stores an empty list. optionsFor reads that like an absent
        // group, but operator== tells the two apart.
        options.groups.insert(*group, list);
    }
    return options;
}
