#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/data/services/local_path_source.h"
#include "features/knowledge_base/domain/models/kb_import_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class ImportDropZone;
class ImportFileList;
class QLabel;
class QProgressBar;
class QPushButton;
class ResponsiveDialog;

// The import dialog of one knowledge base: dropped or picked files are
// listed with size and selection, folders go straight to the folder
// submission. Every submission asks consent under a new operation id and
// closes the dialog before it sends.
class KBImportDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KBImportDialog)

public:
    // Opens the dialog above parent; it deletes itself when closed.
    static KBImportDialog *open(QWidget *parent, ProviderContainer &container, const QString &knowledgeBaseId,
                                const QString &knowledgeBaseName);

    ~KBImportDialog() override;

    const QList<PendingFile> &files() const { return m_files; }
    bool isScanning() const { return m_scans > 0; }
    int selectedCount() const;
    ResponsiveDialog *frame() const { return m_frame; }

    // The dialog's operations, also run by its controls.
    QCoro::Task<> scanPathsToList(QStringList paths);
    QCoro::Task<> handleDroppedPaths(QStringList paths);
    QCoro::Task<> pickFiles();
    QCoro::Task<> pickFolderStream();
    QCoro::Task<> startUploadSelected();
    QCoro::Task<> submitFolders(QStringList directoryPaths);
    void setAllSelected(std::optional<bool> value);
    void toggle(int row);
    void removeSelected();
    void clearList();

protected:
    void changeEvent(QEvent *event) override;

private:
    KBImportDialog(ProviderContainer &container, QString knowledgeBaseId, QString knowledgeBaseName,
                   ResponsiveDialog *frame);

    // Stats paths on a worker, counting as a scan until the caller ends it.
    QCoro::Task<ImportPathScan> statOnWorker(QStringList paths, bool stopAtFolder);
    void appendScanned(const ImportPathScan &scan);
    // The canonical paths of the listed files, which the scans compare.
    QSet<QString> listedCanonicalPaths() const;
    void refresh();
    void retranslate();
    void applyTheme();
    void showLimits();
    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    QString m_knowledgeBaseId;
    QString m_knowledgeBaseName;
    ResponsiveDialog *m_frame = nullptr;
    ProviderWatcher m_watcher;
    QList<PendingFile> m_files;
    QHash<QString, QString> m_errors;
    // Listed path -> its canonical path, as the scan that listed it found.
    QHash<QString, QString> m_canonicalPaths;
    int m_scans = 0;

    QLabel *m_titleIcon = nullptr;
    QLabel *m_title = nullptr;
    QProgressBar *m_limitsLoading = nullptr;
    QLabel *m_limitsError = nullptr;
    ImportDropZone *m_dropZone = nullptr;
    ImportFileList *m_list = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_import = nullptr;
};
