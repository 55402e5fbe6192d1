#pragma once

#include "core/theme/theme_data.h"

#include <QtWidgets/QWidget>

class FormatSelector;
class ProviderContainer;
class QualitySlider;
class SwitchSettingItem;

struct ConvertSettingsValues
{
    QString target;
    int quality = 85;
    bool lossless = false;

    bool operator==(const ConvertSettingsValues &) const = default;
};

// The settings pane of both conversion pages: title, target chips, quality,
// lossless switch and the page's hint. It shows what the page sets.
class ConvertSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConvertSettingsPanel)

public:
    ConvertSettingsPanel(ProviderContainer &container, const ThemeData &theme, const QString &title,
                         const QStringList &formats, const QString &hint, QWidget *parent = nullptr);
    ~ConvertSettingsPanel() override;

    void setValues(const ConvertSettingsValues &values);
    FormatSelector *formatSelector() const { return m_formats; }
    QualitySlider *qualitySlider() const { return m_quality; }
    SwitchSettingItem *losslessSwitch() const { return m_lossless; }

Q_SIGNALS:
    void targetSelected(const QString &format);
    void qualityChanged(int quality);
    void losslessChanged(bool lossless);

private:
    FormatSelector *m_formats = nullptr;
    QualitySlider *m_quality = nullptr;
    SwitchSettingItem *m_lossless = nullptr;
};

// The single page's pane ("转换设置") and the batch page's ("批量设置").
ConvertSettingsPanel *createImageConvertSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                                      const QStringList &formats, const QString &hint);
ConvertSettingsPanel *createBatchImageSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                                    const QStringList &formats, const QString &hint);
