/*
 * Builds the settings column of the stitch page and keeps it in step with the page's settings. The
 * data runs one way round: a control emits a signal with the wanted value, and the controls show a
 * state when setValues is called with the full settings and the selected pictures. The section
 * builders run once from the constructor and store their controls in members, which setValues,
 * updateSizeInfo and setOutputValues then write to. Setting values before the sections are built
 * would therefore meet null or missing controls.
 */
#include "features/image_tools/ui/pages/image_stitch/stitch_settings_panel.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/focus/label_names.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/action_bottom_bar.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

StitchSettingsPanel::StitchSettingsPanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::stitchSettingsPanel());
    // The braced list runs the five builders from left to right. They create every control that
    // setValues touches, so this must come before the call at the end of the constructor.
    auto *panel = new SettingsPanel(theme, text("image_tools.stitch.settings_title", "拼接设置"),
                                    {buildDirectionSection(), buildSpacingSection(), buildBackgroundSection(),
                                     buildSizeSection(), buildOutputSection()},
                                    nullptr, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel);
    // Starts from the default settings and no pictures: a horizontal row on white as JPG, with the
    // column slider and the size statistics hidden.
    setValues({}, {});
}

StitchSettingsPanel::~StitchSettingsPanel() = default;

// Looks a text up by its key, with the fallback handed along. Both are read as UTF-8, which the
// Chinese fallbacks need.
QString StitchSettingsPanel::text(const char *key, const char *fallback) const
{
    return i18n::tr(&m_container, QString::fromUtf8(key), QString::fromUtf8(fallback));
}

// Makes a checkable tile whose "code" property identifies it, whatever language the label is in.
// The tile gets no parent here; the caller has to add it to a layout. An empty icon name gives a
// tile with text only.
QToolButton *StitchSettingsPanel::optionTile(const QString &label, const QString &icon, const QString &code,
                                             bool iconAbove, const std::function<void(const QString &)> &onTap)
{
    auto *tile = new QToolButton;
    tile->setObjectName(QStringLiteral("stitch_option_") + code);
    tile->setProperty("code", code);
    tile->setText(label);
    if (!icon.isEmpty()) {
        tile->setIcon(AppIcons::icon(icon, m_theme.colorScheme.onSurface, 22));
        tile->setIconSize(QSize(22, 22));
    }
    // Without iconAbove the style shows text alone, so an icon passed with it would not appear.
    tile->setToolButtonStyle(iconAbove ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
    tile->setCheckable(true);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setMinimumWidth(72);
    const QColor accent = stitchTertiary(m_theme);
    // The checked tile is filled with the accent colour at 12% opacity, the same wash setValues
    // gives the transparent button, so chosen options look alike.
    QColor fill = accent;
    fill.setAlphaF(0.12);
    tile->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 10px; padding: 8px 10px; "
                                       "background: transparent; color: %2; }"
                                       "QToolButton:checked { border: 2px solid %3; background: %4; color: %3; "
                                       "font-weight: bold; }")
                            .arg(cssColor(m_theme.divider.color), cssColor(m_theme.colorScheme.onSurface),
                                 cssColor(accent), cssColor(fill)));
    connect(tile, &QToolButton::clicked, this, [tile, code, onTap] {
        // Qt has already toggled the tile when clicked arrives, so this puts it back. A click on
        // an unchecked "grid" is checked by Qt, unchecked here and reported through onTap; it
        // shows as chosen only once setValues runs with that direction. A click on the chosen tile
        // likewise leaves it checked.
        tile->setChecked(!tile->isChecked()); // the page decides what shows
        if (onTap)
            onTap(code);
    });
    return tile;
}

