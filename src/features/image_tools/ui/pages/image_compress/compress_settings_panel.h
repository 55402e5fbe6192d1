/*
 * Declares the compression settings and the form that shows and edits them. The owner passes
 * complete settings to setSettings(), and the form answers edits with signals that carry one value
 * each. Since the form stores no settings, the owner has to keep them, apply each signal and pass
 * the result back. That last step matters for the switch and the output mode, because the rows
 * depending on them change only in setSettings().
 */
#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class ControlledSettingTextField;
class ProviderContainer;
class QGridLayout;
class QPushButton;
class SelectSettingTile;
class SettingsPanel;
class SliderSettingTile;
class SwitchSettingTile;

struct CompressSettings
{
    // The panel's slider covers 10 to 100.
    int quality = 80;
    bool enableResize = false;
    // Both limits keep their values while enableResize is off; the panel only hides their fields.
    int maxWidth = 1920;
    int maxHeight = 1080;
    // Either "same" or "custom", the two values the output tile offers.
    QString outputMode = QStringLiteral("same");
    // While empty, the panel shows a placeholder text instead of a path.
    QString outputDir;
    QString suffix = QStringLiteral("_compressed");

    bool operator==(const CompressSettings &) const = default;
};

// The compress page's settings; shows what the page sets and reports edits.
class CompressSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompressSettingsPanel)

public:
    // The container is used for the texts during construction and is not kept; the theme is copied
    // into m_theme.
    CompressSettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~CompressSettingsPanel() override;

    void setSettings(const CompressSettings &settings);

    SliderSettingTile *qualityTile() const { return m_quality; }
    SwitchSettingTile *resizeSwitch() const { return m_resize; }
    ControlledSettingTextField *maxWidthField() const { return m_maxWidth; }
    ControlledSettingTextField *maxHeightField() const { return m_maxHeight; }
    SelectSettingTile *outputModeTile() const { return m_outputMode; }
    QPushButton *outputDirRow() const { return m_outputDir; }
    ControlledSettingTextField *suffixField() const { return m_suffix; }

Q_SIGNALS:
    void qualityChanged(int quality);
    void enableResizeChanged(bool on);
    void maxWidthChanged(int width);
    void maxHeightChanged(int height);
    void outputModeChanged(const QString &mode);
    void suffixChanged(const QString &suffix);
    void selectOutputDirRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildQuality(ProviderContainer &container);
    void buildSizeLimit(ProviderContainer &container);
    void buildOutput(ProviderContainer &container);
    void arrangeSizeFields();

    ThemeData m_theme;
    QString m_emptyDirText;
    SliderSettingTile *m_quality = nullptr;
    SwitchSettingTile *m_resize = nullptr;
    QWidget *m_sizeFields = nullptr;
    QGridLayout *m_sizeGrid = nullptr;
    ControlledSettingTextField *m_maxWidth = nullptr;
    ControlledSettingTextField *m_maxHeight = nullptr;
    SelectSettingTile *m_outputMode = nullptr;
    QPushButton *m_outputDir = nullptr;
    ControlledSettingTextField *m_suffix = nullptr;
};
