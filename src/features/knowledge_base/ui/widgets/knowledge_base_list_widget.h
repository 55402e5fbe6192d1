/*
 * Declares a widget that shows knowledge bases as cards and reports its current view, column count
 * and cards through read-only getters. The container reference and the watcher tie it to provider
 * state, while the resize and change events are overridden beside render and layoutGrid. Creation
 * is not handled here: it leaves through a signal.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

class KnowledgeBaseCard;
class ShimmerGridCard;
class QGridLayout;
class QScrollArea;
class QStackedWidget;

// The grid of knowledge bases with its loading, error and empty views. The
// cards open (select), edit and delete (after the typed name) their base.
class KnowledgeBaseListWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseListWidget)

public:
    explicit KnowledgeBaseListWidget(ProviderContainer &container, QWidget *parent = nullptr);
    ~KnowledgeBaseListWidget() override;

    enum class View { skeleton, error, empty, grid };
    View currentView() const { return m_view; }
    int columnCount() const { return m_columns; }
    // The list is a copy, but its pointers refer to the live cards, so don't keep them longer than
    // the widget does.
    QList<KnowledgeBaseCard *> cards() const { return m_cards; }

    // The card actions, also run by the cards.
    void editKnowledgeBase(const KnowledgeBase &knowledgeBase);
    void confirmDelete(const KnowledgeBase &knowledgeBase);

Q_SIGNALS:
    void createRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void layoutGrid();
    // The id is taken by value, so the coroutine holds its own copy across suspensions.
    QCoro::Task<> deleteKnowledgeBase(QString id);
    QString text(const QString &key, const QString &fallback) const;

    // Held by reference: the container must outlive this widget.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    View m_view = View::skeleton;
    ThemeData m_renderedTheme;
    bool m_renderPending = false;
    int m_columns = 1;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_stateView = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_gridHost = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<KnowledgeBaseCard *> m_cards;
    QList<ShimmerGridCard *> m_skeletonCards;
};
