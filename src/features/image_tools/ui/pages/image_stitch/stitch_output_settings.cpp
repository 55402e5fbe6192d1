// The output section of the stitch settings panel: format, quality, folder, suffix.
#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/pages/image_stitch/stitch_settings_panel.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <cmath>

// Creates the controls once, while the constructor gathers its sections, and stores them in
// members so that setOutputValues can fill them in later. User input leaves only as signals;
// nothing here writes a setting.
QWidget *StitchSettingsPanel::buildOutputSection()
{
    QLabel *caption = makeTextLabel(text("image_tools.stitch.output_format", "输出格式"), m_theme.textTheme.bodyMedium,
                                    m_theme.colorScheme.onSurface);
    auto *formats = new QWidget;
    auto *row = new QHBoxLayout(formats);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto onTap = [this](const QString &code) { Q_EMIT formatChanged(code); };
    // The third argument becomes the tile's "code" property. setOutputValues and formatTile find
    // tiles by it, so it has to be spelled exactly as StitchSettings::outputFormat holds it.
    m_formatTiles << optionTile(QStringLiteral("JPG"), {}, QStringLiteral("jpg"), false, onTap)
                  << optionTile(QStringLiteral("PNG"), {}, QStringLiteral("png"), false, onTap);
    for (QToolButton *tile : m_formatTiles)
        row->addWidget(tile, 1);

    m_quality = new SliderSettingTile(m_theme, {.label = text("image_tools.common.output_quality", "输出质量"),
                                                .min = 10,
                                                .max = 100,
                                                .valueSuffix = QStringLiteral("%")});
    // The slider reports a double and the setting is an int. Truncation drops the fraction, so
    // 89.7 is sent as 89.
    connect(m_quality, &SliderSettingTile::valueChanged, this,
            [this](double value) { Q_EMIT qualityChanged(int(std::trunc(value))); });
    m_quality->setObjectName(MCPDebugKeys::stitchQuality());

    m_folder = new OutputFolderRow(m_theme, text("image_tools.common.select_output_dir", "点击选择输出目录"));
    connect(m_folder, &QPushButton::clicked, this, [this] { Q_EMIT selectOutputDirRequested(); });
    m_folder->setObjectName(MCPDebugKeys::stitchOutputDir());

    // No signal is connected for the suffix. The text stays in the field and is read through
    // suffixText.
    m_suffix =
        new ControlledSettingTextField(m_theme, QStringLiteral("_stitched"),
                                       {.label = text("image_tools.stitch.file_suffix", "文件后缀"),
                                        .hint = QStringLiteral("_stitched"),
                                        .helper = text("image_tools.stitch.helper_text", "留空时将使用默认后缀")});
    m_suffix->setObjectName(MCPDebugKeys::stitchSuffix());

    return new SettingsSection(m_theme, text("image_tools.common.output_settings", "输出设置"),
                               QStringLiteral("folder"), {caption, formats, m_quality, m_folder, m_suffix});
}

// Runs as the last step of setValues. The suffix field is left alone, so a refresh of the settings
// keeps what the user typed.
void StitchSettingsPanel::setOutputValues(const StitchSettings &settings)
{
    for (QToolButton *tile : m_formatTiles)
        tile->setChecked(tile->property("code").toString() == settings.outputFormat);
    m_quality->setValue(settings.quality);
    // The slider shows for "jpg" only and hides for "png"; its value is set either way, so it is
    // current when it reappears.
    m_quality->setVisible(settings.outputFormat == QLatin1String("jpg"));
    m_folder->setFolder(settings.outputDir);
}

// Returns nullptr for a code that no tile carries.
QToolButton *StitchSettingsPanel::formatTile(const QString &code) const
{
    for (QToolButton *tile : m_formatTiles) {
        if (tile->property("code").toString() == code)
            return tile;
    }
    return nullptr;
}

// The raw text of the field, possibly empty; the default suffix is not put in here.
QString StitchSettingsPanel::suffixText() const
{
    return m_suffix->editor()->text();
}
