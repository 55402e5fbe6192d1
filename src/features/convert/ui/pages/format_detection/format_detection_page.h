#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/models/detection_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <optional>
#include <utility>

class DetectionBodyLayout;
class DetectionBottomBar;
class DetectionEmptyState;
class DetectionFileGrid;
class ProviderContainer;
class QFrame;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;
class ResponsiveDialog;

// Collects files, diagnoses them one at a time on a worker, filters the
// tiles and repairs wrong extensions in one confirmed batch. A pass and a
// batch fix walk the entries present when they started, by identity and in
// order: an entry removed meanwhile is skipped and never written, one added
// meanwhile stays pending.
class FormatDetectionPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormatDetectionPage)

public:
    explicit FormatDetectionPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~FormatDetectionPage() override;

    void addFiles(const QStringList &paths);
    QCoro::Task<> pickFiles();
    QCoro::Task<> pickFolder();
    QCoro::Task<> scanDirectory(QString folder);
    void handleDroppedFiles(const QStringList &paths);
    QCoro::Task<> startAnalyze();
    void resetAnalysis();
    void setFilter(DetectionFilterType filter);
    void selectFile(const DetectionFile *file);
    void clearSelection();
    void removeFile(int index);
    void clearFiles();
    // Builds the previews and asks; a confirmed dialog starts the renames.
    QCoro::Task<> showFixConfirmDialog();
    ResponsiveDialog *showConfigDialog();

    const DetectionFileList &files() const { return m_files; }
    DetectionFileList filteredFiles() const;
    std::optional<DetectionSummary> summary() const;
    bool isAnalyzing() const { return m_analyzing; }
    bool isFixing() const { return m_fixing; }
    bool analysisComplete() const { return m_analysisComplete; }
    bool isDragging() const { return m_dragging; }
    const DetectionFile *selectedFile() const { return m_selected; }
    DetectionFilterType filter() const { return m_filter; }
    const DetectionConfig &config() const { return m_config; }
    QWidget *sidePanel() const;

Q_SIGNALS:
    // A file of the pass turned to processing.
    void fileStarted(const DetectionFile *file);

private:
    // The title bar with the configuration and clear buttons.
    QWidget *buildAppBar();
    // The framed file area that takes drops: the header, the empty state or the grid.
    QWidget *buildFileArea();
    using PlannedFix = std::pair<DetectionFileRef, ExtensionFixPreview>;
    QCoro::Task<> fixAllExtensions(QList<PlannedFix> fixes);
    void noteListChanged();
    void setDragging(bool dragging);
    void refreshEntry(const DetectionFile *file);
    // A finished detection: completed with its result, or failed keeping the old one.
    void showDetection(DetectionFile *file, std::optional<DetectionResult> result);
    void refreshSidePanel();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    DetectionFileList m_files;
    QSet<const DetectionFile *> m_present;
    bool m_analyzing = false;
    bool m_fixing = false;
    bool m_analysisComplete = false;
    bool m_changedDuringPass = false;
    bool m_dragging = false;
    const DetectionFile *m_selected = nullptr;
    DetectionConfig m_config;
    DetectionFilterType m_filter = DetectionFilterType::all;

    QPushButton *m_clear = nullptr;
    QFrame *m_fileFrame = nullptr;
    QVariantAnimation *m_dragAnimation = nullptr;
    QStackedWidget *m_fileStack = nullptr;
    DetectionEmptyState *m_empty = nullptr;
    DetectionFileGrid *m_grid = nullptr;
    DetectionBodyLayout *m_body = nullptr;
    DetectionBottomBar *m_bottom = nullptr;
};
