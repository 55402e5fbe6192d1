#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_models.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ColorPickerTile;
class ControlledSettingTextField;
class OutputFolderRow;
class ProviderContainer;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class SliderSettingTile;

// The stitch page's side panel: direction, spacing, background, size
// matching with the statistics of the selected pictures, and the output.
// It keeps no setting: the page sets the values after every change. The
// suffix field is the one thing it holds; the page reads it when a run starts.
class StitchSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StitchSettingsPanel)

public:
    StitchSettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~StitchSettingsPanel() override;

    void setValues(const StitchSettings &settings, const QList<StitchImageItem> &selected);

    QString suffixText() const;
    QToolButton *directionTile(const QString &code) const;
    QToolButton *formatTile(const QString &code) const;
    SliderSettingTile *columnsSlider() const { return m_columns; }
    SliderSettingTile *spacingSlider() const { return m_spacing; }
    SliderSettingTile *qualitySlider() const { return m_quality; }
    QPushButton *transparentBar() const { return m_transparent; }
    // Shown while no background is chosen and the output cannot keep transparency.
    QLabel *transparentJpgNote() const { return m_transparentJpgNote; }
    bool showsTransparentCheck() const;
    ColorPickerTile *colorPicker() const { return m_color; }
    QComboBox *widthDropdown() const { return m_widthMode; }
    QComboBox *heightDropdown() const { return m_heightMode; }
    QWidget *statsBox() const { return m_stats; }
    // The lines of the statistics box, top to bottom (target line last when shown).
    QStringList statsLines() const;
    OutputFolderRow *outputFolderRow() const { return m_folder; }
    ControlledSettingTextField *suffixField() const { return m_suffix; }

Q_SIGNALS:
    void directionChanged(const QString &direction);
    void columnsChanged(int columns);
    void spacingChanged(int spacing);
    void backgroundColorChanged(const std::optional<QColor> &colour);
    void widthModeChanged(const QString &mode);
    void heightModeChanged(const QString &mode);
    void formatChanged(const QString &format);
    void qualityChanged(int quality);
    void selectOutputDirRequested();

private:
    QWidget *buildDirectionSection();
    QWidget *buildSpacingSection();
    QWidget *buildBackgroundSection();
    QWidget *buildSizeSection();
    QWidget *buildOutputSection();
    QComboBox *sizeDropdown(const std::function<void(const QString &)> &onChanged);
    QToolButton *optionTile(const QString &label, const QString &icon, const QString &code, bool iconAbove,
                            const std::function<void(const QString &)> &onTap);
    void setOutputValues(const StitchSettings &settings);
    void updateSizeInfo(const QList<StitchImageItem> &selected, const StitchSettings &settings);
    QString text(const char *key, const char *fallback) const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<QToolButton *> m_directionTiles;
    QList<QToolButton *> m_formatTiles;
    SliderSettingTile *m_columns = nullptr;
    SliderSettingTile *m_spacing = nullptr;
    SliderSettingTile *m_quality = nullptr;
    QPushButton *m_transparent = nullptr;
    QLabel *m_transparentLabel = nullptr;
    QLabel *m_transparentJpgNote = nullptr;
    QLabel *m_transparentCheck = nullptr;
    ColorPickerTile *m_color = nullptr;
    QComboBox *m_widthMode = nullptr;
    QComboBox *m_heightMode = nullptr;
    QWidget *m_stats = nullptr;
    QLabel *m_widthLine = nullptr;
    QLabel *m_heightLine = nullptr;
    QWidget *m_targetDivider = nullptr;
    QLabel *m_targetLine = nullptr;
    OutputFolderRow *m_folder = nullptr;
    ControlledSettingTextField *m_suffix = nullptr;
};
