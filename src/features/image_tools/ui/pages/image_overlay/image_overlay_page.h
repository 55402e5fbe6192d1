/*
 * Declares the overlay page, which holds the layers and routes each change to its list, preview
 * and settings panel. Layers are addressed by their index in one list, except for moves, which
 * come in display rows. Adding, folder choice and composing are coroutines that may still be
 * waiting when the page is destroyed. The getters give access to the state and the child widgets
 * without handing over ownership.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/overlay_image.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_actions.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class ActionBottomBar;
class ImageDropZone;
class NestedDropArea;
class OverlayLayerList;
class OverlayPreview;
class OverlaySettingsPanel;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;
class StitchToolbar;

// The overlay tool: pictures as layers (the first is the base), ordered,
// hidden and tuned in a layer list beside a live preview, composed into one
// PNG in the chosen folder. Everything lives only as long as the page.
class ImageOverlayPage final : public QWidget, public StitchImageAdds
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageOverlayPage)

public:
    explicit ImageOverlayPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageOverlayPage() override;

    const QList<OverlayImage> &images() const { return m_images; }
    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    QString position() const { return m_position; }
    QString outputDir() const { return m_outputDir; }
    bool isProcessing() const { return m_isProcessing; }

    // Overrides the hook of StitchImageAdds. The paths are taken by value so that they live as
    // long as the coroutine.
    QCoro::Task<> addImageFiles(QStringList paths) override;
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> doOverlay();

    void selectLayer(int index);
    void toggleVisible(int index);
    void removeLayer(int index);
    // Display rows run from the top layer down: with three layers, row 0 is layer 2 and row 2 is
    // the base.
    void moveLayer(int displayFrom, int displayTo);
    void setPosition(const QString &position);
    void setOpacityPercent(double percent);
    void clearLayers();

    // The list beside the preview, or on top of it at compactListHeight.
    static bool listBesidePreview(double width);
    // Without a height, 560 is assumed, which gives 224.
    static int compactListHeight(std::optional<double> height);

    QStackedWidget *views() const { return m_views; }
    ImageDropZone *dropZone() const { return m_dropZone; }
    NestedDropArea *workArea() const { return m_workArea; }
    OverlayLayerList *layerList() const { return m_list; }
    OverlayPreview *preview() const { return m_preview; }
    OverlaySettingsPanel *settingsPanel() const { return m_panel; }
    ActionBottomBar *bottomBar() const { return m_bottomBar; }
    QToolButton *clearButton() const { return m_clear; }
    QBoxLayout *layerPreviewLayout() const { return m_split; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildWorkingArea();
    void arrangeLayerPreview();
    void setDragging(bool dragging);
    void refresh();
    void refreshBottomBar();
    QString text(const char *key, const char *fallback) const;

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    // Index 0 is the base and the last entry the top layer. Paths are unique, as addImageFiles
    // skips a path already listed.
    QList<OverlayImage> m_images;
    // An index into m_images, not a display row; empty when nothing is selected. Code that removes
    // or reorders layers has to update it along with the list.
    std::optional<int> m_selectedIndex;
    QString m_position = QStringLiteral("center");
    // Empty until a folder is chosen; doOverlay then asks for one.
    QString m_outputDir;
    bool m_isProcessing = false;
    bool m_isDragging = false;

    QToolButton *m_clear = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_emptyFrame = nullptr;
    ImageDropZone *m_dropZone = nullptr;
    NestedDropArea *m_workArea = nullptr;
    StitchToolbar *m_toolbar = nullptr;
    QWidget *m_splitHost = nullptr;
    // Its direction changes with the width of m_splitHost, see arrangeLayerPreview.
    QBoxLayout *m_split = nullptr;
    OverlayLayerList *m_list = nullptr;
    OverlayPreview *m_preview = nullptr;
    OverlaySettingsPanel *m_panel = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
    QLabel *m_bottomInfo = nullptr;
};
