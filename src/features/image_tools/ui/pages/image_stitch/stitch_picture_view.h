#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// One picture of the stitch previews and tiles, from the thumbnail cache:
// cropped to fill its box (cover) or fitted whole inside it (contain).
class StitchPictureView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchPictureView)

public:
    enum class Fit { cover, contain };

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
