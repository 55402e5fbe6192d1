/*
 * Declares the editor page that turns one picked image into an adjusted copy. Its state lives in
 * plain members: the public methods change them, and the private refresh and requestFrame carry
 * the change to the widgets and to the preview. The accessors only read. Methods that return a
 * QCoro task start running at the call and end later on the event loop, so callers that need the
 * result have to await the task.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/data/services/effects/effects_preview_renderer.h"
#include "features/image_tools/ui/pages/image_effects/effects_actions.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ActionBottomBar;
class AdaptiveSidePanelLayout;
class EffectsPreview;
class EffectsSettingsArea;
class ElidingLabel;
class ImageDropZone;
class ProviderContainer;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One picture, colour adjustments, a filter, blur and sharpening and a border
// in four tabs, a live preview, and a processed copy saved into a folder.
// initialTab picks the tab shown first (0 colour .. 3 border, clamped).
class ImageEffectsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageEffectsPage)

public:
    ImageEffectsPage(ProviderContainer &container, int initialTab, QWidget *parent = nullptr);
    ~ImageEffectsPage() override;

    std::optional<QString> selectedFile() const { return m_selectedFile; }
    std::optional<QString> selectedFileName() const { return m_selectedFileName; }
    const EffectsAdjustments &adjustments() const { return m_values; }
    QString outputDir() const { return m_outputDir; }
    QString suffixText() const { return m_suffix; }
    bool isProcessing() const { return m_isProcessing; }
    bool showOriginal() const { return m_showOriginal; }
    EffectsSettingsArea *settingsArea() const { return m_settings; }
    EffectsPreview *preview() const { return m_preview; }
    ImageDropZone *dropZone() const { return m_dropZone; }
    ActionBottomBar *bottomBar() const { return m_bottomBar; }
    QToolButton *resetButton() const { return m_reset; }
    QPushButton *replaceButton() const { return m_replace; }
    AdaptiveSidePanelLayout *editorLayout() const { return m_editor; }
    // The preview frames made so far (each a worker round).
    int framesRendered() const { return m_framesRendered; }
    bool isRenderingFrames() const { return m_rendering; }

    QCoro::Task<> selectFile();
    QCoro::Task<> handleDroppedFiles(QStringList paths);
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> saveImage();
    void setPicture(const PickedImage &picture);
    void clearSelectedFile();
    void setShowOriginal(bool value);
    void resetAll();
    void setAdjustments(const EffectsAdjustments &values);
    void setSuffix(const QString &suffix);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString text(const char *key, const char *fallback) const;
    void buildTopBar(QVBoxLayout *column);
    void buildPreviewArea();
    QCoro::Task<> loadPicture(QString path);
    QCoro::Task<> renderFrames();
    void requestFrame();
    EffectsPreviewRequest currentRequest() const;
    void refresh();
    void arrangeHeader();

    // Held by reference, so the container has to outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    // Set and reset together with the name. Whether it holds a value decides between drop zone and
    // editor, and without it saveImage returns at once.
    std::optional<QString> m_selectedFile;
    std::optional<QString> m_selectedFileName;
    EffectsAdjustments m_values;
    bool m_showOriginal = false;
    // Empty until a folder is chosen; saveImage asks for one in that case.
    QString m_outputDir;
    // May be blank; saveImage then falls back to this same default.
    QString m_suffix = QStringLiteral("_effect");
    bool m_isProcessing = false;

    // The preview pipeline of the picture shown; a render holds its own reference.
    std::shared_ptr<EffectsPreviewRenderer> m_renderer;
    // Tickets for decodes, made stale by a newer load or by clearSelectedFile.
    LatestRequestGuard m_pictureLoads;
    // Tickets for frames, made stale when the picture changes, not when the values do.
    LatestRequestGuard m_frames;
    bool m_rendering = false;
    // A frame is wanted that no round has taken up yet; any number of requests fold into this one
    // flag.
    bool m_framePending = false;
    int m_framesRendered = 0;
    // What the latest round was asked for. Emptied when the picture changes, so the first frame of
    // a new picture is not skipped as a repeat.
    std::optional<EffectsPreviewRequest> m_lastRequest;

    QStackedWidget *m_body = nullptr;
    ImageDropZone *m_dropZone = nullptr;
    AdaptiveSidePanelLayout *m_editor = nullptr;
    QWidget *m_previewArea = nullptr;
    QVBoxLayout *m_previewColumn = nullptr;
    QGridLayout *m_headerGrid = nullptr;
    ElidingLabel *m_nameLabel = nullptr;
    QPushButton *m_replace = nullptr;
    EffectsPreview *m_preview = nullptr;
    EffectsSettingsArea *m_settings = nullptr;
    QToolButton *m_reset = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
    // Says how the header is laid out, but only once the grid holds both widgets.
    bool m_headerCompact = false;
};