QWidget *StitchSettingsPanel::buildDirectionSection()
{
    auto *tiles = new QWidget;
    auto *flow = new WrapLayout(tiles, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto onTap = [this](const QString &code) { Q_EMIT directionChanged(code); };
    // These codes are the values StitchSettings::direction holds. setValues compares them exactly,
    // so a change of spelling would leave no tile checked.
    m_directionTiles << optionTile(text("image_tools.stitch.direction_horizontal", "横向"),
                                   QStringLiteral("view_column"), QStringLiteral("horizontal"), true, onTap)
                     << optionTile(text("image_tools.stitch.direction_vertical", "纵向"), QStringLiteral("view_stream"),
                                   QStringLiteral("vertical"), true, onTap)
                     << optionTile(text("image_tools.stitch.direction_grid", "网格"), QStringLiteral("grid_view"),
                                   QStringLiteral("grid"), true, onTap);
    for (QToolButton *tile : m_directionTiles) {
        // Replaces the expanding policy from optionTile: in the wrapping layout the tiles keep
        // their preferred width, at least 84, and move to a new line when the panel is narrow.
        tile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        tile->setMinimumWidth(84);
        flow->addWidget(tile);
    }
    // Three divisions over the range 2 to 5 give steps of one, (5 - 2) / 3, so the stops are whole
    // column counts.
    m_columns = new SliderSettingTile(
        m_theme, {.label = text("image_tools.stitch.columns", "列数"), .min = 2, .max = 5, .divisions = 3});
    // The slider works in doubles; the fraction is cut off before the count is sent.
    connect(m_columns, &SliderSettingTile::valueChanged, this,
            [this](double value) { Q_EMIT columnsChanged(int(std::trunc(value))); });
    m_columns->setObjectName(MCPDebugKeys::stitchColumns());
    return new SettingsSection(m_theme, text("image_tools.stitch.direction", "拼接方向"), QStringLiteral("grid_on"),
                               {tiles, m_columns});
}

QWidget *StitchSettingsPanel::buildSpacingSection()
{
    m_spacing = new SliderSettingTile(m_theme, {.label = text("image_tools.stitch.image_spacing", "图片间距"),
                                                .min = 0,
                                                .max = 50,
                                                .valueSuffix = QStringLiteral("px")});
    // Truncates to whole pixels, so 12.8 is sent as 12.
    connect(m_spacing, &SliderSettingTile::valueChanged, this,
            [this](double value) { Q_EMIT spacingChanged(int(std::trunc(value))); });
    m_spacing->setObjectName(MCPDebugKeys::stitchSpacing());
    return new SettingsSection(m_theme, text("image_tools.stitch.spacing_settings", "间距设置"),
                               QStringLiteral("space_bar"), {m_spacing});
}

// Offers transparency and a colour as two controls for one setting. Both emit
// backgroundColorChanged, the button with no value and the picker with a colour, so choosing one
// replaces the other.
QWidget *StitchSettingsPanel::buildBackgroundSection()
{
    m_transparent = new QPushButton;
    m_transparent->setObjectName(MCPDebugKeys::stitchTransparentBar());
    m_transparent->setCursor(Qt::PointingHandCursor);
    m_transparent->setMinimumHeight(44);
    // The button has no text of its own; a layout inside it holds the swatch, the label and the
    // check mark. Each of them lets mouse events through, otherwise a click on them would not
    // reach the button.
    auto *row = new QHBoxLayout(m_transparent);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    auto *swatch = new CheckerboardWidget(m_transparent);
    swatch->setFixedSize(24, 24);
    swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(swatch);
    m_transparentLabel = makeTextLabel(text("image_tools.stitch.no_bg_transparent", "无背景（透明）"),
                                       m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, m_transparent);
    m_transparentLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its text is a label inside it: a reader names the button by it.
    m_transparent->setAccessibleName(m_transparentLabel->text());
    row->addWidget(m_transparentLabel, 1);
    // Present from the start and merely shown or hidden by setValues.
    m_transparentCheck = makeIconLabel(QStringLiteral("check_circle"), stitchTertiary(m_theme), 20, m_transparent);
    m_transparentCheck->setObjectName(MCPDebugKeys::stitchTransparentCheck());
    m_transparentCheck->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_transparentCheck);
    connect(m_transparent, &QPushButton::clicked, this, [this] { Q_EMIT backgroundColorChanged(std::nullopt); });

    m_color = new ColorPickerTile(&m_container, m_theme, text("image_tools.stitch.select_bg_color", "选择背景色"),
                                  {QColor(0xFF000000), QColor(0xFFFFFFFF), QColor(0xFFF44336), QColor(0xFFFF9800),
                                   QColor(0xFFFFEB3B), QColor(0xFF4CAF50), QColor(0xFF2196F3), QColor(0xFF9C27B0)});
    connect(m_color, &ColorPickerTile::colorChanged, this,
            [this](const QColor &colour) { Q_EMIT backgroundColorChanged(colour); });
    m_color->setObjectName(MCPDebugKeys::stitchBackgroundColor());
    // JPG keeps no transparency: the written file is white where the pictures leave room.
    m_transparentJpgNote = makeTextLabel(
        text("image_tools.stitch.transparent_jpg_note", "JPG 不支持透明，空白处将以白色填充；需要透明请选择 PNG"),
        m_theme.textTheme.bodySmall, m_theme.colorScheme.onSurfaceVariant);
    m_transparentJpgNote->setObjectName(MCPDebugKeys::stitchTransparentJpgNote());
    m_transparentJpgNote->setWordWrap(true);
    // Hidden until setValues finds a transparent background together with a format other than PNG.
    m_transparentJpgNote->hide();
    return new SettingsSection(m_theme, text("image_tools.stitch.background_color", "背景颜色"),
                               QStringLiteral("format_color_fill"), {m_transparent, m_transparentJpgNote, m_color});
}

