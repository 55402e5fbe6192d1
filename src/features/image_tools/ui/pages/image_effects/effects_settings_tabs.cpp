/*
 * Builds the settings side of the effects editor: four scrolling tabs under one tab bar, each
 * ending in the same output settings. Data runs in a circle. EffectsSettingsArea::setValues passes
 * the full set of values down to each tab and its controls; a user's edit goes through
 * EffectsTabView::change, which alters a copy and emits it upwards without storing it. The edit
 * takes hold once the owner sends the values back through setValues. Each tab therefore needs the
 * current full set, since an edit emits every field and not just the one that changed.
 */
#include "features/image_tools/ui/pages/image_effects/effects_settings_tabs.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"
#include "features/image_tools/ui/widgets/setting_tiles.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>

#include <cmath>

namespace {

// Sets how fine a drag can be: over a range of -100 to 100 one step is 0.2, over 0.1 to 3 it is
// 0.0029.
constexpr int kSliderSteps = 1000;
constexpr int kGridSpacing = 8;
constexpr double kMinTileWidth = 96;
// Width divided by height. FilterGrid divides by it to get a tile's height, so a tile 96 wide is
// about 117 high.
constexpr double kTileWidthToHeight = 0.82;

// The fallback texts contain Chinese literals, so key and fallback are both read as UTF-8 before
// the lookup.
QString effectsText(ProviderContainer &container, const char *key, const char *fallback, const TrArgs &args = {})
{
    return i18n::tr(&container, QString::fromUtf8(key), QString::fromUtf8(fallback), args);
}

// Cuts the fraction off instead of rounding: 7.9 with "px" reads "7px". The unit is read as
// Latin-1, so a unit outside that set would come out garbled.
std::optional<QString> wholeWith(double value, const char *unit)
{
    return QString::number(qint64(std::trunc(value))) + QLatin1String(unit);
}

QLabel *mutedNote(const ThemeData &theme, const QString &text, QWidget *parent)
{
    QLabel *label =
        makeTextLabel(text, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// --- EffectsSlider ---------------------------------------------------------

EffectsSlider::EffectsSlider(const ThemeData &theme, const QString &label, double min, double max, int decimals,
                             QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_min(min)
    , m_max(max)
    , m_decimals(decimals)
{
    keepThemeCurrent(this, m_theme);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *name = new ElidingLabel(this);
    applyTextStyle(name, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
    name->setFullText(label);
    header->addWidget(name, 1);
    m_badge = new QLabel(this);
    m_badge->setObjectName(MCPDebugKeys::effectsSliderBadge());
    m_badge->setAlignment(Qt::AlignCenter);
    header->addWidget(m_badge);
    column->addLayout(header);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(MCPDebugKeys::effectsSlider());
    m_slider->setAccessibleName(label);
    m_slider->setRange(0, kSliderSteps);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        // Maps the position 0..1000 linearly onto the range: 550 on a slider from -100 to 100
        // gives 10. The result is emitted but not stored, so the badge keeps its old number until
        // setValue is called with the new one.
        const double next = m_min + (m_max - m_min) * position / kSliderSteps;
        if (next != m_value)
            Q_EMIT valueChanged(next);
    });
    column->addWidget(m_slider);
    // Has to come last, because setValue writes to both the badge and the slider.
    setValue(m_min);
}

EffectsSlider::~EffectsSlider() = default;

QString EffectsSlider::badgeTextFor(double value, int decimals)
{
    // Truncates like EffectsActions::parametersFor, so for whole-number settings the badge shows
    // the number a save will use: 12.9 reads "12". With decimals the text is rounded instead, and
    // 1.0 with two decimals reads "1.00".
    if (decimals < 1)
        return QString::number(qint64(std::trunc(value)));
    return QString::number(value, 'f', decimals);
}

QString EffectsSlider::badgeText() const
{
    return m_badge->text();
}

void EffectsSlider::setValue(double value)
{
    m_value = value;
    m_badge->setText(badgeTextFor(value, m_decimals));
    const bool highlighted = value != (m_min + m_max) / 2;
    // Setting a style sheet makes Qt restyle the label, so during a drag it is skipped unless the
    // highlight flips. The check for an empty sheet makes the first call apply one whatever
    // m_highlighted starts as.
    if (highlighted != m_highlighted || m_badge->styleSheet().isEmpty()) {
        m_highlighted = highlighted;
        const ColorScheme &scheme = m_theme.colorScheme;
        m_badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 2px 8px; %3 }")
                .arg(cssColor(highlighted ? scheme.primaryContainer : scheme.surfaceContainerLow),
                     cssColor(highlighted ? scheme.primary : scheme.onSurface),
                     highlighted ? QStringLiteral("font-weight: bold;") : QString()));
    }
    // Without the blocker, moving the slider here would emit valueChanged and feed a rounded value
    // back as if the user had set it. Gamma 1.0 lands on step 310, which reads back as 0.999.
    const QSignalBlocker blocker(m_slider);
    const double span = m_max - m_min;
    // The handle is clamped to the range, while m_value and the badge keep the number as given. An
    // empty range puts the handle at 0 and avoids the division by zero.
    m_slider->setValue(span <= 0 ? 0
                                 : int(std::lround((std::clamp(value, m_min, m_max) - m_min) / span * kSliderSteps)));
}

// --- EffectsOutputSettings -------------------------------------------------

EffectsOutputSettings::EffectsOutputSettings(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QWidget(parent)
{
    // The row and the field are created without a parent and handed to the section below, which
    // arranges them under one heading.
    m_folder =
        new OutputFolderRow(theme, effectsText(container, "image_tools.effects.select_output_dir", "点击选择输出目录"));
    connect(m_folder, &QPushButton::clicked, this, [this] { Q_EMIT chooseFolderRequested(); });
    m_folder->setObjectName(MCPDebugKeys::effectsOutputFolder());
    m_suffix = new ControlledSettingTextField(
        theme, QString(),
        {.label = effectsText(container, "image_tools.effects.file_suffix", "文件后缀"),
         .hint = QStringLiteral("_effect"),
         .suffix = {},
         .helper = effectsText(container, "image_tools.effects.default_suffix", "留空时将使用默认后缀 _effect")});
    connect(m_suffix, &ControlledSettingTextField::textChanged, this,
            [this](const QString &suffix) { Q_EMIT suffixChanged(suffix); });
    m_suffix->setObjectName(MCPDebugKeys::effectsSuffixField());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SettingsSection(theme,
                                          effectsText(container, "image_tools.effects.output_settings", "输出设置"),
                                          QStringLiteral("folder"), {m_folder, m_suffix}));
}

EffectsOutputSettings::~EffectsOutputSettings() = default;

// Shows the folder and suffix it is given. Edits leave through chooseFolderRequested and
// suffixChanged, and this class keeps no copy of either value.
void EffectsOutputSettings::setValues(const QString &outputDir, const QString &suffix)
{
    m_folder->setFolder(outputDir);
    m_suffix->setValue(suffix);
}

// --- EffectsTabView --------------------------------------------------------

EffectsTabView::EffectsTabView(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : QScrollArea(parent)
    , m_container(container)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    // Only the frame that scrolls the tab: as a Tab stop it would take the focus with no name or ring.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setObjectName(MCPDebugKeys::effectsTabContent());
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // The output settings go into the column first and the stretch after them. addRow later places
    // each tab's own rows above, and the stretch takes up spare height at the bottom.
    m_output = new EffectsOutputSettings(container, theme, m_content);
    connect(m_output, &EffectsOutputSettings::chooseFolderRequested, this, &EffectsTabView::chooseFolderRequested);
    connect(m_output, &EffectsOutputSettings::suffixChanged, this, &EffectsTabView::suffixChanged);
    column->addWidget(m_output);
    column->addStretch(1);
    setWidget(m_content);
    // These two lines must come after setWidget, because QScrollArea::setWidget turns the
    // content's background filling on. Done earlier, the setting would be overwritten and the
    // panel's background hidden.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

EffectsTabView::~EffectsTabView() = default;

// Inserts right before the output settings, so rows appear in the order of the calls. The first
// row goes in at index 0 and pushes the output settings to 1, the next goes in at 1, and so on.
// The layout gives the row its parent.
void EffectsTabView::addRow(QWidget *row)
{
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    column->insertWidget(column->indexOf(m_output), row);
}

// The tabs' overrides call this first, so that m_values, from which change starts, matches what
// their controls are about to show.
void EffectsTabView::setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix)
{
    m_values = values;
    m_output->setValues(outputDir, suffix);
}

// Runs the edit on a copy of the last values received and emits the whole copy. m_values stays as
// it was until setValues brings the new set, so an owner that ignores the signal leaves the old
// values in force. The edit runs before this returns, so it may capture locals by reference.
void EffectsTabView::change(const std::function<void(EffectsAdjustments &)> &edit)
{
    EffectsAdjustments next = m_values;
    edit(next);
    Q_EMIT adjustmentsChanged(next);
}

QString EffectsTabView::text(const char *key, const char *fallback) const
{
    return effectsText(m_container, key, fallback);
}

// --- ColorAdjustTab --------------------------------------------------------

ColorAdjustTab::ColorAdjustTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : EffectsTabView(container, theme, parent)
{
    setObjectName(MCPDebugKeys::effectsAdjustTab());
    struct Row
    {
        const char *key;
        const char *fallback;
        const char *name;
        double min;
        double max;
        int decimals;
        // A pointer to member lets one loop and one handler serve all five sliders; each handler
        // writes to the field named in its row.
        double EffectsAdjustments::*field;
    };
    const Row rows[] = {
        {"image_tools.effects.brightness", "亮度", "brightness", -100, 100, 0, &EffectsAdjustments::brightness},
        {"image_tools.effects.contrast", "对比度", "contrast", -100, 100, 0, &EffectsAdjustments::contrast},
        {"image_tools.effects.saturation", "饱和度", "saturation", -100, 100, 0, &EffectsAdjustments::saturation},
        {"image_tools.effects.hue", "色相", "hue", -180, 180, 0, &EffectsAdjustments::hue},
        {"image_tools.effects.gamma", "Gamma", "gamma", 0.1, 3, 2, &EffectsAdjustments::gamma}};
    for (int i = 0; i < 5; ++i) {
        const Row row = rows[i];
        m_sliders[i] = new EffectsSlider(theme, text(row.key, row.fallback), row.min, row.max, row.decimals);
        // The field is captured by value because row ends with the loop pass, while the handler
        // lives as long as the slider.
        connect(m_sliders[i], &EffectsSlider::valueChanged, this,
                [this, field = row.field](double value) { change([&](EffectsAdjustments &v) { v.*field = value; }); });
        m_sliders[i]->setObjectName(QStringLiteral("effects_%1").arg(QLatin1String(row.name)));
        addRow(m_sliders[i]);
    }
    auto *presets = new QWidget;
    auto *presetColumn = new QVBoxLayout(presets);
    presetColumn->setContentsMargins(0, 4, 0, 0);
    presetColumn->setSpacing(8);
    QLabel *heading = makeTextLabel(text("image_tools.effects.quick_presets", "快速预设"), theme.textTheme.titleSmall,
                                    theme.colorScheme.onSurface, presets);
    presetColumn->addWidget(heading);
    auto *chips = new QWidget(presets);
    auto *wrap = new WrapLayout(chips, 8, 8);
    // The labels here and the names below are matched by index and cast to Preset, so the three
    // orders must agree. A preset added in the middle of one list would put wrong captions on the
    // buttons after it.
    const std::pair<const char *, const char *> labels[] = {{"image_tools.effects.auto_optimize", "自动优化"},
                                                            {"image_tools.effects.high_contrast", "高对比度"},
                                                            {"image_tools.effects.soft", "柔和"},
                                                            {"image_tools.effects.vivid", "鲜艳"}};
    const char *names[] = {"auto_optimize", "high_contrast", "soft", "vivid"};
    for (int i = 0; i < 4; ++i) {
        QPushButton *chip = makeOutlinedButton(text(labels[i].first, labels[i].second), {}, theme, chips);
        chip->setObjectName(QStringLiteral("effects_preset_%1").arg(QLatin1String(names[i])));
        const auto preset = Preset(i);
        // A preset is an ordinary edit of several fields at once, so it leaves as a single
        // adjustmentsChanged and the sliders follow when the values return.
        connect(chip, &QPushButton::clicked, this,
                [this, preset] { change([preset](EffectsAdjustments &v) { applyPreset(preset, v); }); });
        wrap->addWidget(chip);
        m_presets[i] = chip;
    }
    presetColumn->addWidget(chips);
    addRow(presets);
}

ColorAdjustTab::~ColorAdjustTab() = default;

// Writes just the fields a preset names and leaves the others, hue and gamma included, as they
// are. Vivid sets saturation alone: chosen after high contrast it gives brightness 0, contrast 40
// and saturation 50.
void ColorAdjustTab::applyPreset(Preset preset, EffectsAdjustments &v)
{
    switch (preset) {
    case Preset::autoOptimize:
        v.brightness = 10;
        v.contrast = 15;
        v.saturation = 10;
        break;
    case Preset::highContrast:
        v.brightness = 0;
        v.contrast = 40;
        v.saturation = 20;
        break;
    case Preset::soft:
        v.brightness = 10;
        v.contrast = -10;
        v.saturation = -20;
        break;
    case Preset::vivid:
        v.saturation = 50;
        break;
    }
}

// Safe to call in answer to adjustmentsChanged: EffectsSlider::setValue blocks its slider's
// signals, so no new edit is emitted and the circle stops here.
void ColorAdjustTab::setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix)
{
    EffectsTabView::setValues(values, outputDir, suffix);
    brightness()->setValue(values.brightness);
    contrast()->setValue(values.contrast);
    saturation()->setValue(values.saturation);
    hue()->setValue(values.hue);
    gamma()->setValue(values.gamma);
}

