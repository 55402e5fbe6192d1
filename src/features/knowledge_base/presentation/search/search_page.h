/*
 * Declares the widgets of a knowledge search page: a bar for scope and mode, filter chips for
 * knowledge bases, a picker for LAN targets, and the page that takes the query and shows the
 * results. Each widget keeps a reference to the same ProviderContainer beside its own
 * ProviderWatcher, so the container must outlive all of them. Provider data reaches the widgets as
 * AsyncValue, handed to the private show methods.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"
#include "features/knowledge_base/domain/models/search_models.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// Forward declarations are enough here because these classes appear only as pointers; code that
// calls through the accessors must include the real headers.
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ProgressRing;
class SearchPromotionRegion;
class SegmentedButton;

// Chooses the search scope and mode; the groups stack below 600 px.
class SearchControlBar final : public QWidget
{
    Q_OBJECT

public:
    SearchControlBar(ProviderContainer &container, QWidget *parent = nullptr);
    // Lends the control to the caller; the bar keeps using the same pointer, so it must not be
    // deleted from outside.
    SegmentedButton *scopes() const { return m_scopes; }
    SegmentedButton *modes() const { return m_modes; }
    bool isStacked() const;
    // Stacks the groups (below 600 of the page); answers whether that changed.
    bool setCompact(bool compact);

private:
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    SegmentedButton *m_scopes = nullptr;
    SegmentedButton *m_modes = nullptr;
    QBoxLayout *m_groups = nullptr;
};

// The knowledge bases a local search is limited to.
class KnowledgeBaseFilterChips final : public QWidget
{
    Q_OBJECT

public:
    KnowledgeBaseFilterChips(ProviderContainer &container, QWidget *parent = nullptr);

private:
    // This overload hides QWidget::show() for the class, so making the widget visible by that name
    // needs a QWidget pointer.
    void show(const AsyncValue<QList<KnowledgeBase>> &value);
    void syncChecks();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QStackedWidget *m_views = nullptr;
    QWidget *m_chipRow = nullptr;
    QBoxLayout *m_chips = nullptr;
};

// Picks the LAN target of a LAN search.
class LanTargetPicker final : public QWidget
{
    Q_OBJECT

public:
    LanTargetPicker(ProviderContainer &container, QWidget *parent = nullptr);

private:
    void show(const AsyncValue<LanSearchCatalog> &value);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_status = nullptr;
    QComboBox *m_targets = nullptr;
    QLabel *m_partial = nullptr;
    // Held by value, so it stays readable after the AsyncValue passed to show() is gone.
    LanSearchCatalog m_catalog;
};

// The knowledge search page at "/file-index".
class SearchPage final : public QWidget
{
    Q_OBJECT

public:
    SearchPage(ProviderContainer &container, QWidget *parent = nullptr);

    QLineEdit *queryField() const { return m_query; }

private:
    void onSearch();
    void onClear();
    void showScope(SearchScope scope);
    void showResults(const AsyncValue<SearchState> &value);
    void updatePromotion();
    void relayoutBar();
    QString text(const QString &key, const QString &fallback = {}) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QWidget *m_focusNode = nullptr;
    QLabel *m_title = nullptr;
    SearchControlBar *m_controls = nullptr;
    QBoxLayout *m_bar = nullptr;
    QLineEdit *m_query = nullptr;
    QPushButton *m_submit = nullptr;
    ProgressRing *m_ring = nullptr;
    QVBoxLayout *m_filterHost = nullptr;
    // A QPointer, unlike the plain pointers around it: it turns null by itself once the filter
    // widget is deleted, so test it before use.
    QPointer<QWidget> m_filter;
    QLabel *m_hint = nullptr;
    QWidget *m_hintBox = nullptr;
    SearchPromotionRegion *m_promotion = nullptr;
    QStackedWidget *m_results = nullptr;
    QWidget *m_welcome = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_error = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
};
