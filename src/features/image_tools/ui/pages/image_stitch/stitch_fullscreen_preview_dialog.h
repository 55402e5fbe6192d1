#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QtWidgets/QDialog>

#include <optional>

class ProviderContainer;
class QLabel;
class QScrollArea;
class QToolButton;
class StitchPictureView;

// The large preview of the selected pictures, over the page: the written
// picture's layout, scaled to the content's height for a row and to its
// width (at most 760) for a column or a grid.
// It keeps the values it was opened with; a tap outside or the close
// button closes it.
class StitchFullscreenPreviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchFullscreenPreviewDialog)

public:
    StitchFullscreenPreviewDialog(ProviderContainer &container, const ThemeData &theme,
                                  const QList<StitchImageItem> &images, const StitchSettings &settings,
                                  QWidget *window);
    ~StitchFullscreenPreviewDialog() override;

    // The dialog's size for a window: its size less 48 each way, at most 800.
    static QSize sizeForWindow(const QSize &window);

    QString title() const;
    QString countText() const;
    std::optional<int> targetWidth() const { return m_targetWidth; }
    std::optional<int> targetHeight() const { return m_targetHeight; }
    bool showsCheckerboard() const;
    QList<StitchPictureView *> pictures() const { return m_pictures; }
    // The picture boxes in the content's coordinates.
    QList<QRect> pictureRects() const;
    QString emptyText() const;
    QWidget *block() const { return m_block; }
    QToolButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTitleBar(ProviderContainer &container, const StitchTone &tone);
    QWidget *buildContent(ProviderContainer &container, const StitchTone &tone);
    void arrange();

    ThemeData m_theme;
    QList<StitchImageItem> m_images;
    StitchSettings m_settings;
    std::optional<int> m_targetWidth;
    std::optional<int> m_targetHeight;
    StitchLayout m_layout;
    double m_scale = 1;
    QWidget *m_window = nullptr;
    QWidget *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_block = nullptr;
    QList<StitchPictureView *> m_pictures;
};
