#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/cards/tappable_card.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

class ProviderContainer;
class QHBoxLayout;
class QVBoxLayout;

// One knowledge base in the grid: the whole card opens it, its menu edits or
// deletes it.
class KnowledgeBaseCard final : public TappableCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseCard)

public:
    KnowledgeBaseCard(ProviderContainer &container, KnowledgeBase knowledgeBase, QWidget *parent = nullptr);
    ~KnowledgeBaseCard() override;

    const KnowledgeBase &knowledgeBase() const { return m_knowledgeBase; }

    // The statistics row's texts: "12 文档", the size, or "11/9 创建".
    static QStringList statisticsTexts(ProviderContainer *container, const KnowledgeBase &knowledgeBase);
    // The chips shown and the "+N" counter (empty for three labels or fewer).
    static QStringList shownLabels(const QStringList &labels);
    static QString moreLabelsText(const QStringList &labels);

Q_SIGNALS:
    void openRequested();
    void editRequested();
    void removeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildTitle(QHBoxLayout *top);
    void buildMenu(QHBoxLayout *top);
    void buildDescription(QVBoxLayout *column);
    void buildLabels(QVBoxLayout *column);
    void buildStats(QVBoxLayout *column);
    void rebuild();

    ProviderContainer &m_container;
    KnowledgeBase m_knowledgeBase;
    ThemeData m_builtTheme;
    bool m_rebuildPending = false;
};
