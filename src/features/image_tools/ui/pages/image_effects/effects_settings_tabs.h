/*
 * Declares the settings side of an image effects page: four scrolling tabs of controls behind one
 * tab bar, each tab ending with the same output folder and suffix fields. Values go down through
 * setValues(), from EffectsSettingsArea to the tabs and their controls, while user edits come up
 * as signals that carry a whole EffectsAdjustments. The page stores what it receives and pushes it
 * back, so a tab's m_values is a working copy and not the authority. EffectsTabView supplies the
 * shared parts, and the derived tabs add their own controls above the output settings.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_effects/effects_actions.h"

#include <QtGui/QIcon>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ColorPickerTile;
class ControlledSettingTextField;
class OutputFolderRow;
class ProviderContainer;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTabBar;
class SliderSettingTile;
class SwitchSettingTile;

// A label with a value badge over a continuous slider. The badge shows the
// value truncated to an integer (decimals 0) or with `decimals` digits, and is
// highlighted whenever the value is not the middle of the range.
class EffectsSlider final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EffectsSlider)

public:
    EffectsSlider(const ThemeData &theme, const QString &label, double min, double max, int decimals,
                  QWidget *parent = nullptr);
    ~EffectsSlider() override;

    // Takes the value pushed in from outside. valueChanged is reserved for moves by the user, so a
    // pushed value must not come round again as a new edit.
    void setValue(double value);
    // Returns the stored double and not the slider position, because QSlider counts in integers
    // and could not give back a fractional value exactly.
    double value() const { return m_value; }
    QString badgeText() const;
    bool isBadgeHighlighted() const { return m_highlighted; }
    QSlider *slider() const { return m_slider; }

    // Static, so the badge format can be worked out without building a widget. With decimals 0, a
    // value of 12.9 reads 12, not 13.
    static QString badgeTextFor(double value, int decimals);

Q_SIGNALS:
    // The user moved the slider to another value.
    void valueChanged(double value);

private:
    // A copy, so the caller's theme need not outlive the widget. There is no setter, so a later
    // theme change does not reach an existing slider.
    ThemeData m_theme;
    double m_min;
    double m_max;
    int m_decimals;
    double m_value = 0;
    // Depends on the middle of the range and not on zero: with a range of 0 to 2 the neutral value
    // is 1, with -100 to 100 it is 0.
    bool m_highlighted = false;
    QLabel *m_badge = nullptr;
    QSlider *m_slider = nullptr;
};

// The output folder box and the suffix field every tab ends with.
class EffectsOutputSettings final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EffectsOutputSettings)

public:
    EffectsOutputSettings(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~EffectsOutputSettings() override;

    void setValues(const QString &outputDir, const QString &suffix);
    OutputFolderRow *folderRow() const { return m_folder; }
    ControlledSettingTextField *suffixField() const { return m_suffix; }

Q_SIGNALS:
    // Carries no path. The folder picked by whoever handles the request is shown once it arrives
    // through setValues().
    void chooseFolderRequested();
    void suffixChanged(const QString &suffix);

private:
    OutputFolderRow *m_folder = nullptr;
    ControlledSettingTextField *m_suffix = nullptr;
};

// One tab's scrolling list (inset 20) ending with the output settings.
class EffectsTabView : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EffectsTabView)

public:
    EffectsTabView(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~EffectsTabView() override;

    // Virtual so that EffectsSettingsArea can treat the tabs alike while each derived tab also
    // updates its own controls. A call from this class's constructor would run only this version,
    // since the derived part does not exist yet.
    virtual void setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix);
    EffectsOutputSettings *outputSettings() const { return m_output; }

Q_SIGNALS:
    // What every control reports; the page stores it and pushes the values back.
    void adjustmentsChanged(const EffectsAdjustments &next);
    void chooseFolderRequested();
    void suffixChanged(const QString &suffix);

protected:
    // Adds a control above the output settings.
    void addRow(QWidget *row);
    // The edit function gets a mutable EffectsAdjustments, so a control touches just its own field
    // and the remaining fields travel along unchanged in the full set that adjustmentsChanged
    // reports.
    void change(const std::function<void(EffectsAdjustments &)> &edit);
    QString text(const char *key, const char *fallback) const;

    // Held by reference, so the container has to outlive every tab view.
    ProviderContainer &m_container;
    ThemeData m_theme;
    EffectsAdjustments m_values;

private:
    QWidget *m_content = nullptr;
    EffectsOutputSettings *m_output = nullptr;
};

// Five sliders and four preset chips over the same adjustments. A preset is a plain edit of the
// values, so the sliders follow it by way of setValues() like any other change.
class ColorAdjustTab final : public EffectsTabView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorAdjustTab)

public:
    // The order matters: presetChip() casts the enumerator to an index into m_presets, so soft
    // gives 2. A new preset needs a larger array as well as a chip at the matching position.
    enum class Preset { autoOptimize, highContrast, soft, vivid };

    ColorAdjustTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~ColorAdjustTab() override;

    void setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix) override;
    EffectsSlider *brightness() const { return m_sliders[0]; }
    EffectsSlider *contrast() const { return m_sliders[1]; }
    EffectsSlider *saturation() const { return m_sliders[2]; }
    EffectsSlider *hue() const { return m_sliders[3]; }
    EffectsSlider *gamma() const { return m_sliders[4]; }
    QPushButton *presetChip(Preset preset) const { return m_presets[int(preset)]; }

    // What a preset sets; everything else stays.
    static void applyPreset(Preset preset, EffectsAdjustments &values);

private:
    // Filled by position, and the accessors above rely on it: brightness, contrast, saturation,
    // hue, gamma. Swapping two entries would make hue() return another slider without any compile
    // error.
    EffectsSlider *m_sliders[5] = {};
    QPushButton *m_presets[4] = {};
};

// One entry of the filter grid.
struct FilterOption
{
    // The key that FilterGrid uses to select a tile, look one up and report a pick, so it has to
    // be unique among the options.
    QString id;
    QString labelKey;
    QString label; // the fallback text
    // Empty for an option without a colour of its own, so test it before reading.
    std::optional<QColor> color;
};

// A tappable swatch with its label; the chosen one is tinted and edged in
// the option's colour.
class FilterTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterTile)

public:
    // The label comes in already resolved, separate from option.label, which is merely the
    // fallback text. The tile therefore needs no container for translation.
    FilterTile(const ThemeData &theme, FilterOption option, QString label, QWidget *parent = nullptr);
    ~FilterTile() override;

    const FilterOption &option() const { return m_option; }
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

Q_SIGNALS:
    // Names no filter; the receiver has to know which tile it connected to, or read option().
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ThemeData m_theme;
    FilterOption m_option;
    QString m_label;
    bool m_selected = false;
};

// The nine filter tiles, as many columns as fit 96 wide (1 to 4), tiles of
// width-to-height 0.82; as high as its rows, it never scrolls by itself.
class FilterGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilterGrid)

public:
    // Picks are reported through this callback with the option's id, as the grid declares no
    // signal of its own.
    FilterGrid(ProviderContainer &container, const ThemeData &theme, std::function<void(const QString &)> onPicked,
               QWidget *parent = nullptr);
    ~FilterGrid() override;

    void setSelected(const QString &id);
    // Worked out from the current width on each call, so there is no stored count to go stale
    // after a resize.
    int columns() const { return columnsFor(width()); }
    FilterTile *tile(const QString &id) const;

    static int columnsFor(double width);
    // Makes a parent layout ask heightForWidth(), which is needed because the row count changes
    // with the width: nine tiles take 3 rows in 4 columns but 5 rows in 2.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<FilterTile *> m_tiles;
};

// Joins the filter grid with an intensity slider. The grid does not scroll by itself, so the
// scroll area inherited from EffectsTabView moves both together.
class FiltersTab final : public EffectsTabView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FiltersTab)

public:
    FiltersTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~FiltersTab() override;

    void setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix) override;
    FilterGrid *grid() const { return m_grid; }
    SliderSettingTile *intensityTile() const { return m_intensity; }

    // Returns a reference to one shared list, so callers may keep pointers or references into it
    // but cannot alter it.
    static const QList<FilterOption> &options();
    // The option's translation, its own label as the fallback.
    static QString filterLabel(ProviderContainer &container, const FilterOption &option);

private:
    FilterGrid *m_grid = nullptr;
    SliderSettingTile *m_intensity = nullptr;
};

// Blur amount, blur type chips with a description of the type, and sharpening with a note, all fed
// from one set of adjustments.
class BlurSharpenTab final : public EffectsTabView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BlurSharpenTab)

public:
    BlurSharpenTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~BlurSharpenTab() override;

    void setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix) override;
    SliderSettingTile *blurAmountTile() const { return m_blurAmount; }
    QPushButton *blurTypeChip(const QString &type) const;
    QLabel *blurDescription() const { return m_description; }
    SliderSettingTile *sharpenTile() const { return m_sharpen; }
    QLabel *sharpenNote() const { return m_note; }

    // The text under the blur types; "" for an unknown type.
    static QString blurTypeDescription(ProviderContainer &container, const QString &type);

private:
    SliderSettingTile *m_blurAmount = nullptr;
    // Pairs each type string with its chip, in a list so that the order is kept; blurTypeChip()
    // looks up by the string and not by position.
    QList<std::pair<QString, QPushButton *>> m_chips;
    QLabel *m_description = nullptr;
    SliderSettingTile *m_sharpen = nullptr;
    QLabel *m_note = nullptr;
};

// A switch, a width, a colour and a corner radius for the border, each shown by its own tile and
// refreshed together in setValues().
class BorderTab final : public EffectsTabView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BorderTab)

public:
    BorderTab(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~BorderTab() override;

    void setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix) override;
    SwitchSettingTile *borderSwitch() const { return m_switch; }
    SliderSettingTile *widthTile() const { return m_width; }
    ColorPickerTile *colorTile() const { return m_color; }
    SliderSettingTile *radiusTile() const { return m_radius; }

private:
    SwitchSettingTile *m_switch = nullptr;
    SliderSettingTile *m_width = nullptr;
    ColorPickerTile *m_color = nullptr;
    SliderSettingTile *m_radius = nullptr;
};

// The settings area: a scrolling tab bar over the four tab views.
class EffectsSettingsArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EffectsSettingsArea)

public:
    EffectsSettingsArea(ProviderContainer &container, const ThemeData &theme, int initialTab,
                        QWidget *parent = nullptr);
    ~EffectsSettingsArea() override;

    void setValues(const EffectsAdjustments &values, const QString &outputDir, const QString &suffix);
    int currentTab() const;
    QTabBar *tabBar() const { return m_tabBar; }
    ColorAdjustTab *adjustTab() const { return m_adjust; }
    FiltersTab *filtersTab() const { return m_filters; }
    BlurSharpenTab *blurTab() const { return m_blur; }
    BorderTab *borderTab() const { return m_border; }

Q_SIGNALS:
    // Any tab's, passed on.
    void adjustmentsChanged(const EffectsAdjustments &next);
    void chooseFolderRequested();
    void suffixChanged(const QString &suffix);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitTabs();

    QTabBar *m_tabBar = nullptr;
    // Kept outside the tab bar, so a tab whose icon has been cleared can get it back without
    // loading it again.
    QList<QIcon> m_tabIcons;
    int m_widthWithIcons = 0;
    QStackedWidget *m_stack = nullptr;
    ColorAdjustTab *m_adjust = nullptr;
    FiltersTab *m_filters = nullptr;
    BlurSharpenTab *m_blur = nullptr;
    BorderTab *m_border = nullptr;
};