// --- Filters ---------------------------------------------------------------

FilterTile::FilterTile(const ThemeData &theme, FilterOption option, QString label, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_option(std::move(option))
    , m_label(std::move(label))
{
    keepThemeCurrent(this, m_theme);
    setObjectName(QStringLiteral("effects_filter_%1").arg(m_option.id));
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_label);
}

FilterTile::~FilterTile() = default;

// Called for every tile whenever values arrive, so an unchanged state returns early and at most
// the old and the new choice are repainted.
void FilterTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void FilterTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the tile cancels the tap, as with a button. The tile does not mark itself
    // as selected; that follows from FilterGrid::setSelected once the new filter comes back.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void FilterTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    // An option without a colour of its own borrows the theme's primary colour for its selected
    // outline, tint and label.
    const QColor accent = m_option.color.value_or(scheme.primary);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the centre of a one pixel pen on a pixel, which keeps the outline
    // sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selected) {
        QColor tint = accent;
        tint.setAlphaF(0.12f);
        painter.setBrush(tint);
        painter.setPen(QPen(accent, 2));
    } else {
        painter.setBrush(scheme.surfaceContainerLow);
        painter.setPen(QPen(ThemeDataVisualX::semantic(m_theme).border, 1));
    }
    painter.drawRoundedRect(box, 10, 10);

    QFont font = this->font();
    font.setPixelSize(12);
    font.setBold(m_selected);
    const QFontMetrics metrics(font);
    const int labelHeight = metrics.lineSpacing() * 2;
    const int inset = 8;
    // The swatch shrinks with the tile and leaves room for two label lines.
    const int side = std::max(12, std::min(width() - 2 * inset, height() - labelHeight - 3 * inset));
    const QRectF swatch((width() - side) / 2.0, inset, side, side);
    painter.setPen(Qt::NoPen);
    if (m_option.color) {
        painter.setBrush(*m_option.color);
        painter.drawRoundedRect(swatch, 8, 8);
    } else {
        // Without a colour, as for the "none" option, a neutral box with an icon takes the place
        // of the swatch.
        painter.setBrush(scheme.surfaceContainerHighest);
        painter.drawRoundedRect(swatch, 8, 8);
        const int iconSize = std::max(12, side / 2);
        painter.drawPixmap(
            QPointF(swatch.center().x() - iconSize / 2.0, swatch.center().y() - iconSize / 2.0),
            AppIcons::pixmap(QStringLiteral("block"), scheme.onSurfaceVariant, iconSize, devicePixelRatioF()));
    }
    painter.setFont(font);
    painter.setPen(m_selected ? accent : scheme.onSurface);
    const QRectF textBox(4, swatch.bottom() + inset / 2.0, width() - 8, height() - swatch.bottom() - inset / 2.0 - 4);
    // At most two lines: the text is cut where the box ends.
    QString shown = m_label;
    // Estimates two lines as twice the box's width. The 8 pixels taken off leave slack, because
    // word wrapping seldom fills the first line to its end.
    if (metrics.horizontalAdvance(shown) > textBox.width() * 2)
        shown = metrics.elidedText(shown, Qt::ElideRight, int(textBox.width() * 2) - 8);
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
}