// Makes one of the two size mode lists. The translated text is only for display; the code in the
// item data is what onChanged receives and what setValues looks up.
QComboBox *StitchSettingsPanel::sizeDropdown(const std::function<void(const QString &)> &onChanged)
{
    auto *dropdown = new QComboBox;
    dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sizes the box for four characters rather than its longest entry, so a long translation
    // cannot force the panel wider.
    dropdown->setMinimumContentsLength(4);
    dropdown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dropdown->addItem(text("image_tools.stitch.size_none", "不统一"), QStringLiteral("none"));
    dropdown->addItem(text("image_tools.stitch.size_min", "最小值"), QStringLiteral("min"));
    dropdown->addItem(text("image_tools.stitch.size_max", "最大值"), QStringLiteral("max"));
    // The median entry carries the code "avg"; the settings must hold that same code for it to be
    // selected.
    dropdown->addItem(text("image_tools.stitch.size_median", "中位数"), QStringLiteral("avg"));
    // activated fires on a choice by the user and not on setCurrentIndex, so filling the list from
    // setValues does not report a change back.
    connect(dropdown, &QComboBox::activated, this, [dropdown, onChanged](int index) {
        const QString code = dropdown->itemData(index).toString();
        if (index >= 0 && !code.isEmpty() && onChanged)
            onChanged(code);
    });
    return dropdown;
}

