/*
 * Builds the input rows of a tool's settings: slider, switch, choice, colour and text. Each tile
 * caches the value last passed to its setter, and user input does not touch that cache: the
 * handlers emit a signal and wait for the setter to be called again. Qt has already changed a
 * clicked chip, checkbox or drop-down by the time its handler runs, so these are put back to the
 * cached value first. The slider handle and the typed text stay where the user left them. Setters
 * update their widgets through signal blockers, or rely on signals that only user input raises, so
 * a set value is not reported back.
 */
#include "features/image_tools/ui/widgets/setting_tiles.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/label_names.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Steps of a continuous slider.
constexpr int kContinuousSteps = 1000;

// Makes a tile's title. The weight is changed on a copy of the font, which then has to be set back
// on the label. Word wrap lets a long title grow in height instead of forcing the tile wider.
QLabel *makeTileLabel(const ThemeData &theme, const QString &text, QWidget *parent)
{
    auto *label = makeTextLabel(text, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// Chips left to right, wrapping onto further rows when the panel is narrow.
// A wrapping row that asks for the height of all its rows: the panels that
// hold it lay out by size hints, which know nothing of the wrap, and would
// cut the last row off.
class WrapRow final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The minimum height depends on the width alone, so the further resize it may cause arrives at
    // the same height and the chain ends there.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // There is no layout to ask until chipRow() has installed one.
        if (layout())
            setMinimumHeight(layout()->heightForWidth(width()));
    }
};

// Wraps the buttons into one row, in list order, and leaves placing it to the caller. Callers keep
// the same list as a member to restyle or check the buttons by index later.
QWidget *chipRow(const QList<QPushButton *> &chips, QWidget *parent)
{
    auto *row = new WrapRow(parent);
    row->setObjectName(MCPDebugKeys::chipRow());
    auto *flow = new WrapLayout(row, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *chip : chips)
        flow->addWidget(chip);
    return row;
}

} // namespace

// m_options is declared before m_value, so its min can be read here to initialise m_value. The
// options parameter has been moved from, so the body reads m_options only.
SliderSettingTile::SliderSettingTile(const ThemeData &theme, SliderSettingTileOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_value(m_options.min)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(makeTileLabel(theme, m_options.label, this), 1);
    m_badge = makeTextLabel({}, theme.textTheme.labelMedium, theme.colorScheme.onPrimaryContainer, this);
    m_badge->setObjectName(MCPDebugKeys::sliderValueBadge());
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; "
                       "font-weight: bold; }")
            .arg(cssColor(theme.colorScheme.primaryContainer), cssColor(theme.colorScheme.onPrimaryContainer)));
    m_badge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_badge);
    column->addLayout(header);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(MCPDebugKeys::slider());
    m_slider->setAccessibleName(m_options.label);
    // Divisions count the intervals: 4 give the 5 positions 0 to 4, and a continuous slider has
    // 1001. Setting the range before connecting keeps it from reporting a change.
    m_slider->setRange(0, m_options.divisions ? *m_options.divisions : kContinuousSteps);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        const double next = valueAt(position);
        // m_value is compared but not stored, so it stays the page's value during a drag until
        // setValue() is called.
        if (next != m_value)
            Q_EMIT valueChanged(next);
    });
    column->addWidget(m_slider);
    if (!m_options.presets.isEmpty()) {
        for (const PresetValue &preset : m_options.presets) {
            QPushButton *chip = makeChoiceChip(theme, preset.label, {}, this);
            chip->setObjectName(MCPDebugKeys::sliderPreset());
            const double value = preset.value;
            connect(chip, &QPushButton::clicked, this, [this, chip, value] {
                // The click has already flipped a checkable chip. With 50 in force, a click on the
                // chip for 80 is unchecked again and reports 80; a click on the chip for 50 stays
                // checked and reports nothing.
                chip->setChecked(m_value == value); // the page decides what shows
                if (m_value != value)
                    Q_EMIT valueChanged(value);
            });
            m_chips << chip;
        }
        column->addWidget(chipRow(m_chips, this));
    }
    // Has to come last, because it writes to the badge, the slider and the chips.
    setValue(m_options.min);
}

