#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/domain/models/overlay_image.h"

#include <QtWidgets/QWidget>

#include <optional>

class ControlledSettingTextField;
class OutputFolderRow;
class ProviderContainer;
class SettingsSection;
class SliderSettingTile;
class WatermarkPositionSelector;

// The overlay page's side panel: position, the selected layer's opacity and
// the output. It keeps no value; the suffix field is read when a run starts.
class OverlaySettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlaySettingsPanel)

public:
    OverlaySettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~OverlaySettingsPanel() override;

    void setValues(const QString &position, std::optional<int> selected, const QList<OverlayImage> &images,
                   const QString &outputDir);
    QString suffixText() const;

    WatermarkPositionSelector *positionSelector() const { return m_position; }
    SettingsSection *layerSection() const { return m_layerSection; }
    SliderSettingTile *opacitySlider() const { return m_opacity; }
    OutputFolderRow *outputFolderRow() const { return m_folder; }
    ControlledSettingTextField *suffixField() const { return m_suffix; }

    // The picker's keys and the overlay's position texts, both ways.
    static QString toSelectorKey(const QString &position);
    static QString fromSelectorKey(const QString &key);

Q_SIGNALS:
    void positionChanged(const QString &position);
    void opacityChanged(double percent);
    void selectOutputDirRequested();

private:
    WatermarkPositionSelector *m_position = nullptr;
    SettingsSection *m_layerSection = nullptr;
    SliderSettingTile *m_opacity = nullptr;
    OutputFolderRow *m_folder = nullptr;
    ControlledSettingTextField *m_suffix = nullptr;
};
