/*
 * Builds a form for the compression settings and keeps no copy of their values. Values come in
 * through setSettings(), which writes every tile, and edits go out as signals. The constructor
 * first makes the tiles, then places them in sections, and last fills in the defaults. Which rows
 * are visible is decided in setSettings(), while a resize rearranges the width and height fields.
 */
#include "features/image_tools/ui/pages/image_compress/compress_settings_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

QString compressPanelText(ProviderContainer &container, const char *key, const char *fallback)
{
    // The fallbacks are UTF-8 literals with Chinese text, so they need fromUtf8() rather than a
    // Latin-1 conversion.
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

} // namespace

CompressSettingsPanel::CompressSettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    auto t = [&container](const char *key, const char *fallback) {
        return compressPanelText(container, key, fallback);
    };
    // The build methods set the member pointers that the section list below reads, so they must
    // run before the SettingsPanel is made.
    buildQuality(container);
    buildSizeLimit(container);
    auto *metadataLine = makeTextLabel(t("image_tools.compress.metadata_removed", "当前压缩引擎会移除 EXIF 等元数据。"),
                                       theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary);
    metadataLine->setWordWrap(true);
    buildOutput(container);

    auto *panel = new SettingsPanel(
        theme, t("image_tools.compress.settings_title", "压缩设置"),
        {new SettingsSection(theme, t("image_tools.compress.quality", "压缩质量"), QStringLiteral("high_quality"),
                             {m_quality}, t("image_tools.compress.quality_hint", "质量越高，文件越大")),
         new SettingsSection(theme, t("image_tools.compress.size_limit", "尺寸限制"),
                             QStringLiteral("photo_size_select_large"), {m_resize, m_sizeFields}),
         new SettingsSection(theme, t("image_tools.compress.metadata", "元数据"), QStringLiteral("info_outline"),
                             {metadataLine}),
         new SettingsSection(theme, t("image_tools.common.output_settings", "输出设置"), QStringLiteral("folder"),
                             {m_outputMode, m_outputDir, m_suffix})},
        nullptr, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel);
    // Default settings: quality 80, no resizing, output to the same folder. This call also hides
    // the size fields and the folder row, and gives the folder button its first text and style.
    setSettings({});
}

void CompressSettingsPanel::buildQuality(ProviderContainer &container)
{
    auto t = [&container](const char *key, const char *fallback) {
        return compressPanelText(container, key, fallback);
    };
    // Nine divisions from 10 to 100 make steps of (100 - 10) / 9 = 10, so the presets 40, 60, 80
    // and 100 each fall on a step. A changed range needs a matching number of divisions.
    m_quality = new SliderSettingTile(m_theme, {.label = t("image_tools.compress.quality_label", "质量"),
                                                .min = 10,
                                                .max = 100,
                                                .divisions = 9,
                                                .valueSuffix = QStringLiteral("%"),
                                                .presets = {{t("image_tools.compress.quality_low", "低"), 40},
                                                            {t("image_tools.compress.quality_medium", "中"), 60},
                                                            {t("image_tools.compress.quality_high", "高"), 80},
                                                            {t("image_tools.compress.quality_max", "最高"), 100}}});
    // The tile reports a double and the signal carries an int; the fraction is cut off, not
    // rounded, so 79.6 is sent as 79.
    connect(m_quality, &SliderSettingTile::valueChanged, this,
            [this](double value) { Q_EMIT qualityChanged(int(std::trunc(value))); });
    m_quality->setObjectName(MCPDebugKeys::compressQuality());
}

void CompressSettingsPanel::buildSizeLimit(ProviderContainer &container)
{
    auto t = [&container](const char *key, const char *fallback) {
        return compressPanelText(container, key, fallback);
    };
    m_resize = new SwitchSettingTile(m_theme, t("image_tools.compress.limit_max_size", "限制最大尺寸"),
                                     t("image_tools.compress.auto_shrink", "自动缩小过大的图片"),
                                     QStringLiteral("photo_size_select_large"));
    // The edit is only reported. The size fields appear or disappear when setSettings() is called
    // with the new state.
    connect(m_resize, &SwitchSettingTile::valueChanged, this, [this](bool on) { Q_EMIT enableResizeChanged(on); });
    m_resize->setObjectName(MCPDebugKeys::compressEnableResize());
    // One container for both number fields, so that setSettings() can show or hide them with a
    // single call.
    m_sizeFields = new QWidget;
    m_sizeGrid = new QGridLayout(m_sizeFields);
    m_sizeGrid->setContentsMargins(0, 0, 0, 0);
    m_sizeGrid->setSpacing(12);
    // Text that is no int, such as "", "12a" or a number too large for int, gives the fallback;
    // "800" gives 800.
    auto numberOr = [](const QString &text, int fallback) {
        bool ok = false;
        const int value = text.toInt(&ok);
        return ok ? value : fallback;
    };
    m_maxWidth = new ControlledSettingTextField(
        m_theme, QStringLiteral("1920"), {t("image_tools.compress.max_width", "最大宽度"), {}, QStringLiteral("px")},
        true);
    // numberOr is captured by value because it is a local that is gone when the user types.
    // Emptying this field reports 1920.
    connect(m_maxWidth, &ControlledSettingTextField::textChanged, this,
            [this, numberOr](const QString &text) { Q_EMIT maxWidthChanged(numberOr(text, 1920)); });
    m_maxWidth->setObjectName(MCPDebugKeys::compressMaxWidth());
    m_maxHeight = new ControlledSettingTextField(
        m_theme, QStringLiteral("1080"), {t("image_tools.compress.max_height", "最大高度"), {}, QStringLiteral("px")},
        true);
    // Here the fallback is 1080. Both fallbacks equal the defaults in CompressSettings and should
    // change together with them.
    connect(m_maxHeight, &ControlledSettingTextField::textChanged, this,
            [this, numberOr](const QString &text) { Q_EMIT maxHeightChanged(numberOr(text, 1080)); });
    m_maxHeight->setObjectName(MCPDebugKeys::compressMaxHeight());
    // Puts the fields into the grid before the first resize event; adding them also makes
    // m_sizeFields their parent.
    arrangeSizeFields();
}

