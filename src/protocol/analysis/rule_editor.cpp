/*
 * Turns the texts typed into the rule editor into extraction rule patterns, and wraps patterns or
 * plain text in asset upsert requests. Each pattern builder starts from emptyPattern, which stamps
 * the schema version, and adds one rule of its own kind. ruleAssetUpsertRequest copies such a
 * pattern into a request, while textAssetUpsertRequest takes its content directly; both share
 * upsertHeader. The last two functions ask for the form's option sets and filter the answer.
 */
#include "protocol/analysis/rule_editor.h"

#include "protocol/wire/enum_read.h"

#include <QtCore/QRegularExpression>

using tessaramundelion::client::plugins::analysis::AnalysisExtractionRulePattern;
using tessaramundelion::client::plugins::analysis::DependencyMatchPattern;

namespace {

const char kSchemaVersion[] = "analysis-extraction-rule-pattern-v1";

// Trims before converting, so text made only of blanks becomes "".
std::string trimmed(const QString &text)
{
    return text.trimmed().toStdString();
}

AnalysisExtractionRulePattern emptyPattern()
{
    AnalysisExtractionRulePattern pattern;
    pattern.set_schema_version(kSchemaVersion);
    return pattern;
}

// A blank pos or dep is left unset instead of being stored as "", which is why callers can pass {}
// for the one that does not apply.
void addNode(DependencyMatchPattern &pattern, const char *id, const QString &pos, const QString &dep)
{
    auto *node = pattern.add_nodes();
    node->set_id(id);
    if (!pos.trimmed().isEmpty())
        node->set_pos(trimmed(pos));
    if (!dep.trimmed().isEmpty())
        node->set_dep(trimmed(dep));
}

// The parent is fixed, so the same pattern must also hold a node with the id "verb";
// dependencyRulePattern adds it.
void addEdge(DependencyMatchPattern &pattern, const char *child)
{
    auto *edge = pattern.add_edges();
    edge->set_parent("verb");
    edge->set_child(child);
    edge->set_relation(">");
}

tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest upsertHeader(const AssetAddress &address,
                                                                                  const QString &displayName,
                                                                                  const QString &fileName)
{
    tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest request;
    request.set_space_id(address.spaceId.toStdString());
    request.set_type(address.type);
    request.set_language(address.language.toStdString());
    request.set_asset_id(address.assetId.toStdString());
    request.set_display_name(displayName.toStdString());
    request.set_file_name(fileName.toStdString());
    // Both kinds of upsert go out enabled; neither offers a parameter for sending a disabled
    // asset.
    request.set_enabled(true);
    return request;
}

} // namespace

QStringList splitRuleItems(const QString &text)
{
    // Static, so the expression is built once and reused. A Windows line end counts as two
    // separators with an empty item between them, which the loop drops: "a\r\nb，c" gives a, b and
    // c.
    static const QRegularExpression separators(QStringLiteral("[\\r\\n,，]"));
    QStringList items;
    for (const QString &item : text.split(separators)) {
        const QString value = item.trimmed();
        if (!value.isEmpty())
            items.append(value);
    }
    return items;
}

// All phrases share one entity_phrases item with its label and normalized form. An empty phrase
// box is not rejected; it gives an item without phrases.
AnalysisExtractionRulePattern entityRulePattern(const EntityRuleInput &input)
{
    auto pattern = emptyPattern();
    auto *entity = pattern.add_entity_phrases();
    entity->set_label(trimmed(input.label));
    for (const QString &phrase : splitRuleItems(input.phrases))
        entity->add_phrases(phrase.toStdString());
    entity->set_normalized(trimmed(input.normalized));
    return pattern;
}

AnalysisExtractionRulePattern relationRulePattern(const RelationRuleInput &input)
{
    auto pattern = emptyPattern();
    auto *relation = pattern.add_relation_windows();
    relation->set_predicate(trimmed(input.predicate));
    relation->set_subject_type(trimmed(input.subjectType));
    relation->set_object_type(trimmed(input.objectType));
    for (const QString &trigger : splitRuleItems(input.triggers))
        relation->add_triggers(trigger.toStdString());
    bool ok = false;
    const int window = input.windowTokens.trimmed().toInt(&ok);
    // "12" and " 5 " give 12 and 5; "0", "-3", "2.5", an empty box and a number too large for int
    // all give 8.
    relation->set_window_tokens(ok && window >= 1 ? window : 8);
    return pattern;
}

AnalysisExtractionRulePattern dependencyRulePattern(const DependencyRuleInput &input)
{
    auto pattern = emptyPattern();
    auto *dependency = pattern.add_dependency_matches();
    dependency->set_predicate(trimmed(input.predicate));
    dependency->set_subject_type(trimmed(input.subjectType));
    dependency->set_object_type(trimmed(input.objectType));
    // These ids, the edge ends and the three node names below must stay in step; renaming one
    // alone would leave an edge or a role pointing at a node that does not exist.
    addNode(*dependency, "verb", input.verbPos, {});
    addNode(*dependency, "subject", {}, input.subjectDep);
    addNode(*dependency, "object", {}, input.objectDep);
    addEdge(*dependency, "subject");
    addEdge(*dependency, "object");
    dependency->set_subject_node("subject");
    dependency->set_predicate_node("verb");
    dependency->set_object_node("object");
    return pattern;
}

tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest textAssetUpsertRequest(const AssetAddress &address,
                                                                                            const QString &displayName,
                                                                                            const QString &fileName,
                                                                                            const QString &content)
{
    auto request = upsertHeader(address, displayName, fileName);
    // The format names the field that holds the data: text lines go with content, proto binary
    // with payload. Change the two together.
    request.set_format(tessaramundelion::facade::analysis::ANALYSIS_ASSET_FORMAT_TEXT_LINES_UTF8);
    request.set_content(content.toStdString());
    return request;
}

tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest ruleAssetUpsertRequest(
    const AssetAddress &address, const QString &displayName, const QString &fileName,
    const AnalysisExtractionRulePattern &pattern)
{
    auto request = upsertHeader(address, displayName, fileName);
    request.set_format(tessaramundelion::facade::analysis::ANALYSIS_ASSET_FORMAT_PROTO_BINARY);
    // The mutable calls create the nested messages on first use, and CopyFrom leaves the caller's
    // pattern untouched.
    request.mutable_payload()->mutable_extraction_rule_pattern()->CopyFrom(pattern);
    return request;
}

tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsRequest ruleFormOptionsRequest(
    const QString &spaceId, tessaramundelion::common::Language language)
{
    tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsRequest request;
    request.set_space_id(spaceId.toStdString());
    request.set_language(language);
    // The groups are cast from plain numbers, so the loop depends on the enum's numbering; a group
    // numbered 6 would not be requested until the bound is raised.
    for (int group = 1; group <= 5; ++group)
        request.add_groups(static_cast<tessaramundelion::facade::analysis::AnalysisRuleFormOptionGroup>(group));
    return request;
}

std::vector<tessaramundelion::facade::analysis::AnalysisRuleFormOptionSet> usableOptionSets(
    const tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsResponse &response)
{
    std::vector<tessaramundelion::facade::analysis::AnalysisRuleFormOptionSet> sets;
    for (const auto &set : response.option_sets()) {
        // This one comparison covers unknown groups too, because it relies on readEnum to turn
        // them into UNSPECIFIED; comparing set.group() directly would let them through.
        if (readEnum(set.group()) != tessaramundelion::facade::analysis::ANALYSIS_RULE_FORM_OPTION_GROUP_UNSPECIFIED)
            sets.push_back(set);
    }
    return sets;
}