FilterGrid::FilterGrid(ProviderContainer &container, const ThemeData &theme,
                       std::function<void(const QString &)> onPicked, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::effectsFilterGrid());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the grid would get a height
    // that does not follow its column count.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const FilterOption &option : FiltersTab::options()) {
        const QString id = option.id;
        auto *tile = new FilterTile(theme, option, FiltersTab::filterLabel(container, option), this);
        // The callback and the id are copied into each handler, so neither depends on the
        // constructor's arguments or on the loop variable.
        connect(tile, &FilterTile::tapped, this, [onPicked, id] { onPicked(id); });
        m_tiles << tile;
    }
}

FilterGrid::~FilterGrid() = default;

int FilterGrid::columnsFor(double width)
{
    return AppLayoutConstraints::gridCrossAxisCount(width, 4, kMinTileWidth);
}

// Returns null for an id that no tile carries, so callers have to check.
FilterTile *FilterGrid::tile(const QString &id) const
{
    for (FilterTile *tile : m_tiles) {
        if (tile->option().id == id)
            return tile;
    }
    return nullptr;
}

// Compares every tile with the id, which keeps at most one of the different filters marked; an
// unknown id clears them all.
void FilterGrid::setSelected(const QString &id)
{
    for (FilterTile *tile : m_tiles)
        tile->setSelected(tile->option().id == id);
}

