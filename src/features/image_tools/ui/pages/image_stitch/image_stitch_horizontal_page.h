/*
 * Declares the stitching page as both a widget and a StitchImageAdds, so the shared ways of adding
 * files end in its own addImageFiles(). The page owns the picture list and the settings; the
 * public slots and coroutines change them, and private refresh methods carry them to the widgets.
 * The accessors give a view of that state and of the child widgets without passing on ownership.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_actions.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

// Held here by pointer or reference, so the names are enough and users of this header do not pull
// in the widgets' headers.
class ActionBottomBar;
class ImageDropZone;
class NestedDropArea;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QToolButton;
class StitchFullscreenPreviewDialog;
class StitchImageGrid;
class StitchPreviewBar;
class StitchSettingsPanel;
class StitchToolbar;

// The stitch tool: pictures picked, found in folders or dropped, ordered in
// a thumbnail grid, previewed live and joined into one file in the chosen
// folder. Everything lives only as long as the page.
class ImageStitchHorizontalPage final : public QWidget, public StitchImageAdds
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageStitchHorizontalPage)

public:
    explicit ImageStitchHorizontalPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageStitchHorizontalPage() override;

    // A reference to the live list: adding, removing or moving a picture changes it, so copy it
    // before waiting on anything. selectedImages() returns a separate list instead.
    const QList<StitchImageItem> &images() const { return m_images; }
    QList<StitchImageItem> selectedImages() const;
    const StitchSettings &settings() const { return m_settings; }
    // True from the moment doStitch() has its folder until the service's result is back; not yet
    // while the folder picker is open.
    bool isProcessing() const { return m_isProcessing; }
    bool isDragging() const { return m_isDragging; }

    // The list is taken by value because the coroutine goes on after its caller's list may be
    // gone.
    QCoro::Task<> addImageFiles(QStringList paths) override;
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> doStitch();
    // Opens the large preview while a picture is selected.
    StitchFullscreenPreviewDialog *showFullscreenPreview();

    // Indexes in these calls count positions in images(), selected or not.
    void toggleSelected(int index);
    void toggleSelectAll();
    void removeImage(int index);
    void moveImage(int from, int to);
    void clearImages();

    QStackedWidget *views() const { return m_views; }
    ImageDropZone *dropZone() const { return m_dropZone; }
    NestedDropArea *emptyDropArea() const { return m_emptyArea; }
    NestedDropArea *workArea() const { return m_workArea; }
    StitchSettingsPanel *settingsPanel() const { return m_panel; }
    StitchImageGrid *grid() const { return m_grid; }
    StitchPreviewBar *previewBar() const { return m_previewBar; }
    ActionBottomBar *bottomBar() const { return m_bottomBar; }
    QToolButton *clearButton() const { return m_clear; }
    StitchToolbar *toolbar() const { return m_toolbar; }
    // Defined in the .cpp, since QPointer::data() casts to the dialog type and needs it complete.
    // Null before the first preview and after the dialog is destroyed.
    StitchFullscreenPreviewDialog *fullscreenDialog() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildWorkingArea();
    void setDragging(bool dragging);
    void updateSettings(const StitchSettings &settings);
    // Everything shown follows the state; the grid only when the list changed.
    void refresh(bool images = true);
    void refreshBottomBar();
    void warn(const QString &key, const QString &fallback);
    QString text(const char *key, const char *fallback) const;

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<StitchImageItem> m_images;
    StitchSettings m_settings;
    bool m_isProcessing = false;
    bool m_isDragging = false;

    // The widgets are set once during construction and not replaced later, so the methods use them
    // without null checks.
    QToolButton *m_clear = nullptr;
    QStackedWidget *m_views = nullptr;
    NestedDropArea *m_emptyArea = nullptr;
    QWidget *m_emptyFrame = nullptr;
    ImageDropZone *m_dropZone = nullptr;
    NestedDropArea *m_workArea = nullptr;
    StitchToolbar *m_toolbar = nullptr;
    QWidget *m_gridFrame = nullptr;
    StitchImageGrid *m_grid = nullptr;
    StitchPreviewBar *m_previewBar = nullptr;
    StitchSettingsPanel *m_panel = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
    QLabel *m_bottomInfo = nullptr;
    // The dialog is a child of the window and can be destroyed independently of the page; the
    // QPointer then reads as null instead of dangling.
    QPointer<StitchFullscreenPreviewDialog> m_dialog;
};
