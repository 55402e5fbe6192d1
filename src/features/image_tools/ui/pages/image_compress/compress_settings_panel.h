#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

#include <functional>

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
    int quality = 80;
    bool enableResize = false;
    int maxWidth = 1920;
    int maxHeight = 1080;
    QString outputMode = QStringLiteral("same");
    QString outputDir;
    QString suffix = QStringLiteral("_compressed");

    bool operator==(const CompressSettings &) const = default;
};

struct CompressSettingsCallbacks
{
    std::function<void(int)> onQualityChanged;
    std::function<void(bool)> onEnableResizeChanged;
    std::function<void(int)> onMaxWidthChanged;
    std::function<void(int)> onMaxHeightChanged;
    std::function<void(const QString &)> onOutputModeChanged;
    std::function<void(const QString &)> onSuffixChanged;
    std::function<void()> onSelectOutputDir;
};

// The compress page's settings; shows what the page sets and reports edits.
class CompressSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompressSettingsPanel)

public:
    CompressSettingsPanel(ProviderContainer &container, const ThemeData &theme, CompressSettingsCallbacks callbacks,
                          QWidget *parent = nullptr);
    ~CompressSettingsPanel() override;

    void setSettings(const CompressSettings &settings);

    SliderSettingTile *qualityTile() const { return m_quality; }
    SwitchSettingTile *resizeSwitch() const { return m_resize; }
    ControlledSettingTextField *maxWidthField() const { return m_maxWidth; }
    ControlledSettingTextField *maxHeightField() const { return m_maxHeight; }
    SelectSettingTile *outputModeTile() const { return m_outputMode; }
    QPushButton *outputDirRow() const { return m_outputDir; }
    ControlledSettingTextField *suffixField() const { return m_suffix; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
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
