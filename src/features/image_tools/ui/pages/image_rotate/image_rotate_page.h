/*
 * Keeps one picture together with its angle, two flip flags, quality and output choice, and offers
 * calls that change them. The public methods serve the page's own buttons as well as outside
 * callers, so both take the same path through the state. File choice, loading, folder choice and
 * saving return QCoro::Task<>; the transform edits take effect at once. The stored picture is
 * never turned itself: previewImage() works out the turned and mirrored view from it on each call.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/widgets/transform_page_parts.h"

#include <QCoro/QCoroTask>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class ImageInfoCard;
class OutputLocationRow;
class ProviderContainer;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QualitySliderRow;

// The rotate and flip tool: quarter turns and mirrors of one picture with a
// live preview, saved under a free name.
class ImageRotatePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageRotatePage)

public:
    explicit ImageRotatePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageRotatePage() override;

    QString imagePath() const { return m_picture.path; }
    // Reports that the load has finished with success. It can be false while imagePath() is
    // already set.
    bool hasImageBytes() const { return m_loaded; }
    int angle() const { return m_angle; }
    bool flipHorizontal() const { return m_flipHorizontal; }
    bool flipVertical() const { return m_flipVertical; }
    // Compares against the neutral state, not the last save, so it stays true after saving. Four
    // right turns bring the angle back to 0 and make it false again.
    bool hasChange() const { return m_angle != 0 || m_flipHorizontal || m_flipVertical; }
    bool isProcessing() const { return m_processing; }
    QString statusText() const;
    QString transformDescription() const;
    // The preview as drawn: the decoded picture turned, then mirrored, in the
    // order the rotate service applies them.
    QImage previewImage() const;
    // The same order for any picture.
    static QImage transformedPreview(const QImage &source, int angle, bool flipHorizontal, bool flipVertical);

    // The widgets handed out here belong to the page. Callers must not delete them or keep them
    // beyond its lifetime.
    QPushButton *saveButton() const { return m_save; }
    QPushButton *quickAction(const QString &name) const;
    QPushButton *rotationOption(int angle) const;
    QPushButton *flipTile(bool horizontal) const;
    ImageInfoCard *outputCard() const { return m_outputCard; }

    QCoro::Task<> selectFile();
    // Takes the path by value, so the coroutine has its own copy after it suspends.
    QCoro::Task<> loadImage(QString path);
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> applyTransform();
    void rotate(int delta);
    void setAngle(int angle);
    void toggleFlip(bool horizontal);
    void resetTransform();
    void cancel();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *key, const char *fallback) const;
    QWidget *buildAppBar();
    QWidget *buildDropZone();
    QWidget *buildPreviewArea();
    QWidget *buildSettingsPanel();
    QWidget *buildBottomBar();
    void refresh();

    // A reference, so the container has to outlive the page and its handlers.
    ProviderContainer &m_container;
    ThemeData m_theme;
    transform_page::Picture m_picture;
    bool m_loaded = false;
    // One of 0, 90, 180 or 270, clockwise. The chips and the swap of sides in refresh() depend on
    // these exact values.
    int m_angle = 0;
    bool m_flipHorizontal = false;
    bool m_flipVertical = false;
    QString m_outputMode = QStringLiteral("same");
    QString m_outputDir;
    int m_quality = 90;
    // True while a save is running; it disables the save button and changes its label.
    bool m_processing = false;

    QStackedWidget *m_body = nullptr;
    QLabel *m_previewLabel = nullptr;
    QToolButton *m_reset = nullptr;
    // Left turn, right turn, horizontal flip, vertical flip, in that order; they are used by
    // index.
    QList<QPushButton *> m_quickActions;
    ImageInfoCard *m_originalCard = nullptr;
    ImageInfoCard *m_outputCard = nullptr;
    // The entry at index i stands for i × 90 degrees.
    QList<QPushButton *> m_rotationOptions;
    QPushButton *m_flipHorizontalTile = nullptr;
    QPushButton *m_flipVerticalTile = nullptr;
    QualitySliderRow *m_qualityRow = nullptr;
    OutputLocationRow *m_outputRow = nullptr;
    QWidget *m_bottomBar = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
