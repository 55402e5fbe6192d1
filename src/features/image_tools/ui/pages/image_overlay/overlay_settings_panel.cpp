/*
 * Builds the side panel of the overlay page and translates between its controls and the overlay's
 * own values. User input leaves as signals: a click in the position picker is turned into an
 * overlay position text first, while the slider's value is passed on in percent. In the other
 * direction setValues writes the page's current values into the controls. The suffix takes no part
 * in either path and is read through suffixText.
 */
#include "features/image_tools/ui/pages/image_overlay/overlay_settings_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_position_selector.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

// The order matters: both converters pair this list with WatermarkPositionSelector::keys() by
// index, so the two lists must name the same places in the same order, row by row from the top
// left.
const QStringList &overlayPositions()
{
    static const QStringList positions{
        QStringLiteral("topLeft"),    QStringLiteral("top"),    QStringLiteral("topRight"),
        QStringLiteral("left"),       QStringLiteral("center"), QStringLiteral("right"),
        QStringLiteral("bottomLeft"), QStringLiteral("bottom"), QStringLiteral("bottomRight")};
    return positions;
}

} // namespace

QString OverlaySettingsPanel::toSelectorKey(const QString &position)
{
    const qsizetype at = overlayPositions().indexOf(position);
    // Index 4 is the middle of the three rows of three (1 * 3 + 1), so an unknown position shows
    // as centred. "right" is at index 5 and gives the picker's sixth key.
    return WatermarkPositionSelector::keys().value(at < 0 ? 4 : at);
}

QString OverlaySettingsPanel::fromSelectorKey(const QString &key)
{
    const qsizetype at = WatermarkPositionSelector::keys().indexOf(key);
    // The same pairing read backwards, with the same fallback: an unknown key gives "center".
    return overlayPositions().value(at < 0 ? 4 : at);
}

OverlaySettingsPanel::OverlaySettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::overlaySettingsPanel());
    // Captures the container by reference, which is fine here because the helper is called only
    // while the constructor runs. The texts are therefore looked up once, when the panel is built.
    const auto text = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    m_position = new WatermarkPositionSelector(&container, theme);
    // The key is converted before it is sent on, so listeners of positionChanged get overlay
    // position texts and need not know the picker's keys.
    connect(m_position, &WatermarkPositionSelector::positionClicked, this,
            [this](const QString &key) { Q_EMIT positionChanged(fromSelectorKey(key)); });
    auto *positionSection = new SettingsSection(theme, text("image_tools.overlay.position", "叠加位置"),
                                                QStringLiteral("open_with"), {m_position});

    m_opacity = new SliderSettingTile(theme, {.label = text("image_tools.overlay.opacity", "不透明度"),
                                              .min = 0,
                                              .max = 100,
                                              .valueSuffix = QStringLiteral("%")});
    connect(m_opacity, &SliderSettingTile::valueChanged, this, [this](double value) { Q_EMIT opacityChanged(value); });
    m_opacity->setObjectName(MCPDebugKeys::overlayOpacity());
    m_layerSection = new SettingsSection(theme, text("image_tools.overlay.layer_settings", "图层设置"),
                                         QStringLiteral("tune"), {m_opacity});

    m_folder = new OutputFolderRow(theme, text("image_tools.common.select_output_dir", "点击选择输出目录"));
    connect(m_folder, &QPushButton::clicked, this, [this] { Q_EMIT selectOutputDirRequested(); });
    m_folder->setObjectName(MCPDebugKeys::overlayOutputDir());
    m_suffix = new ControlledSettingTextField(
        theme, QStringLiteral("_overlay"),
        {.label = text("image_tools.overlay.file_suffix", "文件后缀"),
         .hint = QStringLiteral("_overlay"),
         .helper = text("image_tools.common.leave_empty_default_suffix", "留空时将使用默认后缀")});
    m_suffix->setObjectName(MCPDebugKeys::overlaySuffix());
    auto *output = new SettingsSection(theme, text("image_tools.common.output_settings", "输出设置"),
                                       QStringLiteral("folder"), {m_folder, m_suffix});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsPanel(theme, text("image_tools.overlay.settings_title", "叠加设置"),
                                        {positionSection, m_layerSection, output}, nullptr, this));
}

OverlaySettingsPanel::~OverlaySettingsPanel() = default;

void OverlaySettingsPanel::setValues(const QString &position, std::optional<int> selected,
                                     const QList<OverlayImage> &images, const QString &outputDir)
{
    m_position->setPosition(toSelectorKey(position));
    // Index 0 is the base, for which no opacity is offered. The upper bound also protects the list
    // access below from a selection that no longer fits the list.
    const bool layer = selected && *selected > 0 && *selected < images.size();
    m_layerSection->setVisible(layer);
    // Layers hold opacity as a fraction and the slider runs from 0 to 100, so 0.35 is shown as 35.
    // Without a suitable layer the slider keeps its last value inside the hidden section.
    if (layer)
        m_opacity->setValue(images[*selected].opacity * 100);
    m_folder->setFolder(outputDir);
}

QString OverlaySettingsPanel::suffixText() const
{
    // Returned just as typed, which may be empty; no default is filled in here.
    return m_suffix->editor()->text();
}