QWidget *StitchSettingsPanel::buildSizeSection()
{
    // Puts a caption and its dropdown on one line, the dropdown taking the spare width. The
    // caption text also goes to nameByLabel, so the two are tied together.
    const auto row = [this](const QString &label, QComboBox *dropdown) {
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(makeTextLabel(label, m_theme.textTheme.bodyMedium, m_theme.colorScheme.onSurface, holder));
        nameByLabel(dropdown, label);
        line->addWidget(dropdown, 1);
        return holder;
    };
    m_widthMode = sizeDropdown([this](const QString &code) { Q_EMIT widthModeChanged(code); });
    m_widthMode->setObjectName(MCPDebugKeys::stitchWidthMode());
    m_heightMode = sizeDropdown([this](const QString &code) { Q_EMIT heightModeChanged(code); });
    m_heightMode->setObjectName(MCPDebugKeys::stitchHeightMode());

    const SemanticColors semantic = ThemeDataVisualX::semantic(m_theme);
    auto *stats = new QFrame;
    m_stats = stats;
    stats->setObjectName(MCPDebugKeys::stitchSizeStats());
    // The rule selects by the literal id stitch_size_stats, so the object name set above must be
    // that text or the box loses its background and border. Selecting by id also keeps the border
    // off the labels inside.
    stats->setStyleSheet(
        QStringLiteral("#stitch_size_stats { background: %1; border: 1px solid %2; "
                       "border-radius: 10px; }")
            .arg(cssColor(semantic.surfaceSubtle.isValid() ? semantic.surfaceSubtle : m_theme.colorScheme.surface),
                 cssColor(m_theme.divider.color)));
    auto *column = new QVBoxLayout(stats);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    QLabel *heading = makeTextLabel(text("image_tools.stitch.size_stats", "图片尺寸统计"), m_theme.textTheme.labelLarge,
                                    m_theme.colorScheme.onSurface, stats);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    // Each call appends a new empty label to the column, so the order of the calls below is the
    // order on screen: width, height, divider, target. updateSizeInfo writes the texts.
    const auto line = [&] {
        QLabel *label = makeTextLabel({}, m_theme.textTheme.bodySmall, semantic.textSecondary, stats);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    m_widthLine = line();
    m_widthLine->setObjectName(MCPDebugKeys::stitchWidthStats());
    m_heightLine = line();
    m_heightLine->setObjectName(MCPDebugKeys::stitchHeightStats());
    m_targetDivider = makeDividerLine(m_theme, Qt::Horizontal, stats);
    column->addWidget(m_targetDivider);
    m_targetLine = line();
    m_targetLine->setObjectName(MCPDebugKeys::stitchTargetSize());
    // Replaces the secondary text colour from the helper with the accent, setting the target size
    // apart from the measured ranges.
    applyTextStyle(m_targetLine, m_theme.textTheme.bodySmall, stitchTertiary(m_theme));

    return new SettingsSection(m_theme, text("image_tools.stitch.size_settings", "统一尺寸"),
                               QStringLiteral("photo_size_select_large"),
                               {row(text("image_tools.stitch.unified_width", "统一宽度："), m_widthMode),
                                row(text("image_tools.stitch.unified_height", "统一高度："), m_heightMode), stats});
}

// Writes the whole state into the controls; call it after every change of the settings or the
// selection. It is also what makes a clicked option appear chosen, since the tiles undo their own
// toggling.
void StitchSettingsPanel::setValues(const StitchSettings &settings, const QList<StitchImageItem> &selected)
{
    for (QToolButton *tile : m_directionTiles)
        tile->setChecked(tile->property("code").toString() == settings.direction);
    m_columns->setValue(settings.columns);
    // The column count matters only to a grid. The value is set even while the slider is hidden,
    // so it is right when the grid is chosen.
    m_columns->setVisible(settings.direction == QLatin1String("grid"));
    m_spacing->setValue(settings.spacing);

    const bool transparent = !settings.backgroundColor.has_value();
    m_transparentCheck->setVisible(transparent);
    QFont font = m_transparentLabel->font();
    font.setBold(transparent);
    m_transparentLabel->setFont(font);
    const QColor accent = stitchTertiary(m_theme);
    QColor fill = accent;
    fill.setAlphaF(0.12);
    // The chosen state has a 2px accent border and a tinted fill, the other a 1px divider border
    // and no fill. The first arg call fills %1, and the second fills %2 and %3 together.
    m_transparent->setStyleSheet(
        QStringLiteral("QPushButton { border: %1px solid %2; border-radius: 10px; background: %3; text-align: left; }")
            .arg(transparent ? 2 : 1)
            .arg(cssColor(transparent ? accent : m_theme.divider.color),
                 transparent ? cssColor(fill) : QStringLiteral("transparent")));
    // The picker needs some colour, so it shows white while the background is transparent. The
    // settings themselves keep no colour.
    m_color->setColor(settings.backgroundColor.value_or(QColor(Qt::white)));
    const QString format = settings.outputFormat.toLower();
    // The format is lower-cased first, so "PNG" counts as PNG too. With the default "jpg" the note
    // appears as soon as the background is transparent.
    m_transparentJpgNote->setVisible(transparent && format != QLatin1String("png"));

    {
        // Keeps the dropdowns silent while their index is set from code; the signals return at the
        // end of this block. findData gives -1 for an unknown code, which leaves the dropdown with
        // nothing selected.
        const QSignalBlocker blockWidth(m_widthMode);
        const QSignalBlocker blockHeight(m_heightMode);
        m_widthMode->setCurrentIndex(m_widthMode->findData(settings.widthMode));
        m_heightMode->setCurrentIndex(m_heightMode->findData(settings.heightMode));
    }
    updateSizeInfo(selected, settings);
    setOutputValues(settings);
}

// Fills the statistics box from the selected pictures and the two size modes, which may yield a
// target width, a target height, both or neither.
void StitchSettingsPanel::updateSizeInfo(const QList<StitchImageItem> &selected, const StitchSettings &settings)
{
    const std::optional<StitchSizeStats> stats = stitchSizeStats(selected, settings.widthMode, settings.heightMode);
    // Without pictures there are no statistics and the whole box is hidden. The labels inside keep
    // their last texts until pictures return.
    m_stats->setVisible(stats.has_value());
    if (!stats)
        return;
    m_widthLine->setText(i18n::tr(&m_container, QStringLiteral("image_tools.stitch.size_range"),
                                  QStringLiteral("宽: {min} ~ {max} (中位数: {median})"),
                                  {{QStringLiteral("min"), stats->minWidth},
                                   {QStringLiteral("max"), stats->maxWidth},
                                   {QStringLiteral("median"), stats->medianWidth}}));
    m_heightLine->setText(i18n::tr(&m_container, QStringLiteral("image_tools.stitch.height_range"),
                                   QStringLiteral("高: {min} ~ {max} (中位数: {median})"),
                                   {{QStringLiteral("min"), stats->minHeight},
                                    {QStringLiteral("max"), stats->maxHeight},
                                    {QStringLiteral("median"), stats->medianHeight}}));
    // One unified side is enough to show the target line; with neither, the divider goes too, so
    // it does not hang below the ranges.
    const bool target = stats->targetWidth || stats->targetHeight;
    m_targetDivider->setVisible(target);
    m_targetLine->setVisible(target);
    if (target) {
        const QString original = text("image_tools.stitch.original_size", "原始");
        // A side without a target is shown as the word for "original". A target width of 800 with
        // no target height reads "800×原始" in the fallback texts.
        const auto shown = [&original](const std::optional<int> &value) {
            return value ? QString::number(*value) : original;
        };
        m_targetLine->setText(i18n::tr(&m_container, QStringLiteral("image_tools.stitch.target_size"),
                                       QStringLiteral("目标尺寸: {width}×{height}"),
                                       {{QStringLiteral("width"), shown(stats->targetWidth)},
                                        {QStringLiteral("height"), shown(stats->targetHeight)}}));
    }
}

QStringList StitchSettingsPanel::statsLines() const
{
    QStringList lines{m_widthLine->text(), m_heightLine->text()};
    // Visibility is asked relative to the box, so the answer is right even while the panel itself
    // is not on screen; isVisible would then be false.
    if (m_targetLine->isVisibleTo(m_stats))
        lines << m_targetLine->text();
    return lines;
}

bool StitchSettingsPanel::showsTransparentCheck() const
{
    // Relative to the button for the same reason: it tells whether setValues showed the mark, not
    // whether the panel is open.
    return m_transparentCheck->isVisibleTo(m_transparent);
}

// Finds a tile by its code, not its translated label; nullptr if no tile has that code.
QToolButton *StitchSettingsPanel::directionTile(const QString &code) const
{
    for (QToolButton *tile : m_directionTiles) {
        if (tile->property("code").toString() == code)
            return tile;
    }
    return nullptr;
}