SliderSettingTile::~SliderSettingTile() = default;

// The formatter may decline a value by returning nullopt; the plain number is used then, as it is
// without a formatter. That number is cut towards zero, not rounded: 79.9 with the suffix "px"
// reads "79px".
QString SliderSettingTile::badgeTextFor(double value, const QString &suffix,
                                        const std::function<std::optional<QString>(double)> &formatter)
{
    if (formatter) {
        if (const std::optional<QString> text = formatter(value))
            return *text;
    }
    return QString::number(qint64(std::trunc(value))) + suffix;
}

QString SliderSettingTile::badgeText() const
{
    return m_badge->text();
}

// Keeps the value exactly as given, even outside min to max: the badge and value() show it
// unclamped, and only the handle is held within the range.
void SliderSettingTile::setValue(double value)
{
    m_value = value;
    m_badge->setText(badgeTextFor(value, m_options.valueSuffix, m_options.valueFormatter));
    // The handle can only stand on whole steps. From 0 to 1 without divisions, 0.12345 lands on
    // position 123, which reads back as 0.123; unblocked, that rounded value would be reported as
    // a change.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(positionFor(value));
    // Chips and presets share their index. The comparison is exact, so a value between two presets
    // leaves every chip unchecked.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(m_options.presets[i].value == value);
}

// Maps a value to the nearest step. With min 1, max 5 and 4 divisions, 3.4 gives (3.4 - 1) / 4 * 4
// = 2.4, so position 2.
int SliderSettingTile::positionFor(double value) const
{
    // An empty or reversed range would divide by zero or break std::clamp, which needs its lower
    // bound not to exceed the upper one.
    const double span = m_options.max - m_options.min;
    if (span <= 0)
        return 0;
    return int(
        std::lround((std::clamp(value, m_options.min, m_options.max) - m_options.min) / span * m_slider->maximum()));
}

// Maps a step back to its value: with min 1, max 5 and 4 divisions, position 2 gives 1 + 4 * 2 / 4
// = 3. The span is a double, so fractions survive the division, and the lower bound of 1 prevents
// dividing by a zero maximum.
double SliderSettingTile::valueAt(int position) const
{
    const double span = m_options.max - m_options.min;
    return m_options.min + span * position / std::max(1, m_slider->maximum());
}

// An empty icon leaves m_icon null, which setValue() checks for. The checkbox carries no text of
// its own, so the title becomes its accessible name.
SwitchSettingTile::SwitchSettingTile(const ThemeData &theme, const QString &title, const QString &subtitle,
                                     const QString &icon, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_iconName(icon)
{
    keepThemeCurrent(this, m_theme);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    if (!icon.isEmpty()) {
        m_icon = new QLabel(this);
        row->addWidget(m_icon);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeTileLabel(theme, title, this));
    if (!subtitle.isEmpty()) {
        auto *sub =
            makeTextLabel(subtitle, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(MCPDebugKeys::switchKey());
    m_switch->setAccessibleName(title);
    // clicked is not raised by setChecked(), so setValue() cannot end up here. The new state
    // arrives as the argument and survives the reset: with false in force, the box is unchecked
    // again and true is reported.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool checked) {
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_value);
        Q_EMIT valueChanged(checked);
    });
    row->addWidget(m_switch);
    // Also gives the icon its first pixmap, so it runs once both widgets exist.
    setValue(false);
}

SwitchSettingTile::~SwitchSettingTile() = default;

void SwitchSettingTile::setValue(bool value)
{
    m_value = value;
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(value);
    // The colour is part of the pixmap, so each state needs a new one: primary when on, neutral
    // when off.
    if (m_icon)
        m_icon->setPixmap(AppIcons::pixmap(
            m_iconName, value ? m_theme.colorScheme.primary : ThemeDataVisualX::statusVisual(m_theme).neutral, 22));
}

// Makes the whole row act as the switch. Clicks on the checkbox are consumed there and reported by
// its own handler, so they do not count twice. Releasing outside the tile cancels the click.
void SwitchSettingTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT valueChanged(!m_value);
}