// Must use the same columns, spacing and ratio as resizeEvent, or the last row would be cut off or
// leave a gap. With three columns at a width of 340, nine tiles fill 3 rows, each tile is (340 -
// 16) / 3 = 108 wide, and the height is 3 * 108 / 0.82 + 16 = 411.1, rounded up to 412.
int FilterGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Adding columns - 1 rounds the division up, so a partly filled last row counts: 9 tiles in 4
    // columns make 3 rows.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    const double tileWidth = double(width - kGridSpacing * (columns - 1)) / columns;
    return int(std::ceil(rows * tileWidth / kTileWidthToHeight + kGridSpacing * (rows - 1)));
}

QSize FilterGrid::sizeHint() const
{
    return {340, heightForWidth(340)};
}

// One tile wide and no height of its own; the real height comes from heightForWidth.
QSize FilterGrid::minimumSizeHint() const
{
    return {int(kMinTileWidth), 0};
}

void FilterGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = this->columns();
    const double tileWidth = double(width() - kGridSpacing * (columns - 1)) / columns;
    const double tileHeight = tileWidth / kTileWidthToHeight;
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const int column = int(i % columns), row = int(i / columns);
        const int x = int(std::lround(column * (tileWidth + kGridSpacing)));
        const int y = int(std::lround(row * (tileHeight + kGridSpacing)));
        // Rounds the left and right edges rather than the width, so errors do not add up across a
        // row. At a width of 342 with three columns, tiles are 108.67 wide; they start at 0, 117
        // and 233, get widths of 109, 108 and 109, and the last one ends exactly at 342.
        m_tiles[i]->setGeometry(x, y, int(std::lround((column + 1) * (tileWidth + kGridSpacing) - kGridSpacing)) - x,
                                int(std::lround(tileHeight)));
    }
}

