#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/providers.h"
#include "features/llm/domain/models/runtime/run_records.h"
#include "features/llm/presentation/screens/file_change_rules.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QVBoxLayout;
class ResponsiveDialog;
class FileChangeListModel;

// The review of a staged changeset: the filtered file list, the selected
// change in unified or side-by-side form, the sandbox's git history, and the
// two decisions for the whole changeset, each behind a confirmation.
class FileChangesReviewDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileChangesReviewDialog)

public:
    enum class ViewMode { unified, sideBySide, gitLog };
    // The dialog's result codes: closed, approve all, reject all.
    enum Result { closed = 0, approved = 1, rejected = 2 };

    // True (approve all confirmed), false (reject all confirmed) or none (closed).
    static QCoro::Task<std::optional<bool>> show(QWidget *context, ProviderContainer &container,
                                                 FileChangeset changeset);

    FileChangesReviewDialog(ProviderContainer &container, FileChangeset changeset, ResponsiveDialog *dialog);
    ~FileChangesReviewDialog() override;

    int selectedIndex() const { return m_selectedIndex; }
    ViewMode viewMode() const { return m_viewMode; }
    QString filterQuery() const { return m_filterQuery; }
    QList<int> filtered() const { return m_filtered; }
    void setViewMode(ViewMode mode);
    void selectRow(int position);
    void setFilterQuery(const QString &query);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildViewModeTabs();
    QWidget *tabButton(ViewMode mode, const QString &label, const QString &icon);
    QWidget *buildActions();
    void confirmApprove();
    void confirmReject();
    void rebuildContent();
    QWidget *buildFileSelector(QWidget *parent);
    QWidget *buildDiffPanel(QWidget *parent);
    QWidget *unifiedFor(int changeIndex, QWidget *parent);
    QCoro::Task<> computeFallback(int changeIndex);
    void refreshTabs();
    void refreshDiffPanel();
    QLabel *noChangesLabel(QWidget *parent) const;
    int selectorHeight() const;

    ProviderContainer &m_container;
    I18nService m_i18n;
    FileChangeset m_changeset;
    QPointer<ResponsiveDialog> m_dialog;
    int m_selectedIndex = 0;
    ViewMode m_viewMode = ViewMode::unified;
    QString m_filterQuery;
    QList<int> m_filtered;
    // Each change's fallback diff, made once; those on a worker are pending.
    QHash<int, file_changes::FallbackDiff> m_fallbacks;
    QSet<int> m_pendingFallbacks;
    QList<QPair<ViewMode, QWidget *>> m_tabs;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_diffHolder = nullptr;
    QLineEdit *m_filter = nullptr;
    QListView *m_fileList = nullptr;
    FileChangeListModel *m_fileModel = nullptr;
    QWidget *m_actionsNotice = nullptr;
    bool m_sidePanel = false;
    bool m_compact = false;
};

QString enumName(FileChangesReviewDialog::ViewMode mode);
