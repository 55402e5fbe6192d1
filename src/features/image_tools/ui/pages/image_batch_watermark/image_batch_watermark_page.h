#pragma once

#include "core/i18n/i18n_service.h"
#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_batch_watermark/batch_watermark_models.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QToolButton;
class WatermarkBottomBar;
class WatermarkListPanel;
class WatermarkSettingsPanel;

// The same mark on many pictures of one size: files by picker, folder or
// drop, one run that writes them one after another on a worker, per-file
// status, cancel between files, and the counts.
class ImageBatchWatermarkPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageBatchWatermarkPage)

public:
    explicit ImageBatchWatermarkPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageBatchWatermarkPage() override;

    const QList<BatchWatermarkFile> &files() const { return m_files; }
    const WatermarkSettings &settings() const { return m_settings; }
    bool isProcessing() const { return m_isProcessing; }
    bool cancelRequested() const { return m_cancelRequested; }
    bool sizeMismatch() const { return m_sizeMismatch; }
    std::optional<QSize> referenceSize() const;
    int processedCount() const { return m_processed; }
    int succeededCount() const { return m_succeeded; }
    int failedCount() const { return m_failed; }
    const QStringList &failedItems() const { return m_failedItems; }
    bool canProcess() const;

    WatermarkSettingsPanel *settingsPanel() const { return m_panel; }
    WatermarkListPanel *listPanel() const { return m_list; }
    WatermarkBottomBar *bottomBar() const { return m_bottomBar; }
    QToolButton *clearButton() const { return m_clear; }

    QCoro::Task<> selectFiles();
    QCoro::Task<> selectFolder();
    QCoro::Task<> handleDroppedFiles(QStringList paths);
    QCoro::Task<> addFiles(QStringList paths);
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> selectWatermarkImage();
    QCoro::Task<> startBatchWatermark();
    void cancelBatchWatermark();
    void removeFile(int index);
    void removeInvalidFiles();
    void clearAll();
    void updateSettings(const WatermarkSettings &settings);

Q_SIGNALS:
    // A file of the run turned to processing (its index in files()).
    void fileStarted(int index);

private:
    // Adds what a folder scan or a drop found, or warns when it found nothing.
    QCoro::Task<> addFoundFiles(QStringList found);
    void updateSizeInfo();
    void setDragging(bool dragging);
    void warn(const QString &key, const QString &fallback, const TrArgs &args = {});
    QWidget *buildCard(int index);
    void refresh(bool rebuildCards = false);
    void refreshBottomBar();

    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<BatchWatermarkFile> m_files;
    WatermarkSettings m_settings;
    bool m_isProcessing = false;
    int m_processed = 0;
    int m_succeeded = 0;
    int m_failed = 0;
    QStringList m_failedItems;
    std::optional<int> m_referenceWidth;
    std::optional<int> m_referenceHeight;
    bool m_sizeMismatch = false;
    bool m_dragging = false;
    bool m_cancelRequested = false;

    QToolButton *m_clear = nullptr;
    WatermarkListPanel *m_list = nullptr;
    WatermarkSettingsPanel *m_panel = nullptr;
    WatermarkBottomBar *m_bottomBar = nullptr;
};
