/*
 * Builds the settings column and links its controls to the page in both directions. User changes
 * leave through signals forwarded straight from the controls, and the page's values come in
 * through setValues(). The panel keeps no copy of the values, so the page owns the state and has
 * to feed it back. Two factory functions build the same panel and vary only its title and object
 * name.
 */
#include "features/convert/ui/widgets/inputs/convert_settings_panel.h"

#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/ui/widgets/inputs/format_selector.h"
#include "features/convert/ui/widgets/inputs/quality_slider.h"
#include "features/convert/ui/widgets/inputs/setting_item.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

ConvertSettingsPanel::ConvertSettingsPanel(ProviderContainer &container, const ThemeData &theme, const QString &title,
                                           const QStringList &formats, const QString &hint, QWidget *parent)
    : QWidget(parent)
{
    // The fallbacks hold Chinese text and need UTF-8 decoding; the keys are plain ASCII, for which
    // Latin-1 is enough.
    const auto text = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    setObjectName(MCPDebugKeys::convertSettingsPanel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    QLabel *heading = makeTextLabel(title, theme.textTheme.titleMedium, theme.colorScheme.onSurface, this);
    // The bold flag is set on a copy of the font, so it takes effect only once setFont() hands the
    // copy back.
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    m_formats = new FormatSelector(theme, text("convert_tools.settings.target_format", "目标格式"), formats, this);
    // Signal to signal: the panel records nothing about the choice, it just passes it on.
    connect(m_formats, &FormatSelector::selectedFormat, this, &ConvertSettingsPanel::targetSelected);
    column->addWidget(m_formats);
    // Created without a parent and handed to the SettingItem that frames it; the member pointer is
    // kept so that setValues() can reach it.
    m_quality = new QualitySlider(theme, 10, 100);
    connect(m_quality, &QualitySlider::valueChanged, this, &ConvertSettingsPanel::qualityChanged);
    column->addWidget(new SettingItem(theme, text("image_tools.compress.quality_label", "质量"),
                                      text("convert_tools.settings.quality_hint", "仅对有损格式（如 JPG）有效"),
                                      m_quality, this));
    m_lossless = new SwitchSettingItem(
        theme, text("convert_tools.settings.lossless", "无损模式"),
        text("convert_tools.settings.lossless_hint", "仅对 PNG 有效，JPG 会使用最高质量。"), this);
    connect(m_lossless, &SwitchSettingItem::toggled, this, &ConvertSettingsPanel::losslessChanged);
    column->addWidget(m_lossless);
    QLabel *hintLabel =
        makeTextLabel(hint, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    hintLabel->setObjectName(MCPDebugKeys::convertSettingsHint());
    hintLabel->setWordWrap(true);
    column->addWidget(hintLabel);
    // Takes up spare height, so the rows stay together at the top of a tall pane.
    column->addStretch();
}

ConvertSettingsPanel::~ConvertSettingsPanel() = default;

// Writes all three values each time, so pass a complete set: a default-built one selects an empty
// target, quality 85 and lossless off.
void ConvertSettingsPanel::setValues(const ConvertSettingsValues &values)
{
    m_formats->setSelected(values.target);
    m_quality->setValue(values.quality);
    m_lossless->setValue(values.lossless);
}

namespace {

// Shared by both factories. The panel has no parent, so the caller has to place it in a widget or
// delete it.
ConvertSettingsPanel *namedPanel(ProviderContainer &container, const ThemeData &theme, const char *titleKey,
                                 const char *titleFallback, const QStringList &formats, const QString &hint,
                                 const QString &name)
{
    auto *panel = new ConvertSettingsPanel(
        container, theme, i18n::tr(&container, QString::fromLatin1(titleKey), QString::fromUtf8(titleFallback)),
        formats, hint);
    // Must follow construction, because the constructor sets the general name that this one
    // replaces.
    panel->setObjectName(name);
    return panel;
}

} // namespace

// Pane titled "转换设置"; the formats and the hint come from the caller unchanged.
ConvertSettingsPanel *createImageConvertSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                                      const QStringList &formats, const QString &hint)
{
    return namedPanel(container, theme, "document_tools.conversion_settings", "转换设置", formats, hint,
                      MCPDebugKeys::imageConvertSettingsPanel());
}

// Has the same controls and signals as the pane above, under the title "批量设置" and with its own
// object name, so the two can be told apart.
ConvertSettingsPanel *createBatchImageSettingsPanel(ProviderContainer &container, const ThemeData &theme,
                                                    const QStringList &formats, const QString &hint)
{
    return namedPanel(container, theme, "convert_tools.batch.settings_title", "批量设置", formats, hint,
                      MCPDebugKeys::batchImageSettingsPanel());
}
