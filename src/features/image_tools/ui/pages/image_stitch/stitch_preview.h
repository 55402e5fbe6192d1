#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QtWidgets/QFrame>

class ProviderContainer;
class QLabel;
class QPushButton;
class QScrollArea;
class StitchPictureView;

// The bar's small live preview of the selected pictures: the written
// picture's layout (stitchLayout), scaled to the bar's height for a row and
// to its width (at most 560) for a column or a grid, over the written fill.
class StitchPreviewWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchPreviewWidget)

public:
    StitchPreviewWidget(ProviderContainer &container, const QList<StitchImageItem> &images,
                        const StitchSettings &settings, QWidget *parent = nullptr);
    ~StitchPreviewWidget() override;

    // The picture boxes in list order, in this widget's coordinates.
    QList<QRect> tileRects() const;
    QList<StitchPictureView *> tiles() const { return m_tiles; }
    QString hintText() const;
    // The preview's picture block: the written picture, scaled.
    QWidget *block() const { return m_block; }
    double scale() const { return m_scale; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QList<StitchImageItem> m_selected;
    StitchSettings m_settings;
    StitchLayout m_layout;
    double m_scale = 1;
    QLabel *m_hint = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_block = nullptr;
    QList<StitchPictureView *> m_tiles;
};

// The band below the thumbnail grid: header with the full-screen chip, the
// preview under it, over the chosen background (no fill when transparent).
class StitchPreviewBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchPreviewBar)

public:
    StitchPreviewBar(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~StitchPreviewBar() override;

    void setContent(const QList<StitchImageItem> &images, const StitchSettings &settings);
    // Height from the working area's size.
    void fitToArea(const QSize &area);

    StitchPreviewWidget *preview() const { return m_preview; }
    QPushButton *fullscreenButton() const { return m_fullscreen; }
    bool hasFill() const { return m_fill.has_value(); }
    const StitchTone &tone() const { return m_tone; }
    QLabel *titleLabel() const { return m_title; }

Q_SIGNALS:
    // The full-screen button was pressed while there is something to show.
    void fullscreenRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProviderContainer &m_container;
    ThemeData m_theme;
    bool m_hasSelection = false;
    std::optional<QColor> m_fill;
    StitchTone m_tone;
    QLabel *m_title = nullptr;
    QLabel *m_scrollHint = nullptr;
    QPushButton *m_fullscreen = nullptr;
    StitchPreviewWidget *m_preview = nullptr;
};