// The single list of filters, built once and shared by the grid and the label lookup. The ids
// travel in EffectsAdjustments::filter and are decoded by EffectsActions::parseFilter, so an id
// added here needs an entry there too, or it would be saved as no filter. The colours are for the
// tiles; the entry without one gets the icon instead.
const QList<FilterOption> &FiltersTab::options()
{
    static const QList<FilterOption> list{
        {QStringLiteral("none"), QStringLiteral("image_tools.effects.filter_original"), QStringLiteral("原图"), {}},
        {QStringLiteral("vintage"), QStringLiteral("image_tools.effects.filter_vintage"), QStringLiteral("复古"),
         QColor::fromRgba(0xFF795548)},
        {QStringLiteral("sepia"), QStringLiteral("image_tools.effects.filter_nostalgic"), QStringLiteral("怀旧"),
         QColor::fromRgba(0xFFFF9800)},
        {QStringLiteral("noir"), QStringLiteral("image_tools.effects.filter_bw_movie"), QStringLiteral("黑白电影"),
         QColor::fromRgba(0xFF9E9E9E)},
        {QStringLiteral("fade"), QStringLiteral("image_tools.effects.filter_faded"), QStringLiteral("褪色"),
         QColor::fromRgba(0xFF607D8B)},
        {QStringLiteral("chrome"), QStringLiteral("image_tools.effects.filter_chrome"), QStringLiteral("铬黄"),
         QColor::fromRgba(0xFFFFC107)},
        {QStringLiteral("instant"), QStringLiteral("image_tools.effects.filter_instant"), QStringLiteral("即时"),
         QColor::fromRgba(0xFF9C27B0)},
        {QStringLiteral("mono"), QStringLiteral("image_tools.effects.filter_mono"), QStringLiteral("单色"),
         QColor::fromRgba(0xFF000000)},
        {QStringLiteral("tonal"), QStringLiteral("image_tools.effects.filter_tone"), QStringLiteral("色调"),
         QColor::fromRgba(0xFF009688)}};
    return list;
}

// Finds the translation key by id in the shared list and uses the option's own label as the
// fallback text. An option whose id is not in the list keeps its label untranslated.
QString FiltersTab::filterLabel(ProviderContainer &container, const FilterOption &option)
{
    for (const FilterOption &known : options()) {
        if (known.id == option.id)
            return i18n::tr(&container, known.labelKey, option.label);
    }
    return option.label;
}

FiltersTab::FiltersTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : EffectsTabView(container, theme, parent)
{
    setObjectName(MCPDebugKeys::effectsFiltersTab());
    m_grid = new FilterGrid(container, theme,
                            [this](const QString &id) { change([id](EffectsAdjustments &v) { v.filter = id; }); });
    addRow(m_grid);
    m_intensity = new SliderSettingTile(theme, {.label = text("image_tools.effects.filter_intensity", "滤镜强度"),
                                                .min = 0,
                                                .max = 100,
                                                .valueFormatter = [](double v) { return wholeWith(v, "%"); }});
    connect(m_intensity, &SliderSettingTile::valueChanged, this,
            [this](double value) { change([value](EffectsAdjustments &v) { v.filterIntensity = value; }); });
    m_intensity->setObjectName(MCPDebugKeys::effectsFilterIntensity());
    addRow(m_intensity);
}

