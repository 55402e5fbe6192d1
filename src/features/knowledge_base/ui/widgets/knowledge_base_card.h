#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/cards/tappable_card.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <functional>

class ProviderContainer;

// One knowledge base in the grid: the whole card opens it, its menu edits or
// deletes it.
class KnowledgeBaseCard final : public TappableCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseCard)

public:
    struct Actions
    {
        std::function<void()> open;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    KnowledgeBaseCard(ProviderContainer &container, KnowledgeBase knowledgeBase, Actions actions,
                      QWidget *parent = nullptr);
    ~KnowledgeBaseCard() override;

    const KnowledgeBase &knowledgeBase() const { return m_knowledgeBase; }

    // The statistics row's texts: "12 文档", the size, or "11/9 创建".
    static QStringList statisticsTexts(ProviderContainer *container, const KnowledgeBase &knowledgeBase);
    // The chips shown and the "+N" counter (empty for three labels or fewer).
    static QStringList shownLabels(const QStringList &labels);
    static QString moreLabelsText(const QStringList &labels);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void rebuild();

    ProviderContainer &m_container;
    KnowledgeBase m_knowledgeBase;
    Actions m_actions;
    ThemeData m_builtTheme;
    bool m_rebuildPending = false;
};
