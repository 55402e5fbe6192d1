#include "features/convert/ui/widgets/inputs/convert_settings_panel.h"

#include "core/debug/keys/convert.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/ui/widgets/inputs/format_selector.h"
#include "features/convert/ui/widgets/inputs/quality_slider.h"
#include "features/convert/ui/widgets/inputs/setting_item.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

ConvertSettingsPanel::ConvertSettingsPanel(const ThemeData &theme, const QString &title, const QStringList &formats,
                                           const QString &hint, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::convertSettingsPanel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    QLabel *heading = makeTextLabel(title, theme.textTheme.titleMedium, theme.colorScheme.onSurface, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    m_formats = new FormatSelector(theme, QStringLiteral("目标格式"), formats, this);
    connect(m_formats, &FormatSelector::selectedFormat, this, &ConvertSettingsPanel::targetSelected);
    column->addWidget(m_formats);
    m_quality = new QualitySlider(theme, 10, 100);
    connect(m_quality, &QualitySlider::valueChanged, this, &ConvertSettingsPanel::qualityChanged);
    column->addWidget(
        new SettingItem(theme, QStringLiteral("质量"), QStringLiteral("仅对有损格式（如 JPG）有效"), m_quality, this));
    m_lossless = new SwitchSettingItem(theme, QStringLiteral("无损模式"),
                                       QStringLiteral("仅对 PNG 有效，JPG 会使用最高质量。"), this);
    connect(m_lossless, &SwitchSettingItem::toggled, this, &ConvertSettingsPanel::losslessChanged);
    column->addWidget(m_lossless);
    QLabel *hintLabel =
        makeTextLabel(hint, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
    hintLabel->setObjectName(MCPDebugKeys::convertSettingsHint());
    hintLabel->setWordWrap(true);
    column->addWidget(hintLabel);
    column->addStretch();
}

ConvertSettingsPanel::~ConvertSettingsPanel() = default;

void ConvertSettingsPanel::setValues(const ConvertSettingsValues &values)
{
    m_formats->setSelected(values.target);
    m_quality->setValue(values.quality);
    m_lossless->setValue(values.lossless);
}

ConvertSettingsPanel *createImageConvertSettingsPanel(const ThemeData &theme, const QStringList &formats,
                                                      const QString &hint)
{
    auto *panel = new ConvertSettingsPanel(theme, QStringLiteral("转换设置"), formats, hint);
    panel->setObjectName(MCPDebugKeys::imageConvertSettingsPanel());
    return panel;
}

ConvertSettingsPanel *createBatchImageSettingsPanel(const ThemeData &theme, const QStringList &formats,
                                                    const QString &hint)
{
    auto *panel = new ConvertSettingsPanel(theme, QStringLiteral("批量设置"), formats, hint);
    panel->setObjectName(MCPDebugKeys::batchImageSettingsPanel());
    return panel;
}