FiltersTab::~FiltersTab() = default;

void FiltersTab::setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix)
{
    EffectsTabView::setValues(values, outputDir, suffix);
    m_grid->setSelected(values.filter);
    // The strength has no meaning without a filter, so its row is hidden for "none". The number
    // itself is still passed on and is there again when a filter is chosen.
    m_intensity->setVisible(values.filter != QLatin1String("none"));
    m_intensity->setValue(values.filterIntensity);
}

// --- BlurSharpenTab --------------------------------------------------------

QString BlurSharpenTab::blurTypeDescription(ProviderContainer &container, const QString &type)
{
    if (type == QLatin1String("gaussian"))
        return effectsText(container, "image_tools.effects.gaussian_desc",
                           "高斯模糊：均匀柔和的模糊效果，模拟失焦的朦胧感");
    if (type == QLatin1String("motion"))
        return effectsText(container, "image_tools.effects.motion_desc", "运动模糊：模拟物体快速移动时出现的拖影效果");
    if (type == QLatin1String("radial"))
        return effectsText(container, "image_tools.effects.radial_desc", "径向模糊：从中心向外扩散的模糊效果");
    return {};
}

BlurSharpenTab::BlurSharpenTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : EffectsTabView(container, theme, parent)
{
    setObjectName(MCPDebugKeys::effectsBlurTab());
    m_blurAmount = new SliderSettingTile(theme, {.label = text("image_tools.effects.blur_amount", "模糊程度"),
                                                 .min = 0,
                                                 .max = 100,
                                                 .valueFormatter = [](double v) { return wholeWith(v, "%"); }});
    connect(m_blurAmount, &SliderSettingTile::valueChanged, this,
            [this](double value) { change([value](EffectsAdjustments &v) { v.blurAmount = value; }); });
    m_blurAmount->setObjectName(MCPDebugKeys::effectsBlurAmount());
    auto *chips = new QWidget;
    auto *wrap = new WrapLayout(chips, 8, 8);
    const std::tuple<const char *, const char *, const char *> types[] = {
        {"gaussian", "image_tools.effects.blur_gaussian", "高斯模糊"},
        {"motion", "image_tools.effects.blur_motion", "运动模糊"},
        {"radial", "image_tools.effects.blur_radial", "径向模糊"}};
    for (const auto &[id, key, fallback] : types) {
        const QString type = QString::fromLatin1(id);
        QPushButton *chip = makeChoiceChip(theme, text(key, fallback), {}, chips);
        chip->setObjectName(QStringLiteral("effects_blur_%1").arg(type));
        // By the time clicked arrives, the chip has already toggled itself. Setting it back to
        // what m_values says undoes that, so a click on the current type cannot leave no chip
        // checked, and it emits no edit either.
        connect(chip, &QPushButton::clicked, this, [this, chip, type] {
            chip->setChecked(m_values.blurType == type); // the page decides what shows
            if (m_values.blurType != type)
                change([type](EffectsAdjustments &v) { v.blurType = type; });
        });
        wrap->addWidget(chip);
        // The id is kept beside its chip, because setValues and blurTypeChip look chips up by it.
        // The ids are also the strings EffectsActions::parseBlurType reads.
        m_chips.append({type, chip});
    }
    m_description = mutedNote(theme, {}, nullptr);
    m_description->setObjectName(MCPDebugKeys::effectsBlurDescription());
    // Amount, chips and description share one section, so hiding the description later closes its
    // gap without moving the other rows to another place.
    addRow(new SettingsSection(theme, text("image_tools.effects.blur_effect", "模糊效果"), QStringLiteral("blur_on"),
                               {m_blurAmount, chips, m_description}));

    m_sharpen = new SliderSettingTile(theme, {.label = text("image_tools.effects.sharpen_amount", "锐化程度"),
                                              .min = 0,
                                              .max = 100,
                                              .valueFormatter = [](double v) { return wholeWith(v, "%"); }});
    connect(m_sharpen, &SliderSettingTile::valueChanged, this,
            [this](double value) { change([value](EffectsAdjustments &v) { v.sharpenAmount = value; }); });
    m_sharpen->setObjectName(MCPDebugKeys::effectsSharpenAmount());
    m_note = mutedNote(theme,
                       text("image_tools.effects.sharpen_preview_note",
                            "预览中通过对比度增强模拟锐化效果，实际保存时将使用真正的锐化算法"),
                       nullptr);
    m_note->setObjectName(MCPDebugKeys::effectsSharpenNote());
    addRow(new SettingsSection(theme, text("image_tools.effects.sharpen_effect", "锐化效果"), QStringLiteral("deblur"),
                               {m_sharpen, m_note}));
}

