/*
 * Declares the search page as a widget that reads and writes its state through a provider
 * container. The child widgets are plain pointers without ownership; the Qt parent chain deletes
 * them. The container is held by reference and has to outlive the page.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"
#include "features/knowledge_base/domain/models/search_models.h"
#include "features/knowledge_base/ui/search/search_controls.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QBoxLayout;
class EmptyState;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ProgressRing;
class SearchPromotionRegion;

// The knowledge search page at "/file-index".
class SearchPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchPage)

public:
    explicit SearchPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchPage() override;

    QScrollArea *resultsScroll() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The widgets of one tip card on the welcome page, with the icon name needed to redraw the
    // glyph when the theme changes.
    struct QuickTip
    {
        QString icon;
        QLabel *glyph = nullptr;
        QLabel *title = nullptr;
        QLabel *description = nullptr;
    };

    void buildQueryBar(QVBoxLayout *column);
    void buildResults();
    void buildWelcome();
    void buildFailure();
    void onSearch();
    void onClear();
    void showScope(SearchScope scope);
    void showHint();
    // Selects the visible page and calls showList for a state with hits; showList itself fills
    // cards and footer but never switches pages.
    void showResults(const AsyncValue<SearchState> &value);
    void showList(const SearchState &state);
    void updatePromotion();
    void relayoutBar();
    void retranslate();
    void applyTheme();
    QString text(const QString &key, const QString &fallback = {}) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QWidget *m_focusNode = nullptr;
    DividedBand *m_queryBar = nullptr;
    QLabel *m_title = nullptr;
    SearchControlBar *m_controls = nullptr;
    QBoxLayout *m_bar = nullptr;
    QLineEdit *m_query = nullptr;
    QAction *m_searchIcon = nullptr;
    QAction *m_clear = nullptr;
    QPushButton *m_submit = nullptr;
    ProgressRing *m_ring = nullptr;
    QVBoxLayout *m_filterHost = nullptr;
    // Replaced on every scope change and null for a scope without a filter; QPointer clears it
    // when the widget is deleted.
    QPointer<QWidget> m_filter;
    QWidget *m_hintBox = nullptr;
    QLabel *m_hintIcon = nullptr;
    QLabel *m_hint = nullptr;
    SearchPromotionRegion *m_promotion = nullptr;
    QStackedWidget *m_results = nullptr;
    QWidget *m_welcome = nullptr;
    QLabel *m_welcomeGlyph = nullptr;
    QLabel *m_welcomeTitle = nullptr;
    QLabel *m_welcomeText = nullptr;
    QList<QuickTip> m_tips;
    QWidget *m_skeleton = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    EmptyState *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_listFooter = nullptr;
    // The ids of the cards now in m_list, in display order. showList compares them with new
    // results to decide between appending and rebuilding, so they must change together with the
    // cards.
    QStringList m_shownIds;
    QScrollArea *m_scroll = nullptr;
    // Set only while applyTheme runs, to keep it from entering itself.
    bool m_styling = false;
};
