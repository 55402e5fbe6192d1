/*
 * Declares the screen state and entry points for stripping metadata from a batch of pictures. Each
 * picture is a record with its own status, optional output path and error text, while the
 * selection is a separate set of paths, so the path string is what ties a selection entry to its
 * record. Picking, dropping and running the batch are coroutine tasks, so other calls can reach
 * the page while one of them is suspended; the scanning and processing flags can be read meanwhile
 * through plain getters.
 */
#pragma once

#include "core/theme/theme_data.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <optional>

class ControlledSettingTextField;
class FileDropArea;
class ImagePreviewGrid;
class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SelectSettingTile;
class SliderSettingTile;
class SwitchSettingTile;

enum class MetadataProcessStatus { pending, processing, success, failed };

struct MetadataFileItem
{
    QString path;
    QString name;
    qint64 size = 0;
    bool hasMetadata = false;
    MetadataProcessStatus status = MetadataProcessStatus::pending;
    std::optional<QString> outputPath;
    QString error; // why it failed, naming the file; its tile's tooltip

    // Compares each field, status and error included, so two records of the same picture at
    // different stages of a run are not equal.
    bool operator==(const MetadataFileItem &) const = default;
};

// Batch removal of metadata: pictures by picker or drop (folders scanned),
// a selection of them, options, and a run one file after another.
class ImageMetadataRemovePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageMetadataRemovePage)

public:
    explicit ImageMetadataRemovePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageMetadataRemovePage() override;

    static const QStringList &extensions();
    // Whether decoded EXIF (IFD0, EXIF or GPS entries) is present; blocking.
    static bool fileHasMetadata(const QByteArray &bytes);

    // Returned by reference without a copy: a caller that keeps it across a co_await sees later
    // changes to the list.
    const QList<MetadataFileItem> &files() const { return m_files; }
    const QSet<QString> &selectedPaths() const { return m_selected; }
    bool isProcessing() const { return m_isProcessing; }
    bool isScanning() const { return m_isScanning; }
    int successCount() const { return m_successCount; }
    int failedCount() const { return m_failedCount; }
    QString progressText() const;
    QPushButton *startButton() const { return m_start; }

    QCoro::Task<> pickFiles();
    // The paths come by value because a coroutine can outlive its caller's list; the copy lives in
    // the coroutine frame.
    QCoro::Task<> handleDrop(QStringList paths);
    QCoro::Task<> startProcessing();
    void toggleSelection(const QString &path);
    void removeItem(const QString &path);
    void clearAll();
    void setOutputMode(const QString &mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // False when a file could not be read (the adding stops there).
    QCoro::Task<bool> addFiles(QStringList paths);
    QCoro::Task<> chooseOutputDir();
    void refresh();
    void refreshGrid();
    void layoutOverlays();
    QWidget *buildAppBar();
    void buildDropArea();
    QWidget *buildEmptyView();
    QWidget *buildFileArea();
    QWidget *buildSettingsPanel();
    void buildOverlays();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<MetadataFileItem> m_files;
    QSet<QString> m_selected;
    bool m_isDragging = false;
    bool m_isScanning = false;
    bool m_keepOrientation = true;
    int m_quality = 95;
    // The mode is a plain string, as setOutputMode takes it, so the compiler will not catch a
    // misspelt one.
    QString m_outputMode = QStringLiteral("same");
    QString m_customOutputDir;
    QString m_suffix = QStringLiteral("_clean");
    bool m_isProcessing = false;
    int m_processedCount = 0;
    int m_successCount = 0;
    int m_failedCount = 0;
    int m_batchTotal = 0;

    // The widget pointers are null until the widgets are made, so code that reads them has to run
    // after that.
    FileDropArea *m_dropArea = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_dragLayer = nullptr;
    QWidget *m_scanLayer = nullptr;
    QToolButton *m_selectAll = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_countChip = nullptr;
    QLabel *m_selectedChip = nullptr;
    ImagePreviewGrid *m_grid = nullptr;
    QWidget *m_progressBox = nullptr;
    QLabel *m_progressIcon = nullptr;
    QLabel *m_progressLabel = nullptr;
    SwitchSettingTile *m_orientationTile = nullptr;
    SliderSettingTile *m_qualityTile = nullptr;
    SelectSettingTile *m_outputTile = nullptr;
    QPushButton *m_folderRow = nullptr;
    ControlledSettingTextField *m_suffixField = nullptr;
    QPushButton *m_start = nullptr;
};