BlurSharpenTab::~BlurSharpenTab() = default;

QPushButton *BlurSharpenTab::blurTypeChip(const QString &type) const
{
    for (const auto &[id, chip] : m_chips) {
        if (id == type)
            return chip;
    }
    // Reached when no chip has this type; the caller gets null.
    return nullptr;
}

void BlurSharpenTab::setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix)
{
    EffectsTabView::setValues(values, outputDir, suffix);
    m_blurAmount->setValue(values.blurAmount);
    // Checks the chips from the values rather than from the clicks, so a change that comes from
    // elsewhere is shown as well.
    for (const auto &[id, chip] : m_chips)
        chip->setChecked(id == values.blurType);
    m_description->setText(blurTypeDescription(m_container, values.blurType));
    // The text has to be set before this line, since its emptiness is part of the test. At a blur
    // of 0 the explanation stays hidden whatever type is chosen.
    m_description->setVisible(values.blurAmount > 0 && !m_description->text().isEmpty());
    m_sharpen->setValue(values.sharpenAmount);
    // The note concerns the preview of sharpening, so it appears once the amount is above 0.
    m_note->setVisible(values.sharpenAmount > 0);
}

// --- BorderTab -------------------------------------------------------------

BorderTab::BorderTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent)
    : EffectsTabView(container, theme, parent)
{
    setObjectName(MCPDebugKeys::effectsBorderTab());
    m_switch = new SwitchSettingTile(theme, text("image_tools.effects.add_border", "添加边框"),
                                     text("image_tools.effects.border_desc", "为图片添加装饰边框"));
    connect(m_switch, &SwitchSettingTile::valueChanged, this,
            [this](bool on) { change([on](EffectsAdjustments &v) { v.enableBorder = on; }); });
    m_switch->setObjectName(MCPDebugKeys::effectsBorderSwitch());
    addRow(m_switch);
    m_width = new SliderSettingTile(theme, {.label = text("image_tools.effects.border_width", "边框宽度"),
                                            .min = 1,
                                            .max = 50,
                                            .valueFormatter = [](double v) { return wholeWith(v, "px"); }});
    connect(m_width, &SliderSettingTile::valueChanged, this, [this](double value) {
        // The slider gives a double while the model stores whole pixels, so 12.8 becomes 12, the
        // same number wholeWith shows. The minimum of 1 keeps the width from falling to 0 while
        // the border is on.
        change([value](EffectsAdjustments &v) { v.borderWidth = int(std::trunc(value)); });
    });
    m_width->setObjectName(MCPDebugKeys::effectsBorderWidth());
    addRow(m_width);
    // The eight colours are the swatches offered in the picker. All are opaque, and white matches
    // the default of EffectsAdjustments.
    m_color =
        new ColorPickerTile(&container, theme, text("image_tools.effects.border_color", "边框颜色"),
                            {QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFF44336),
                             QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFFFFEB3B), QColor::fromRgba(0xFF4CAF50),
                             QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF9C27B0)});
    connect(m_color, &ColorPickerTile::colorChanged, this,
            [this](const QColor &color) { change([color](EffectsAdjustments &v) { v.borderColor = color; }); });
    m_color->setObjectName(MCPDebugKeys::effectsBorderColor());
    addRow(m_color);
    m_radius = new SliderSettingTile(theme, {.label = text("image_tools.effects.border_radius", "圆角"),
                                             .min = 0,
                                             .max = 100,
                                             .valueFormatter = [](double v) { return wholeWith(v, "px"); }});
    connect(m_radius, &SliderSettingTile::valueChanged, this, [this](double value) {
        // Truncated like the width, but from 0, which means square corners.
        change([value](EffectsAdjustments &v) { v.borderRadius = int(std::trunc(value)); });
    });
    m_radius->setObjectName(MCPDebugKeys::effectsBorderRadius());
    addRow(m_radius);
}

BorderTab::~BorderTab() = default;

void BorderTab::setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix)
{
    EffectsTabView::setValues(values, outputDir, suffix);
    m_switch->setValue(values.enableBorder);
    m_width->setValue(values.borderWidth);
    m_color->setColor(values.borderColor);
    m_radius->setValue(values.borderRadius);
    // Width, colour and radius are shown together with the switch. Turning it off hides the rows
    // and does not reset the values, so turning it on again brings the earlier border back.
    m_width->setVisible(values.enableBorder);
    m_color->setVisible(values.enableBorder);
    m_radius->setVisible(values.enableBorder);
}

