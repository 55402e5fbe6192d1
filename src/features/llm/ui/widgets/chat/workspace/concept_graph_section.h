#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtCore/QHash>

namespace run_workspace {

QString conceptNodeIconName(ConceptNodeIcon icon);

// A compact chip of one node: a kind icon and its label on one line.
class ConceptNodeChip final : public QFrame
{
    Q_OBJECT

public:
    explicit ConceptNodeChip(const ProjectConcept &node, QWidget *parent = nullptr);

    QString iconName() const { return m_icon; }
    QString label() const { return m_label; }

private:
    QString m_icon;
    QString m_label;
};

// One relation, titled by the labels of its ends.
class ConceptEdgeTile final : public RunWorkspaceTile
{
    Q_OBJECT

public:
    ConceptEdgeTile(const I18nService &i18n, const ProjectConceptRelation &edge, const QHash<QString, QString> &labels,
                    QWidget *parent = nullptr);
};

// The project's concept graph: the first node chips and relations.
class ConceptGraphSection final : public QWidget
{
    Q_OBJECT

public:
    ConceptGraphSection(const I18nService &i18n, const ProjectConceptGraph &graph, QWidget *parent = nullptr);

    ExpandableEntry *entry() const { return m_entry; }
    QList<ConceptNodeChip *> chips() const;
    QList<ConceptEdgeTile *> edgeTiles() const;

private:
    ExpandableEntry *m_entry = nullptr;
};

} // namespace run_workspace