// Fills either m_dropdown or m_chips. The other stays null or empty, and setValue() and chip()
// tell the two modes apart by that. m_value is empty until the first setValue().
SelectSettingTile::SelectSettingTile(const ThemeData &theme, const QString &label, const QList<SelectOption> &options,
                                     bool useDropdown, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeTileLabel(theme, label, this));
    if (!subtitle.isEmpty())
        column->addWidget(
            makeTextLabel(subtitle, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, this));
    column->addSpacing(12);
    if (useDropdown) {
        m_dropdown = new QComboBox(this);
        m_dropdown->setObjectName(MCPDebugKeys::selectDropdown());
        nameByLabel(m_dropdown, label);
        // The option's value travels as item data, so lookups go by value and do not depend on the
        // label shown.
        for (const SelectOption &option : m_options)
            m_dropdown->addItem(option.icon.isEmpty() ? QIcon()
                                                      : AppIcons::icon(option.icon, theme.colorScheme.primary, 18),
                                option.label, option.value);
        // activated comes from user choices only, unlike currentIndexChanged. It also fires when
        // the current entry is picked again, and that is reported too.
        connect(m_dropdown, &QComboBox::activated, this, [this](int index) {
            const QString chosen = m_dropdown->itemData(index).toString();
            {
                // The inner scope lifts the block before the signal goes out, so the drop-down
                // works normally while the page reacts.
                const QSignalBlocker blocker(m_dropdown);
                m_dropdown->setCurrentIndex(m_dropdown->findData(m_value));
            }
            if (index >= 0)
                Q_EMIT valueChanged(chosen);
        });
        column->addWidget(m_dropdown);
    } else {
        for (const SelectOption &option : m_options) {
            QPushButton *chip = makeChoiceChip(theme, option.label, option.icon, this);
            chip->setObjectName(QStringLiteral("select_chip_") + option.value);
            const QString value = option.value;
            connect(chip, &QPushButton::clicked, this, [this, chip, value] {
                chip->setChecked(m_value == value);
                if (m_value != value)
                    Q_EMIT valueChanged(value);
            });
            m_chips << chip;
        }
        column->addWidget(chipRow(m_chips, this));
    }
}

SelectSettingTile::~SelectSettingTile() = default;

// A value that matches no option clears the display in both modes: every chip is unchecked, or
// findData() returns -1 and the drop-down has no current entry.
void SelectSettingTile::setValue(const QString &value)
{
    m_value = value;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(m_options[i].value == value);
    if (m_dropdown) {
        const QSignalBlocker blocker(m_dropdown);
        m_dropdown->setCurrentIndex(m_dropdown->findData(value));
    }
}

// The bound on m_chips is what yields null in dropdown mode, where options exist but chips do not.
// Of options with equal values the first one wins.
QPushButton *SelectSettingTile::chip(const QString &value) const
{
    for (qsizetype i = 0; i < m_options.size() && i < m_chips.size(); ++i) {
        if (m_options[i].value == value)
            return m_chips[i];
    }
    return nullptr;
}

