#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>

class ColorPickerTile;
class ControlledSettingTextField;
class OutputLocationRow;
class ProviderContainer;
class QBoxLayout;
class QLabel;
class QTabBar;
class QVBoxLayout;
class SliderSettingTile;
class SwitchSettingTile;
class TappableCard;
class WatermarkPositionSelector;

// The single page's panel (opacity in a section of its own, a check mark for
// a chosen mark picture) or the batch page's (opacity beside the style, the
// mark picture shown, steps and presets on the sliders).
enum class WatermarkPanelKind { single, batch };

// The watermark settings side panel: the text/image tabs, the sections of the
// current type, position with margins, output. It keeps no value of its own:
// the page pushes its settings in with setSettings after every change.
class WatermarkSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatermarkSettingsPanel)

public:
    WatermarkSettingsPanel(ProviderContainer &container, const ThemeData &theme, WatermarkPanelKind kind,
                           QWidget *parent = nullptr);
    ~WatermarkSettingsPanel() override;

    void setSettings(const WatermarkSettings &settings);
    const WatermarkSettings &settings() const { return m_settings; }

    QTabBar *tabBar() const { return m_tabs; }
    ControlledSettingTextField *textField() const { return m_text; }
    SliderSettingTile *fontSizeTile() const { return m_fontSize; }
    ColorPickerTile *colorTile() const { return m_color; }
    SliderSettingTile *opacityTile() const { return m_opacity; }
    SwitchSettingTile *shadowTile() const { return m_shadow; }
    TappableCard *watermarkImageBox() const { return m_imageBox; }
    SliderSettingTile *scaleTile() const { return m_scale; }
    WatermarkPositionSelector *positionSelector() const { return m_position; }
    ControlledSettingTextField *marginField(bool horizontal) const { return horizontal ? m_marginX : m_marginY; }
    OutputLocationRow *outputRow() const { return m_output; }
    ControlledSettingTextField *suffixField() const { return m_suffix; }
    // The mark picture box shows the check mark (single) or the picture (batch).
    bool showsChosenImage() const;

Q_SIGNALS:
    // Every edit hands over the whole settings with the one value changed.
    void settingsEdited(const WatermarkSettings &settings);
    void pickWatermarkImageRequested();
    void pickOutputFolderRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString text(const char *singleKey, const char *batchKey, const char *fallback) const;
    void change(const std::function<void(WatermarkSettings &)> &edit);
    void rebuildSections();
    QWidget *buildTextSection();
    QWidget *buildStyleSection();
    QWidget *buildImageSection();
    QWidget *buildOpacitySection();
    QWidget *buildPositionSection();
    QWidget *buildOutputSection();
    SliderSettingTile *makeOpacityTile();
    void pushValues();
    void refreshImageBox();
    void arrangeMargins();

    ProviderContainer &m_container;
    ThemeData m_theme;
    WatermarkPanelKind m_kind;
    WatermarkSettings m_settings;
    QString m_builtType;
    std::optional<QString> m_thumbnailPath;
    QImage m_thumbnail;

    QTabBar *m_tabs = nullptr;
    QVBoxLayout *m_holder = nullptr;
    QWidget *m_panel = nullptr;
    ControlledSettingTextField *m_text = nullptr;
    SliderSettingTile *m_fontSize = nullptr;
    ColorPickerTile *m_color = nullptr;
    SliderSettingTile *m_opacity = nullptr;
    SwitchSettingTile *m_shadow = nullptr;
    TappableCard *m_imageBox = nullptr;
    QLabel *m_imageIcon = nullptr;
    QLabel *m_imageText = nullptr;
    QLabel *m_imagePicture = nullptr;
    SliderSettingTile *m_scale = nullptr;
    WatermarkPositionSelector *m_position = nullptr;
    QWidget *m_margins = nullptr;
    QBoxLayout *m_marginRow = nullptr;
    ControlledSettingTextField *m_marginX = nullptr;
    ControlledSettingTextField *m_marginY = nullptr;
    OutputLocationRow *m_output = nullptr;
    ControlledSettingTextField *m_suffix = nullptr;
};
