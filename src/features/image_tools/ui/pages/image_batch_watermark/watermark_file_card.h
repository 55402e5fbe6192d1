#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_batch_watermark/batch_watermark_models.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class ProviderContainer;
class QLabel;
class QToolButton;

// One picture of the batch: thumbnail over a caption with name and size,
// edged by status (warning when its size differs from the reference), with
// the run's overlay and a remove button while no run goes on.
class WatermarkFileCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkFileCard)

public:
    WatermarkFileCard(ProviderContainer &container, const ThemeData &theme, BatchWatermarkFile file, int index,
                      std::optional<int> referenceWidth, std::optional<int> referenceHeight, bool processing,
                      std::function<void(int)> onRemove, QWidget *parent = nullptr);
    ~WatermarkFileCard() override;

    const BatchWatermarkFile &file() const { return m_file; }
    bool isMismatched() const { return m_mismatched; }
    bool hasRemoveButton() const;
    bool showsBrokenImage() const { return m_broken; }
    QString sizeText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showThumbnail(const std::optional<QImage> &image);
    void layoutOverlays();

    ThemeData m_theme;
    BatchWatermarkFile m_file;
    int m_index = 0;
    bool m_mismatched = false;
    bool m_broken = false;
    QImage m_image;
    QLabel *m_picture = nullptr;
    QWidget *m_caption = nullptr;
    QWidget *m_shade = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_remove = nullptr;
};
