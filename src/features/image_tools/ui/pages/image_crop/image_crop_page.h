/*
 * Declares the widget that holds the state of one crop session and the child widget that paints
 * the frame and receives the mouse. ImageCropPage keeps the picture, the frame, the ratio lock,
 * the output choices and the processing flag, and gives out the picture, frame and lock through
 * const getters. CropArea keeps a pointer back to the page and a gesture controller of its own.
 * Picking, loading and saving are coroutines, so the event loop can run while they are suspended.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_crop/crop_geometry.h"
#include "features/image_tools/ui/widgets/transform_page_parts.h"

#include <QCoro/QCoroTask>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class CropArea;
class CropSettingsPanel;
class ProviderContainer;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The crop tool: one picture, a draggable frame (optionally locked to a
// ratio), quality and output place; saves the cut-out under a free name.
class ImageCropPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageCropPage)

public:
    // The container is kept by reference in m_container, so it must outlive the page.
    explicit ImageCropPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageCropPage() override;

    QString imagePath() const { return m_picture.path; }
    bool hasPreview() const { return !m_picture.preview.isNull(); }
    // Refers to the image inside m_picture; copy it if it must survive a change of picture.
    const QImage &preview() const { return m_picture.preview; }
    int imageWidth() const { return m_picture.width; }
    int imageHeight() const { return m_picture.height; }
    CropRectF cropRect() const { return m_rect; }
    void setCropRect(const CropRectF &rect);
    QString presetKey() const { return m_presetKey; }
    // Empty means that no ratio is locked. The page starts that way, beside the preset key "free".
    std::optional<double> lockedRatio() const { return m_lockedRatio; }
    bool isProcessing() const { return m_processing; }
    CropArea *cropArea() const { return m_area; }
    CropSettingsPanel *settingsPanel() const { return m_settings; }
    QPushButton *saveButton() const { return m_save; }

    QCoro::Task<> selectFile();
    // The path is taken by value because a coroutine copies its parameters into its frame; a
    // reference could dangle after the first suspension.
    QCoro::Task<> loadImage(QString path);
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> applyCrop();
    void resetCrop();
    void setAspectRatio(const QString &key);
    void cancel();

private:
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    transform_page::Picture m_picture;
    CropRectF m_rect;
    QString m_presetKey = QStringLiteral("free");
    std::optional<double> m_lockedRatio;
    QString m_outputMode = QStringLiteral("same");
    QString m_outputDir;
    int m_quality = 90;
    bool m_processing = false;

    QStackedWidget *m_body = nullptr;
    CropArea *m_area = nullptr;
    CropSettingsPanel *m_settings = nullptr;
    QToolButton *m_reset = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// The picture with the dimmed surroundings, the frame, its handles and the
// thirds; drags go to a CropGestureController.
class CropArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CropArea)

public:
    explicit CropArea(ImageCropPage *page, const ThemeData &theme, QWidget *parent = nullptr);
    ~CropArea() override;

    // The box the picture is shown in, centred in the area.
    QRectF displayedRect() const;
    const CropGestureController &gesture() const { return m_gesture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A plain back pointer: the page has to be alive whenever the area uses it.
    ImageCropPage *m_page;
    ThemeData m_theme;
    CropGestureController m_gesture;
};
