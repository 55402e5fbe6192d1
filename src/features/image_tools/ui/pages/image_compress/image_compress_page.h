#pragma once

#include "core/async/outcome.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_compress/compress_models.h"
#include "features/image_tools/ui/pages/image_compress/compress_settings_panel.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <exception>
#include <memory>

class ActionBottomBar;
struct CompressStatsSummary;
class FileListHeader;
class ImageDropZone;
class ImagePreviewGrid;
class ImageToolLayout;
class ProviderContainer;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QPropertyAnimation;
class QStackedWidget;
class QVBoxLayout;

// The compress tool: files by picker, folder or drop; quality, size limit,
// output place and suffix; a run that compresses the files one after another
// on a worker, then the results and a notice.
class ImageCompressPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageCompressPage)

public:
    explicit ImageCompressPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageCompressPage() override;

    const QList<CompressFile> &files() const { return m_files; }
    const QStringList &failedItems() const { return m_failedItems; }
    const CompressSettings &settings() const { return m_settings; }
    bool isProcessing() const { return m_isProcessing; }
    bool showResults() const { return m_showResults; }
    bool cancelRequested() const { return m_cancelRequested; }
    CompressSettingsPanel *settingsPanel() const { return m_settingsPanel; }

    QCoro::Task<> selectFiles();
    QCoro::Task<> selectFolder();
    QCoro::Task<> handleDroppedFiles(QStringList paths);
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> startCompress();
    void cancelCompress();
    void removeFile(const QString &path);
    void clearFiles();

Q_SIGNALS:
    // A file of the run turned to processing (its index in files()).
    void fileStarted(int index);

private:
    void buildUi();
    void buildDropZone();
    void buildListView();
    void buildResultsScroll();
    void buildSettingsPanel();
    void buildStatsBar();
    QString text(const char *key, const char *fallback) const;
    void rebuildUi();
    void addFiles(const QStringList &paths);
    void updateSettings(const CompressSettings &settings);
    void refresh();
    void refreshTile(int index);
    void refreshBottomBar();
    void buildResultsView();
    // Shows the folder of an output; a notice names the folder when that fails.
    QCoro::Task<> openOutputFolder(QString output);
    QWidget *tileFor(const CompressFile &file, bool withProgress);
    void warn(const QString &key, const QString &fallback);
    void reportFolderError(const std::exception_ptr &error);
    // The pictures a folder scan or a drop found: added, or why none were.
    void addFound(const Outcome<QStringList> &found, const QString &noneKey, const QString &noneFallback);
    int runningIndexOf(int expected, const QString &path) const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<CompressFile> m_files;
    CompressSettings m_settings;
    bool m_isProcessing = false;
    bool m_showResults = false;
    bool m_cancelRequested = false;
    QStringList m_failedItems;

    ImageToolLayout *m_layout = nullptr;
    CompressSettingsPanel *m_settingsPanel = nullptr;
    QStackedWidget *m_views = nullptr;
    ImageDropZone *m_dropZone = nullptr;
    QWidget *m_listView = nullptr;
    FileListHeader *m_header = nullptr;
    ImagePreviewGrid *m_grid = nullptr;
    QWidget *m_resultsView = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QScrollArea *m_resultsScroll = nullptr;
    QGraphicsOpacityEffect *m_resultsOpacity = nullptr;
    QPropertyAnimation *m_resultsAnimation = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
    std::unique_ptr<CompressStatsSummary> m_stats;
    ProviderWatcher m_watcher;
};
