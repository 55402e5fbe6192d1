/*
 * Builds a scrolling column of crop settings and reports what the user does in it. The panel keeps
 * no settings of its own: a click or slider move goes out as a signal, and the owner answers by
 * passing the complete state to setState, which writes it into the widgets. Chips are created in
 * the order of aspectPresets, and the later lookups rely on both lists sharing the same index.
 */
#include "features/image_tools/ui/pages/image_crop/crop_settings_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/tool_option_widgets.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

CropSettingsPanel::CropSettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(MCPDebugKeys::cropSettingsPanel());
    // Only the frame that scrolls the settings: as a Tab stop it would take the focus with no name or ring.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport; otherwise it would stay at its own size
    // hint.
    setWidgetResizable(true);
    auto t = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback));
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // The captions here and on the next card set the order in which setState must supply its
    // values: file then size, and size then position.
    m_original = new ImageInfoCard(theme, t("image_tools.crop.original_image", "原始图片"),
                                   {t("image_tools.crop.file", "文件"), t("image_tools.crop.size", "尺寸")}, content);
    column->addWidget(m_original);
    m_area = new ImageInfoCard(theme, t("image_tools.crop.crop_area", "裁剪区域"),
                               {t("image_tools.crop.size", "尺寸"), t("image_tools.crop.position", "位置")}, content);
    m_area->setObjectName(MCPDebugKeys::cropAreaCard());
    column->addWidget(m_area);
    column->addWidget(makeTextLabel(t("image_tools.crop.aspect_ratio", "宽高比"), theme.textTheme.titleSmall,
                                    theme.colorScheme.onSurface, content));
    auto *chips = new QWidget(content);
    auto *grid = new QGridLayout(chips);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const QList<CropAspectPreset> &presets = aspectPresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        // A copy, since the click handler below captures it by value and runs long after this loop
        // has ended.
        const QString key = presets[i].key;
        // Only "free" has a translated caption; the other keys, such as "16:9", are readable in
        // every language and serve as their own text.
        QPushButton *chip =
            makeChoiceChip(theme, key == QLatin1String("free") ? t("image_tools.crop.free", "自由") : key, {}, chips);
        chip->setObjectName(QStringLiteral("crop_preset_") + key);
        // clicked comes from a user's click and not from setChecked, so setState can update the
        // chips without sending presetChosen back to the owner.
        connect(chip, &QPushButton::clicked, this, [this, key] { Q_EMIT presetChosen(key); });
        // Four chips to a row: index 4, "3:2", lands in row 1, column 0.
        grid->addWidget(chip, int(i / 4), int(i % 4));
        m_chips << chip;
    }
    column->addWidget(chips);
    m_quality = new QualitySliderRow(theme, t("image_tools.crop.output_quality", "输出质量"), content);
    connect(m_quality, &QualitySliderRow::qualityChanged, this,
            [this](int quality) { Q_EMIT qualityChanged(quality); });
    column->addWidget(m_quality);
    m_output = new OutputLocationRow(container, theme, QStringLiteral("image_tools.crop.select_dir"), content);
    connect(m_output, &OutputLocationRow::modeChanged, this,
            [this](const QString &mode) { Q_EMIT outputModeChanged(mode); });
    connect(m_output, &OutputLocationRow::chooseFolderRequested, this, [this] { Q_EMIT chooseFolderRequested(); });
    column->addWidget(m_output);
    // Takes up the spare height so that the rows stay together at the top.
    column->addStretch();
    // The scroll area takes ownership of the content here, and Qt wants the content's layout to be
    // in place before this call.
    setWidget(content);
}

CropSettingsPanel::~CropSettingsPanel() = default;

// Built once on first use and shared by reference, so indexes into it remain valid for the life of
// the program. The ratio is width divided by height in pixels, and an empty one leaves the frame
// unconstrained.
const QList<CropAspectPreset> &CropSettingsPanel::aspectPresets()
{
    // clang-format off
    static const QList<CropAspectPreset> presets{{QStringLiteral("free"), std::nullopt},
                                                 {QStringLiteral("1:1"), 1.0},
                                                 {QStringLiteral("4:3"), 4.0 / 3.0},
                                                 {QStringLiteral("16:9"), 16.0 / 9.0},
                                                 {QStringLiteral("3:2"), 1.5},
                                                 {QStringLiteral("2:3"), 2.0 / 3.0},
                                                 {QStringLiteral("9:16"), 0.5625}};
    // clang-format on
    return presets;
}

void CropSettingsPanel::setState(const CropSettingsState &state)
{
    m_original->setValues({state.fileName, QStringLiteral("%1 × %2").arg(state.imageWidth).arg(state.imageHeight)});
    // Fractions become whole pixels for display alone; the rounded numbers are not written back.
    // On a 4000 by 3000 image the default frame reads 3200 × 2400 at (400, 300).
    const long w = std::lround(state.rect.width() * state.imageWidth);
    const long h = std::lround(state.rect.height() * state.imageHeight);
    const long x = std::lround(state.rect.left * state.imageWidth);
    const long y = std::lround(state.rect.top * state.imageHeight);
    m_area->setValues({QStringLiteral("%1 × %2").arg(w).arg(h), QStringLiteral("(%1, %2)").arg(x).arg(y)});
    const QList<CropAspectPreset> &presets = aspectPresets();
    // Every chip is set each time, so the one for the previous preset is cleared along with
    // checking the new one. A key outside the list checks none.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(presets[i].key == state.presetKey);
    m_quality->setQuality(state.quality);
    m_output->setState(state.outputMode, state.outputDir);
}

// Finds the chip through the preset's index, and gives null for a key that is not in the list.
QPushButton *CropSettingsPanel::presetChip(const QString &key) const
{
    const QList<CropAspectPreset> &presets = aspectPresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        if (presets[i].key == key)
            return m_chips[i];
    }
    return nullptr;
}
