#pragma once

#include "features/image_tools/domain/models/image_stitch_models.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// One picture of the stitch previews and tiles, from the thumbnail cache:
// cropped to fill its box (cover), fitted whole inside it (contain) or
// resized to exactly its box (stretch, as the written stitch resizes).
class StitchPictureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchPictureView)

public:
    enum class Fit { cover, contain, stretch };

    StitchPictureView(const QString &path, Fit fit, int thumbnailSide = 240, QWidget *parent = nullptr);
    ~StitchPictureView() override;

    Fit fit() const { return m_fit; }
    QString path() const { return m_path; }
    bool hasPicture() const { return !m_image.isNull(); }
    void setImage(const QImage &image);
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    Fit m_fit;
    QImage m_image;
    double m_radius = 0;
};

// Places the previews' tiles at the written layout scaled to fit `area`
// (the height for "horizontal", else the width up to maxLine), leaving room
// for the scroll bar that an overflow brings, and sizes the block to match.
// Returns the scale.
double placeStitchTiles(const QList<StitchPictureView *> &tiles, QWidget *block, const StitchLayout &layout,
                        const QString &direction, QSize area, int maxLine);
