#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/knowledge_base/data/services/kb_directory_watch_grpc_service.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ResponsiveDialog;

// One stored watch: its path, status line and the reconcile and delete
// buttons (off while the dialog is busy).
class DirectoryWatchTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectoryWatchTile)

public:
    DirectoryWatchTile(const KBDirectoryWatchOperations::Watch &watch, const QString &status, bool busy,
                       const QString &reconcileTip, const QString &deleteTip, QWidget *parent = nullptr);
    ~DirectoryWatchTile() override;

Q_SIGNALS:
    void reconcileRequested();
    void deleteRequested();
};

// Keeps a local directory of a knowledge base in sync: choose a directory,
// see how the node agent judges it, pick a mode and store the watch; lists
// the stored watches with reconcile and delete.
class DirectorySyncDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectorySyncDialog)

public:
    using Watch = KBDirectoryWatchOperations::Watch;
    using Detection = KBDirectoryWatchOperations::Detection;
    using Mode = KBDirectoryWatchOperations::Mode;

    // Opens the dialog above parent and starts the first load; it deletes
    // itself when closed.
    static DirectorySyncDialog *open(QWidget *parent, ProviderContainer &container, const QString &knowledgeBaseId);
    ~DirectorySyncDialog() override;

    bool isBusy() const { return m_busy; }
    const QList<Watch> &watches() const { return m_watches; }
    const std::optional<Detection> &detection() const { return m_detection; }
    Mode mode() const { return m_mode; }
    QString errorText() const { return m_error; }
    ResponsiveDialog *frame() const { return m_frame; }

    QCoro::Task<> load();
    QCoro::Task<> chooseDirectory();
    QCoro::Task<> save();
    QCoro::Task<> deleteWatch(Watch watch);
    QCoro::Task<> reconcileWatch(Watch watch);

Q_SIGNALS:
    // Every change of what the dialog shows (tests wait on it).
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildPathRow(QVBoxLayout *column, QWidget *body);
    void buildDetection(QVBoxLayout *column, QWidget *body);
    void buildStatusAndWatches(QVBoxLayout *column, QWidget *body);
    void buildActions(ResponsiveDialog *frame);
    DirectorySyncDialog(ProviderContainer &container, QString knowledgeBaseId, ResponsiveDialog *frame);

    bool alive() const { return !m_closed; }
    // Busy, the call, then a reload; a failure becomes the error text.
    QCoro::Task<> callThenReload(std::function<QCoro::Task<>()> call);
    void setBusy(bool busy);
    void showFailure(const std::exception_ptr &error);
    void refresh();
    void rebuildTiles();
    void showNetworkHelp();
    QString text(const QString &key, const QString &fallback) const;

    ProviderContainer &m_container;
    QString m_knowledgeBaseId;
    ResponsiveDialog *m_frame = nullptr;
    KBDirectoryWatchOperations *m_service = nullptr;
    ProviderWatcher m_watcher;
    bool m_closed = false;
    bool m_busy = false;
    bool m_deleteMissing = false;
    int m_loadGeneration = 0;
    int m_chooseGeneration = 0;
    Mode m_mode = tessaramundelion::facade::knowledge::DIRECTORY_SYNC_MODE_AUTOMATIC;
    std::optional<Detection> m_detection;
    QString m_error;
    QList<Watch> m_watches;

    QLabel *m_description = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLineEdit *m_path = nullptr;
    QToolButton *m_choose = nullptr;
    QWidget *m_detectionBox = nullptr;
    QLabel *m_summary = nullptr;
    QToolButton *m_help = nullptr;
    QLabel *m_modeLabel = nullptr;
    QComboBox *m_modeBox = nullptr;
    QCheckBox *m_deleteMissingBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_activeHeading = nullptr;
    QVBoxLayout *m_tiles = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_save = nullptr;
};
