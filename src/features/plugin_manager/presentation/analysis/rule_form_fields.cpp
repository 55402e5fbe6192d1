/*
 * Converts between the stored extraction rule pattern and the flat texts of the rule form.
 * fromPattern() looks at the first entity, relation and dependency rule of the pattern and fills
 * the gaps from the offered options through defaultRuleOptionValue(). toPattern() goes the other
 * way: the kind picks which fields are passed to the matching pattern builder, and the other
 * fields are ignored.
 */
#include "features/plugin_manager/presentation/analysis/rule_form_fields.h"

#include "protocol/analysis/rule_editor.h"

namespace rulepb = tessaramundelion::client::plugins::analysis;

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

QString joinLines(const google::protobuf::RepeatedPtrField<std::string> &items)
{
    QStringList lines;
    for (const std::string &item : items)
        lines.append(text(item));
    return lines.join(u'\n');
}

} // namespace

// The switch has no default, so a compiler can warn when a kind is added without a name; a value
// outside the enum gives a null string.
QString analysisRuleAssetKindName(AnalysisRuleAssetKind kind)
{
    switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
        return QStringLiteral("entityPhrase");
    case AnalysisRuleAssetKind::relationWindow:
        return QStringLiteral("relationWindow");
    case AnalysisRuleAssetKind::dependencyMatch:
        return QStringLiteral("dependencyMatch");
    }
    return {};
}

// With the options ORG and PERSON, a preferred "PRODUCT" gives "ORG" and a preferred "PERSON"
// gives "PERSON"; with no options at all "PRODUCT" comes back although it is not offered.
QString defaultRuleOptionValue(const AnalysisRuleFormOptions &options, RuleFormOptionGroup group,
                               const QString &preferred)
{
    const QList<RuleFormOption> list = options.optionsFor(group);
    for (const RuleFormOption &option : list) {
        if (option.value == preferred)
            return preferred;
    }
    return list.isEmpty() ? preferred : list.first().value;
}

// The part of speech is taken from the first node whose id is "verb" and whose pos is set. An
// empty pos counts as absent, so the caller's default applies.
std::optional<QString> dependencyNodePos(const rulepb::DependencyMatchPattern *pattern)
{
    if (!pattern)
        return std::nullopt;
    for (const auto &node : pattern->nodes()) {
        if (node.id() == "verb" && !node.pos().empty())
            return text(node.pos());
    }
    return std::nullopt;
}

// Same search as dependencyNodePos(), but by a given id and for the dependency role; a node with
// an empty dep is passed over and a later one with the same id can still match.
std::optional<QString> dependencyNodeDep(const rulepb::DependencyMatchPattern *pattern, const QString &id)
{
    if (!pattern)
        return std::nullopt;
    const std::string wanted = id.toStdString();
    for (const auto &node : pattern->nodes()) {
        if (node.id() == wanted && !node.dep().empty())
            return text(node.dep());
    }
    return std::nullopt;
}

RuleFormFields RuleFormFields::fromPattern(AnalysisRuleAssetKind kind,
                                           const rulepb::AnalysisExtractionRulePattern *pattern,
                                           const AnalysisRuleFormOptions &options)
{
    // Each pointer refers to the first rule of its sort, or is null when there is no pattern or no
    // such rule. They point into the caller's pattern, and the texts are copied out of it before
    // returning.
    const rulepb::EntityPhrasePattern *e = pattern && pattern->entity_phrases_size() > 0 ? &pattern->entity_phrases(0)
                                                                                         : nullptr;
    const rulepb::RelationWindowPattern *r =
        pattern && pattern->relation_windows_size() > 0 ? &pattern->relation_windows(0) : nullptr;
    const rulepb::DependencyMatchPattern *d =
        pattern && pattern->dependency_matches_size() > 0 ? &pattern->dependency_matches(0) : nullptr;
    // The kind shapes just the defaults. Which stored values are read depends on the rules the
    // pattern holds, not on the kind.
    const QString preferredPredicate = kind == AnalysisRuleAssetKind::relationWindow ? QStringLiteral("works_for")
                                                                                     : QStringLiteral("created");
    const bool dependency = kind == AnalysisRuleAssetKind::dependencyMatch;
    using G = RuleFormOptionGroup;

    RuleFormFields fields;
    fields.entityLabel = e ? text(e->label())
                           : defaultRuleOptionValue(options, G::entityType, QStringLiteral("PRODUCT"));
    fields.phrases = e ? joinLines(e->phrases()) : QString();
    fields.normalized = e ? text(e->normalized()) : QString();
    // A relation rule goes before a dependency rule, and the option default comes last; the
    // subject and object types follow the same order. A stored empty predicate stays empty here.
    fields.predicate = r   ? text(r->predicate())
                       : d ? text(d->predicate())
                           : defaultRuleOptionValue(options, G::relationPredicate, preferredPredicate);
    fields.subjectType = r   ? text(r->subject_type())
                         : d ? text(d->subject_type())
                             : defaultRuleOptionValue(options, G::entityType,
                                                      dependency ? QStringLiteral("ORG") : QStringLiteral("PERSON"));
    fields.objectType = r   ? text(r->object_type())
                        : d ? text(d->object_type())
                            : defaultRuleOptionValue(options, G::entityType,
                                                     dependency ? QStringLiteral("PRODUCT") : QStringLiteral("ORG"));
    fields.triggers = r ? joinLines(r->triggers()) : QString();
    fields.windowTokens = r ? QString::number(r->window_tokens())
                            : defaultRuleOptionValue(options, G::windowTokens, QStringLiteral("8"));
    // Unlike the fields above, an empty stored role or part of speech falls back to the default,
    // because the node lookups report it as absent.
    fields.subjectRole = dependencyNodeDep(d, QStringLiteral("subject"))
                             .value_or(defaultRuleOptionValue(options, G::dependencyRole, QStringLiteral("nsubj")));
    fields.objectRole = dependencyNodeDep(d, QStringLiteral("object"))
                            .value_or(defaultRuleOptionValue(options, G::dependencyRole, QStringLiteral("obj")));
    fields.verbPos =
        dependencyNodePos(d).value_or(defaultRuleOptionValue(options, G::tokenPos, QStringLiteral("VERB")));
    return fields;
}

rulepb::AnalysisExtractionRulePattern RuleFormFields::toPattern(AnalysisRuleAssetKind kind) const
{
    switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
        return entityRulePattern(EntityRuleInput{entityLabel, phrases, normalized});
    case AnalysisRuleAssetKind::relationWindow:
        return relationRulePattern(RelationRuleInput{predicate, subjectType, objectType, triggers, windowTokens});
    // The dependency kind leaves the switch for the return below, which also gives the function a
    // result for a value outside the enum.
    case AnalysisRuleAssetKind::dependencyMatch:
        break;
    }
    return dependencyRulePattern(
        DependencyRuleInput{predicate, subjectType, objectType, verbPos, subjectRole, objectRole});
}