ColorPickerTile::ColorPickerTile(ProviderContainer *container, const ThemeData &theme, const QString &label,
                                 const QList<QColor> &presetColors, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(theme)
    , m_presets(presetColors)
{
    keepThemeCurrent(this, m_theme, [this] { restyle(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(makeTileLabel(theme, label, this), 1);
    m_current = new QPushButton(this);
    m_current->setObjectName(MCPDebugKeys::colorCurrent());
    m_current->setAccessibleName(label);
    // Swatches show colours, not the theme: restyle() makes them again after a switch.
    m_current->setProperty("themeFixed", true);
    m_current->setFixedSize(32, 32);
    connect(m_current, &QPushButton::clicked, this, [this] { showFullColorPicker(); });
    header->addWidget(m_current);
    column->addLayout(header);
    // Swatches are appended in the order of m_presets; restyle() pairs the two lists by index.
    for (const QColor &preset : m_presets) {
        auto *swatch = new QPushButton(this);
        swatch->setObjectName(MCPDebugKeys::colorSwatch());
        swatch->setAccessibleName(label + QLatin1Char(' ') + preset.name(QColor::HexRgb).toUpper());
        swatch->setProperty("themeFixed", true);
        swatch->setFixedSize(32, 32);
        connect(swatch, &QPushButton::clicked, this, [this, preset] { Q_EMIT colorChanged(preset); });
        m_swatches << swatch;
    }
    column->addWidget(chipRow(m_swatches, this));
    // Needs m_current and all the swatches in place.
    restyle();
}

ColorPickerTile::~ColorPickerTile() = default;

void ColorPickerTile::setColor(const QColor &color)
{
    m_color = color;
    restyle();
}

// Luminance is not linear in the channel values: the middle grey #808080 has only about 0.22 and
// gets a white mark.
QColor ColorPickerTile::checkMarkColorOn(const QColor &swatch)
{
    return relativeLuminance(swatch) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// Derives the whole look from m_color and m_theme, so it can be run again after either one
// changes.
void ColorPickerTile::restyle()
{
    m_current->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 8px; }")
                                 .arg(cssColor(m_color), cssColor(m_theme.divider.color)));
    for (qsizetype i = 0; i < m_swatches.size(); ++i) {
        const QColor swatch = m_presets[i];
        // Compares the RGBA values because QColor's own equality also compares the colour model:
        // the same red given as HSV would not be equal. Alpha counts as well.
        const bool selected = swatch.rgba() == m_color.rgba();
        m_swatches[i]->setStyleSheet(
            // No padding or minimum height from the window's button rule: a swatch keeps its fixed size.
            QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 8px;"
                           " padding: 0px; min-height: 0px; }")
                .arg(cssColor(swatch), selected ? QStringLiteral("2") : QStringLiteral("1"),
                     cssColor(selected ? m_theme.colorScheme.primary : m_theme.divider.color)));
        m_swatches[i]->setIcon(selected ? AppIcons::icon(QStringLiteral("check"), checkMarkColorOn(swatch), 16)
                                        : QIcon());
        m_swatches[i]->setProperty("selected", selected);
    }
}

// Opens the dialog without blocking. It deletes itself on closing, so the returned pointer must
// not be used after that.
QWidget *ColorPickerTile::showFullColorPicker()
{
    auto *dialog = new ResponsiveDialog(this, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(MCPDebugKeys::colorPickerDialog());
    dialog->setTitle(
        i18n::tr(m_container, QStringLiteral("image_tools.settings.select_color"), QStringLiteral("Select color")));
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setSpacing(8);
    const QList<QColor> palette = fullPalette();
    const QColor outline = m_theme.colorScheme.outline.isValid() ? m_theme.colorScheme.outline
                                                                 : m_theme.colorScheme.onSurface;
    for (qsizetype i = 0; i < palette.size(); ++i) {
        const QColor colour = palette[i];
        auto *swatch = new QPushButton(grid);
        swatch->setObjectName(MCPDebugKeys::colorPaletteSwatch());
        swatch->setFixedSize(36, 36);
        swatch->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                .arg(cssColor(colour), cssColor(outline)));
        // The connection is bound to the dialog and ends with it. The colour is reported before
        // the dialog closes, and m_color changes only through setColor().
        connect(swatch, &QPushButton::clicked, dialog, [this, dialog, colour] {
            Q_EMIT colorChanged(colour);
            dialog->close();
        });
        // Rows of ten: the 74 colours fill seven rows and four cells of an eighth, the last one
        // (index 73) at row 7, column 3.
        layout->addWidget(swatch, int(i / 10), int(i % 10));
    }
    dialog->setContent(grid);
    auto *cancel =
        makeTextButton(i18n::tr(m_container, QStringLiteral("image_tools.common.cancel"), QStringLiteral("Cancel")), {},
                       m_theme.colorScheme.primary, dialog);
    cancel->setObjectName(MCPDebugKeys::colorPickerCancel());
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    dialog->addAction(cancel);
    dialog->open();
    return dialog;
}

QList<QColor> ColorPickerTile::fullPalette()
{
    static const quint32 values[] = {
        0xFFFF0000, 0xFFE53935, 0xFFC62828, 0xFFB71C1C, 0xFFFF5252, 0xFFFF8A80, 0xFFFFCDD2, 0xFFFF4081, 0xFFE91E63,
        0xFFC2185B, 0xFFAD1457, 0xFFF48FB1, 0xFFFCE4EC, 0xFF9C27B0, 0xFF7B1FA2, 0xFF6A1B9A, 0xFF4A148C, 0xFFE040FB,
        0xFFEA80FC, 0xFFCE93D8, 0xFF3F51B5, 0xFF303F9F, 0xFF1A237E, 0xFF536DFE, 0xFF8C9EFF, 0xFF2196F3, 0xFF1565C0,
        0xFF0D47A1, 0xFF448AFF, 0xFF82B1FF, 0xFFBBDEFB, 0xFF00BCD4, 0xFF00838F, 0xFF006064, 0xFF18FFFF, 0xFF84FFFF,
        0xFF009688, 0xFF00695C, 0xFF004D40, 0xFF64FFDA, 0xFFA7FFEB, 0xFF4CAF50, 0xFF388E3C, 0xFF1B5E20, 0xFF69F0AE,
        0xFFB9F6CA, 0xFFC8E6C9, 0xFFFFEB3B, 0xFFFBC02D, 0xFFF57F17, 0xFFFFFF00, 0xFFFFF176, 0xFFFFF9C4, 0xFFFF9800,
        0xFFF57C00, 0xFFE65100, 0xFFFFAB40, 0xFFFFCC80, 0xFFFFE0B2, 0xFF795548, 0xFF5D4037, 0xFF3E2723, 0xFF8D6E63,
        0xFFBCAAA4, 0xFFD7CCC8, 0xFF9E9E9E, 0xFF616161, 0xFF424242, 0xFF212121, 0xFFBDBDBD, 0xFFE0E0E0, 0xFFF5F5F5,
        0xFF000000, 0xFFFFFFFF};
    QList<QColor> colours;
    // fromRgba() takes over the alpha byte, which the QColor constructor for a QRgb ignores.
    for (quint32 value : values)
        colours << QColor::fromRgba(value);
    return colours;
}

// The starting text also counts as the value last seen, so a first setValue() with the same text
// changes nothing.
ControlledSettingTextField::ControlledSettingTextField(const ThemeData &theme, const QString &value,
                                                       SettingTextDecoration decoration, bool digitsOnly,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_lastWidgetValue(value)
{
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!decoration.label.isEmpty())
        column->addWidget(makeTextLabel(decoration.label, theme.textTheme.bodySmall, semantic.textSecondary, this));
    auto *row = new QHBoxLayout;
    m_editor = new QLineEdit(value, this);
    m_editor->setObjectName(MCPDebugKeys::settingTextField());
    m_editor->setPlaceholderText(decoration.hint);
    m_editor->setAccessibleName(decoration.label.isEmpty() ? decoration.hint : decoration.label);
    // The pattern accepts empty text, so the field can be cleared. The validator limits typing,
    // not text set from code.
    if (digitsOnly)
        m_editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editor));
    // textEdited is raised by user edits but not by setText(), so setValue() does not echo.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString &text) { Q_EMIT textChanged(text); });
    row->addWidget(m_editor, 1);
    if (!decoration.suffix.isEmpty())
        row->addWidget(makeTextLabel(decoration.suffix, theme.textTheme.bodySmall, semantic.textSecondary, this));
    column->addLayout(row);
    if (!decoration.helper.isEmpty()) {
        auto *helper = makeTextLabel(decoration.helper, theme.textTheme.bodySmall, semantic.textSecondary, this);
        helper->setWordWrap(true);
        column->addWidget(helper);
    }
}

ControlledSettingTextField::~ControlledSettingTextField() = default;

// Compares with the value last set, not with the editor. After "80" was set and the user typed
// "8", another "80" is ignored and "8" stays, while "90" replaces it.
void ControlledSettingTextField::setValue(const QString &value)
{
    if (value == m_lastWidgetValue)
        return;
    // Recorded even if the editor already shows the value. Otherwise, after typing "8" and getting
    // "8" back, a repeated "8" would still look new and overwrite a later "81".
    m_lastWidgetValue = value;
    // The usual answer to typing: leaving the text alone keeps the caret where the user is
    // editing.
    if (m_editor->text() == value)
        return;
    m_editor->setText(value);
    m_editor->setCursorPosition(int(value.size()));
}
