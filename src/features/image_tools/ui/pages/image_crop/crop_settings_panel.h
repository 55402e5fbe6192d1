/*
 * Declares the crop settings panel together with the preset and state types it shares with its
 * owner. State flows in through setState as one complete snapshot, and user actions flow out
 * through the signals.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_crop/crop_geometry.h"

#include <QtWidgets/QScrollArea>

class ImageInfoCard;
class OutputLocationRow;
class ProviderContainer;
class QPushButton;
class QualitySliderRow;

struct CropAspectPreset
{
    QString key;
    // Width over height in pixels; empty for a free crop.
    std::optional<double> ratio;
};

struct CropSettingsState
{
    QString fileName;
    int imageWidth = 0;
    int imageHeight = 0;
    // In fractions of the picture, so it needs the two sizes above to be shown in pixels.
    CropRectF rect;
    QString presetKey = QStringLiteral("free");
    int quality = 90;
    QString outputMode = QStringLiteral("same");
    QString outputDir;
};

// The crop page's panel: the picture, the frame, ratio chips, quality, output.
class CropSettingsPanel final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CropSettingsPanel)

public:
    CropSettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~CropSettingsPanel() override;

    static const QList<CropAspectPreset> &aspectPresets();

    void setState(const CropSettingsState &state);
    ImageInfoCard *areaCard() const { return m_area; }
    QPushButton *presetChip(const QString &key) const;
    OutputLocationRow *outputRow() const { return m_output; }

Q_SIGNALS:
    // The signals report a wish; the owner stores the value and calls setState to show it.
    void presetChosen(const QString &key);
    void qualityChanged(int quality);
    void outputModeChanged(const QString &mode);
    void chooseFolderRequested();

private:
    ImageInfoCard *m_original = nullptr;
    ImageInfoCard *m_area = nullptr;
    // Same order and length as aspectPresets.
    QList<QPushButton *> m_chips;
    QualitySliderRow *m_quality = nullptr;
    OutputLocationRow *m_output = nullptr;
};
