/*
 * Declares the page that shows compute receipts in one of four body states, and the state its
 * methods share. m_body switches between loading, failure and loaded, and inside the loaded view
 * m_content switches between list and empty message. The filter model, m_selectedExecutionId and
 * m_sidePanelShown together decide which receipt is highlighted and detailed. The public accessors
 * expose this state for reading; activateRow() is the one public method that changes it.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "features/lan_sharing/presentation/providers/lan_compute_audit_providers.h"
#include "features/lan_sharing/ui/widgets/compute/lan_compute_audit_detail.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QtCore/QPointer>

#include <optional>

class LanComputeAuditFilterModel;
class LanComputeAuditRecordModel;
class LanComputeAuditTileDelegate;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SegmentedButton;

// The compute receipts, filtered by outcome and text, with one receipt's
// detail beside the list (wide) or pushed as a page of its own (narrow).
class LanComputeAuditPage final : public LanPushedPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanComputeAuditPage)

public:
    explicit LanComputeAuditPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LanComputeAuditPage() override;

    // "loading", "error", "list" or "empty".
    QString bodyState() const;
    QListView *list() const { return m_list; }
    LanComputeAuditFilterModel *filterModel() const { return m_filter; }
    bool hasSidePanel() const { return m_sidePanelShown; }
    // The record the side panel shows (none without the panel or records).
    std::optional<QString> shownExecutionId() const;
    QString highlightedExecutionId() const;
    // Null until a detail has been built. The pointer can change whenever another record is shown,
    // so callers should not keep it.
    LanComputeAuditDetail *sideDetail() const { return m_detail; }
    // A tap on a filtered row: select it beside the list, or push its page.
    void activateRow(int row);

protected:
    void render() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLoadingView();
    void buildErrorView();
    void buildLoadedView();
    void buildFilters(QWidget *pane, QVBoxLayout *paneColumn);
    void buildRecordList(QWidget *pane, QVBoxLayout *paneColumn);
    void buildFooter(QWidget *pane, QVBoxLayout *paneColumn);
    void buildSidePane();
    void connectFilters();
    void show(const AsyncValue<LanComputeAuditState> &value);
    void showLoaded();
    void updateFooter(const LanComputeAuditState &state);
    void updateShown();
    void applyTexts();
    void applyLayout();
    QString t(const char *key, const char *fallback) const;

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    LanPageAppBar *m_bar = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingText = nullptr;
    // Content of a scroll area, not itself a page of m_body.
    QWidget *m_error = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_loaded = nullptr;
    QBoxLayout *m_row = nullptr;
    QBoxLayout *m_filters = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QAction *m_clear = nullptr;
    SegmentedButton *m_outcomes = nullptr;
    QStackedWidget *m_content = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_footerSpinner = nullptr;
    QLabel *m_footerError = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_side = nullptr;
    QBoxLayout *m_sideLayout = nullptr;
    QLabel *m_placeholder = nullptr;
    // A guarded pointer, because the detail is deleted and rebuilt as the shown record changes; it
    // reads as null in between.
    QPointer<LanComputeAuditDetail> m_detail;
    LanComputeAuditRecordModel *m_model = nullptr;
    LanComputeAuditFilterModel *m_filter = nullptr;
    LanComputeAuditTileDelegate *m_delegate = nullptr;
    // The user's own choice in the side-pane layout, stored as an id because row numbers shift
    // with filtering and refreshes. Stays empty while the first row is shown by default.
    std::optional<QString> m_selectedExecutionId;
    // Last result of the width check in applyLayout(); compared there to notice the pane appearing
    // or disappearing.
    bool m_sidePanelShown = false;
};
