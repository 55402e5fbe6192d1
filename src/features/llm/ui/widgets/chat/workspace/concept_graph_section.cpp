/*
 * Draws a project's concept graph as one expandable entry, with wrapped node chips above a column
 * of relation tiles. The section's constructor builds the whole tree from the graph it is given
 * and keeps no copy of that graph, so changed data needs a new section. Both lists are cut to
 * fixed limits, and the relations find their titles through a label map built once for all of
 * them.
 */
#include "features/llm/ui/widgets/chat/workspace/concept_graph_section.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace run_workspace {

QString conceptNodeIconName(ConceptNodeIcon icon)
{
    switch (icon) {
    case ConceptNodeIcon::document:
        return QStringLiteral("description");
    case ConceptNodeIcon::checklist:
        return QStringLiteral("checklist");
    case ConceptNodeIcon::gavel:
        return QStringLiteral("gavel");
    case ConceptNodeIcon::tag:
        return QStringLiteral("sell");
    default:
        return QStringLiteral("circle");
    }
}

// The full label stays available through label() and the accessible name, while the visible text
// may be shortened. The style sheet selector spells out the object name, so the two must stay
// equal or the border and background are lost.
ConceptNodeChip::ConceptNodeChip(const ProjectConcept &node, QWidget *parent)
    : QFrame(parent)
    , m_icon(conceptNodeIconName(conceptNodeIcon(node.kind)))
    , m_label(node.label)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    setObjectName(MCPDebugKeys::llmConceptNodeChip());
    setStyleSheet(QStringLiteral("QFrame#llm_concept_node_chip { border: 1px solid %1; border-radius: 12px; "
                                 "background: %2; }")
                      .arg(theme.colorScheme.outlineVariant.name(), theme.colorScheme.surfaceContainer.name()));
    setToolTip(conceptNodeTooltip(node));
    setAccessibleName(node.label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(iconLabel(this, m_icon, theme.colorScheme.onSurfaceVariant, 14));
    // Cut once to 180 logical pixels, so the chip's size never depends on
    // when it was first laid out.
    auto *label = new QLabel(this);
    // Node labels are data. With the default format, a label containing HTML tags would be
    // rendered as rich text instead of being shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(label->fontMetrics().elidedText(node.label, Qt::ElideRight, 180));
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    row->addWidget(label);
}

ConceptEdgeTile::ConceptEdgeTile(const I18nService &i18n, const ProjectConceptRelation &edge,
                                 const QHash<QString, QString> &labels, QWidget *parent)
    : RunWorkspaceTile(i18n, QStringLiteral("llm_concept_edge_tile"), QStringLiteral("link"),
                       conceptEdgeTitle(edge, labels), conceptEdgeDetail(edge), conceptEdgeStatus(edge), {}, parent)
{
}

ConceptGraphSection::ConceptGraphSection(const I18nService &i18n, const ProjectConceptGraph &graph, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::llmRunConceptGraph());
    m_entry = new ExpandableEntry(
        QStringLiteral("account_tree"),
        i18n.tr(QStringLiteral("llm.run_workspace.concept_graph"), QStringLiteral("项目概念图")), nullptr, this);
    auto *chips = new QWidget(m_entry);
    auto *wrap = new WrapLayout(chips, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    // mid() copes with lists shorter than the limit: with a limit of 10, 3 concepts give 3 chips
    // and 25 give the first 10.
    for (const ProjectConcept &node : graph.concepts.mid(0, kConceptChipLimit))
        wrap->addWidget(new ConceptNodeChip(node, chips));
    m_entry->body()->addWidget(chips);
    // The map is built from the whole graph, not from the slice shown as chips, so a relation can
    // still be titled when one of its ends was cut off above.
    const QHash<QString, QString> labels = conceptLabelMap(graph);
    for (const ProjectConceptRelation &edge : graph.relations.mid(0, kConceptEdgeLimit))
        m_entry->body()->addWidget(new ConceptEdgeTile(i18n, edge, labels, m_entry));
    plainColumn(this)->addWidget(m_entry);
}

// The chips sit several levels down, inside the entry's body, so this search has to be recursive.
QList<ConceptNodeChip *> ConceptGraphSection::chips() const
{
    return findChildren<ConceptNodeChip *>();
}

QList<ConceptEdgeTile *> ConceptGraphSection::edgeTiles() const
{
    return findChildren<ConceptEdgeTile *>();
}

} // namespace run_workspace