void CompressSettingsPanel::buildOutput(ProviderContainer &container)
{
    auto t = [&container](const char *key, const char *fallback) {
        return compressPanelText(container, key, fallback);
    };
    // Only the labels are translated. The values "same" and "custom" are fixed keys: setSettings()
    // compares with "custom", and "same" is the default in CompressSettings.
    m_outputMode = new SelectSettingTile(
        m_theme, t("image_tools.common.output_location", "输出位置"),
        {{t("image_tools.common.same_directory", "原目录"), QStringLiteral("same"), QStringLiteral("folder")},
         {t("image_tools.common.custom", "自定义"), QStringLiteral("custom"), QStringLiteral("folder_open")}});
    connect(m_outputMode, &SelectSettingTile::valueChanged, this,
            [this](const QString &mode) { Q_EMIT outputModeChanged(mode); });
    m_outputMode->setObjectName(MCPDebugKeys::compressOutputMode());
    // Translated here and kept, because setSettings() has no container to translate with.
    m_emptyDirText = t("image_tools.common.select_output_dir_empty", "选择输出目录");
    // Text, colours and visibility depend on the current settings, so setSettings() supplies them.
    m_outputDir = new QPushButton;
    m_outputDir->setObjectName(MCPDebugKeys::compressOutputDir());
    m_outputDir->setIcon(AppIcons::icon(QStringLiteral("folder_open"), m_theme.colorScheme.primary, 18));
    // The panel opens no picker itself. The chosen folder has to come back as outputDir through
    // setSettings().
    connect(m_outputDir, &QPushButton::clicked, this, &CompressSettingsPanel::selectOutputDirRequested);
    m_suffix = new ControlledSettingTextField(
        m_theme, QStringLiteral("_compressed"),
        {t("image_tools.effects.file_suffix", "文件后缀"), QStringLiteral("_compressed")});
    connect(m_suffix, &ControlledSettingTextField::textChanged, this,
            [this](const QString &suffix) { Q_EMIT suffixChanged(suffix); });
    m_suffix->setObjectName(MCPDebugKeys::compressSuffix());
}

CompressSettingsPanel::~CompressSettingsPanel() = default;

// Takes the complete settings, not a change: passing only a quality of 60 would also put the
// suffix back to "_compressed" and the mode back to "same".
void CompressSettingsPanel::setSettings(const CompressSettings &settings)
{
    m_quality->setValue(settings.quality);
    m_resize->setValue(settings.enableResize);
    m_sizeFields->setVisible(settings.enableResize);
    m_maxWidth->setValue(QString::number(settings.maxWidth));
    m_maxHeight->setValue(QString::number(settings.maxHeight));
    m_outputMode->setValue(settings.outputMode);
    // Any mode other than "custom" hides the folder row. Its text is still updated while hidden,
    // so it is right when the row appears.
    const bool custom = settings.outputMode == QLatin1String("custom");
    m_outputDir->setVisible(custom);
    m_outputDir->setText(settings.outputDir.isEmpty() ? m_emptyDirText : settings.outputDir);
    // Rebuilt on each call because the text colour depends on the folder: the hint colour for the
    // placeholder, the normal text colour for a real path.
    m_outputDir->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border: 1px solid %1; border-radius: 8px; "
                       "color: %2; background: transparent; }")
            .arg(cssColor(m_theme.divider.color),
                 cssColor(settings.outputDir.isEmpty() ? m_theme.inputDecoration.hintColor
                                                       : m_theme.colorScheme.onSurface)));
    m_suffix->setValue(settings.suffix);
}

void CompressSettingsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeSizeFields();
}

void CompressSettingsPanel::arrangeSizeFields()
{
    // Both fields are added again on each call, so they are taken out of their old cells first.
    // removeWidget() does not delete them, and on the first call, when neither is in the grid yet,
    // it does nothing.
    m_sizeGrid->removeWidget(m_maxWidth);
    m_sizeGrid->removeWidget(m_maxHeight);
    m_sizeGrid->addWidget(m_maxWidth, 0, 0);
    // The width field stays in cell (0, 0); the height field goes below it when compact, else
    // beside it. The test uses the width of this panel, not of the window, so a narrow panel in a
    // wide window still stacks them.
    if (AppLayoutConstraints::isCompact(width()))
        m_sizeGrid->addWidget(m_maxHeight, 1, 0);
    else
        m_sizeGrid->addWidget(m_maxHeight, 0, 1);
}