// --- EffectsSettingsArea ---------------------------------------------------

EffectsSettingsArea::EffectsSettingsArea(ProviderContainer &container, const ThemeData &theme, int initialTab,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::effectsSettingsArea());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(MCPDebugKeys::effectsTabBar());
    // The tabs keep their natural width instead of stretching, and labels are not shortened. If
    // even the tabs without icons do not fit, the bar offers scroll buttons.
    m_tabBar->setExpanding(false);
    m_tabBar->setDrawBase(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setElideMode(Qt::ElideNone);
    const std::tuple<const char *, const char *, const char *> tabs[] = {
        {"tune", "image_tools.effects.tab_adjust", "调色"},
        {"filter_vintage", "image_tools.effects.tab_filter", "滤镜"},
        {"blur_on", "image_tools.effects.tab_blur", "模糊"},
        {"border_style", "image_tools.effects.tab_border", "边框"}};
    for (const auto &[icon, key, fallback] : tabs) {
        // The icons are kept here as well as in the bar, because fitTabs removes them from the bar
        // and needs a source to put them back from.
        m_tabIcons << AppIcons::icon(QString::fromLatin1(icon), theme.colorScheme.primary, 18);
        m_tabBar->addTab(m_tabIcons.last(), effectsText(container, key, fallback));
    }
    column->addWidget(m_tabBar);
    column->addWidget(makeDividerLine(theme, Qt::Horizontal, this));
    m_stack = new QStackedWidget(this);
    m_adjust = new ColorAdjustTab(container, theme);
    m_filters = new FiltersTab(container, theme);
    m_blur = new BlurSharpenTab(container, theme);
    m_border = new BorderTab(container, theme);
    // This order must match the tabs above, because the bar's index is used directly as the index
    // in the stack. The tabs' signals are passed on unchanged, so the owner connects to this
    // widget and need not know which tab an edit came from.
    for (EffectsTabView *tab : {static_cast<EffectsTabView *>(m_adjust), static_cast<EffectsTabView *>(m_filters),
                                static_cast<EffectsTabView *>(m_blur), static_cast<EffectsTabView *>(m_border)}) {
        connect(tab, &EffectsTabView::adjustmentsChanged, this, &EffectsSettingsArea::adjustmentsChanged);
        connect(tab, &EffectsTabView::chooseFolderRequested, this, &EffectsSettingsArea::chooseFolderRequested);
        connect(tab, &EffectsTabView::suffixChanged, this, &EffectsSettingsArea::suffixChanged);
        m_stack->addWidget(tab);
    }
    column->addWidget(m_stack, 1);
    connect(m_tabBar, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // A start index outside the four tabs is pulled to the nearest one: -1 opens the first tab and
    // 7 the last.
    m_tabBar->setCurrentIndex(std::clamp(initialTab, 0, 3));
    // Sets the page directly as well, because the bar emits currentChanged only when its index
    // changes, and it is already at 0 after the tabs were added.
    m_stack->setCurrentIndex(m_tabBar->currentIndex());
}

EffectsSettingsArea::~EffectsSettingsArea() = default;

void EffectsSettingsArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTabs();
}

// Every tab's whole label shows: the icons go where the four would not fit
// beside them (English words in the narrowest panel).
void EffectsSettingsArea::fitTabs()
{
    // The presence of the first tab's icon serves as the record of the current state, so no
    // separate flag can drift away from the bar.
    const bool withIcons = !m_tabBar->tabIcon(0).isNull();
    if (withIcons)
        m_widthWithIcons = m_tabBar->sizeHint().width();
    const bool fit = m_widthWithIcons <= width();
    if (fit == withIcons)
        return;
    for (int i = 0; i < m_tabBar->count(); ++i)
        m_tabBar->setTabIcon(i, fit ? m_tabIcons.value(i) : QIcon());
}

int EffectsSettingsArea::currentTab() const
{
    return m_tabBar->currentIndex();
}

// Updates the hidden tabs too. Each tab emits a full copy of its own m_values, so a tab left
// behind would undo edits made elsewhere: with brightness set to 20 in the first tab, choosing a
// filter from an old copy would send brightness 0 again.
void EffectsSettingsArea::setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix)
{
    m_adjust->setValues(values, outputDir, suffix);
    m_filters->setValues(values, outputDir, suffix);
    m_blur->setValues(values, outputDir, suffix);
    m_border->setValues(values, outputDir, suffix);
}
