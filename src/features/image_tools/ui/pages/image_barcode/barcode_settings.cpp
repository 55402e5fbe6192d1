/*
 * Builds the setting tiles for a barcode and groups them into panel sections, with one
 * BarcodeSettingsState behind them. An edit runs from a tile into m_state and out through
 * stateEdited; the owner answers with setState, which writes the values back to the tiles. Folder
 * picking is only requested by signal, and the chosen folder comes back through setState too. The
 * constructor makes the tiles and the section methods merely place them, so each of those should
 * be called once per object.
 */
#include "features/image_tools/ui/pages/image_barcode/barcode_settings.h"

#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_follower.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_symbology_table.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_settings_sections.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <cmath>

BarcodeSettings::BarcodeSettings(ProviderContainer &container, const ThemeData &theme, const QString &keyPrefix,
                                 QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_theme(theme)
    , m_prefix(keyPrefix)
{
    // keepThemeCurrent is given a widget, so with another parent or none m_theme stays the copy
    // passed in.
    if (auto *owner = qobject_cast<QWidget *>(parent))
        keepThemeCurrent(owner, m_theme);
    QList<SelectOption> chips;
    for (const BarcodeSymbologyEntry &entry : BarcodeSymbologyTable::entries())
        chips.append({entry.chipLabel, entry.id, {}});
    m_type = new SelectSettingTile(theme, qrText(container, "image_tools.barcode.type_label", "类型"), chips);
    connect(m_type, &SelectSettingTile::valueChanged, this, [this](const QString &id) {
        // Choosing the current chip again must do nothing, since ImageBarcodePage answers
        // typeChosen by replacing the content with an example.
        if (id == m_state.type)
            return;
        m_state.type = id;
        // typeChosen goes first so that the page can swap in the new example before stateEdited
        // makes it redraw; the other order would check the old content against the new type.
        Q_EMIT typeChosen(id);
        report();
    });
    m_type->setObjectName(MCPDebugKeys::barcodeTypeTile());
    // The member pointer says which int the slider edits, so one lambda serves width and height.
    // The inner handler captures it by value because it outlives this constructor.
    const auto slider = [&](const char *key, const char *fallback, double min, double max,
                            int BarcodeSettingsState::*field) {
        auto *tile = new SliderSettingTile(
            theme,
            {.label = qrText(container, key, fallback), .min = min, .max = max, .valueSuffix = QStringLiteral("px")});
        connect(tile, &SliderSettingTile::valueChanged, this, [this, field](double value) {
            // Fractions are cut, not rounded: 149.7 is stored as 149.
            m_state.*field = int(std::trunc(value));
            report();
        });
        return tile;
    };
    m_width = slider("image_tools.barcode.width", "宽度", 100, 600, &BarcodeSettingsState::width);
    m_width->setObjectName(MCPDebugKeys::barcodeWidthTile());
    m_height = slider("image_tools.barcode.height", "高度", 50, 200, &BarcodeSettingsState::height);
    m_height->setObjectName(MCPDebugKeys::barcodeHeightTile());
    m_foreground = new ColorPickerTile(&container, theme,
                                       qrText(container, "image_tools.barcode.foreground_color", "前景色"),
                                       QrcodeStyleSection::foregroundPresets());
    connect(m_foreground, &ColorPickerTile::colorChanged, this, [this](const QColor &colour) {
        m_state.foreground = colour;
        report();
    });
    m_foreground->setObjectName(MCPDebugKeys::barcodeForegroundTile());
    m_background = new ColorPickerTile(&container, theme,
                                       qrText(container, "image_tools.barcode.background_color", "背景色"),
                                       QrcodeStyleSection::backgroundPresets());
    connect(m_background, &ColorPickerTile::colorChanged, this, [this](const QColor &colour) {
        m_state.background = colour;
        report();
    });
    m_background->setObjectName(MCPDebugKeys::barcodeBackgroundTile());
    m_text = new SwitchSettingTile(theme, text("show_text", "显示文字"),
                                   qrText(container, "image_tools.barcode.show_text_hint", "在条形码下方显示内容"));
    connect(m_text, &SwitchSettingTile::valueChanged, this, [this](bool on) {
        m_state.showText = on;
        report();
    });
    m_text->setObjectName(MCPDebugKeys::barcodeTextSwitch());
    // The ids also serve as the file extension in ImageBarcodePage::outputFileName.
    m_format = new SelectSettingTile(
        theme, qrText(container, "image_tools.batch_qrcode.output_format", "输出格式"),
        {{QStringLiteral("PNG"), QStringLiteral("png"), {}}, {QStringLiteral("JPG"), QStringLiteral("jpg"), {}}});
    connect(m_format, &SelectSettingTile::valueChanged, this, [this](const QString &format) {
        m_state.format = format;
        report();
    });
    m_format->setObjectName(MCPDebugKeys::barcodeFormatTile());
    m_folder =
        new OutputFolderRow(theme, qrText(container, "image_tools.common.select_output_dir_empty", "选择输出目录"));
    // The row shows a new folder only once the owner passes it back through setState.
    connect(m_folder, &QPushButton::clicked, this, [this] { Q_EMIT pickFolderRequested(); });
    m_folder->setObjectName(MCPDebugKeys::barcodeFolderRow());
    // The tiles start with the defaults of BarcodeSettingsState, such as width 300 and height 100.
    setState(m_state);
}

BarcodeSettings::~BarcodeSettings() = default;

QString BarcodeSettings::text(const char *suffix, const char *fallback) const
{
    // Prefix and suffix are joined as they are, so the prefix must end in a dot:
    // "image_tools.barcode." and "type" give "image_tools.barcode.type".
    return i18n::tr(&m_container, m_prefix + QString::fromUtf8(suffix), QString::fromUtf8(fallback));
}

void BarcodeSettings::report()
{
    // ImageBarcodePage calls setState from its slot, so m_state may already have been written
    // again when this emit returns.
    Q_EMIT stateEdited(m_state);
}

void BarcodeSettings::setState(const BarcodeSettingsState &state)
{
    // Stored before the tiles are set, so that the chip handler compares with the new type if the
    // tile reports the change.
    m_state = state;
    m_type->setValue(state.type);
    m_width->setValue(state.width);
    m_height->setValue(state.height);
    m_foreground->setColor(state.foreground);
    m_background->setColor(state.background);
    m_text->setValue(state.showText);
    m_format->setValue(state.format);
    m_folder->setFolder(state.outputDir);
}

QWidget *BarcodeSettings::typeSection(QWidget *typeExtra)
{
    QList<QWidget *> children{m_type};
    if (typeExtra)
        children.append(typeExtra);
    return new SettingsSection(m_theme, text("type", "条形码类型"), QStringLiteral("category"), children);
}

QWidget *BarcodeSettings::sizeSection()
{
    return new SettingsSection(m_theme, text("size_settings", "尺寸设置"), QStringLiteral("straighten"),
                               {m_width, m_height});
}

QWidget *BarcodeSettings::styleSection()
{
    return new SettingsSection(m_theme, text("style_settings", "样式设置"), QStringLiteral("palette"),
                               {m_foreground, m_background, m_text});
}

QWidget *BarcodeSettings::outputSection(QWidget *button)
{
    return codeOutputSection(m_container, m_theme, {}, {m_format, m_folder, button});
}
