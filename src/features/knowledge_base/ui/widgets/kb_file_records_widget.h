#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/domain/models/kb_file_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <exception>
#include <memory>
#include <optional>

class KBFileRecordListModel;
class KBFileRecordsToolbar;
class ProgressRing;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Timer;

// The file pool: every file record the node agent keeps, page by page, with
// search (350 ms after the last key), the reference filter and a deletion of
// the selection behind two confirmations.
class KBFileRecordsWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KBFileRecordsWidget)

public:
    KBFileRecordsWidget(ProviderContainer &container, int reloadCount = 0, QWidget *parent = nullptr);
    ~KBFileRecordsWidget() override;

    // A different count reloads the first page; the same one does nothing.
    void setReloadCount(int reloadCount);

    // What the view shows now.
    enum class View { skeleton, error, content };
    View currentView() const;
    QString query() const { return m_query; }
    KBFileReferenceFilter referenceFilter() const { return m_referenceFilter; }
    QStringList selectedIds() const { return m_selectedIds; }
    const QList<KBFile> &records() const { return m_records; }
    bool isBusy() const { return m_loading || m_loadingMore || m_deleting; }
    bool isLoading() const { return m_loading; }
    bool allVisibleSelected() const;

    // The view's operations, also run by its controls.
    QCoro::Task<> load(bool reset);
    void scheduleSearch(const QString &text);
    void submitSearch();
    void clearSearch();
    void setReferenceFilter(KBFileReferenceFilter filter);
    void toggleSelectAllVisible();
    void toggleRecord(const QString &id);
    void deleteSelected();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildContent();
    void buildToolbar(QWidget *content, QVBoxLayout *column);
    void buildFooter(QWidget *listPage, QVBoxLayout *listColumn);
    void buildErrorView();
    void refreshView();
    void retranslate();
    void applyTheme();
    void setSelection(QStringList ids);
    void startLoad(bool reset);
    QCoro::Task<> runDeletion(QStringList ids);
    QString text(const QString &key, const QString &fallback = {}, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    int m_reloadCount = 0;

    QStringList m_selectedIds;
    QSet<QString> m_selectedSet;
    QList<KBFile> m_records;
    std::unique_ptr<Timer> m_debounce;
    KBFileReferenceFilter m_referenceFilter = KBFileReferenceFilter::all;
    QString m_query;
    std::optional<QString> m_nextPageToken;
    std::exception_ptr m_error;
    int m_total = 0;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_deleting = false;
    // Each reset takes the next number; an older reset's outcome is dropped.
    quint64 m_resetGeneration = 0;

    QStackedWidget *m_views = nullptr;
    QWidget *m_errorHost = nullptr;
    QWidget *m_errorContent = nullptr;
    KBFileRecordsToolbar *m_toolbar = nullptr;
    QWidget *m_divider = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    KBFileRecordListModel *m_model = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_footer = nullptr;
    QPushButton *m_retryFooter = nullptr;
    QPushButton *m_loadMore = nullptr;
    ProgressRing *m_moreSpinner = nullptr;
    ProviderWatcher m_watcher;
};
