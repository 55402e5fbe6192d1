#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ProviderContainer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QValidator;

// Tiles hold no setting: each shows the value its page sets and reports a
// change through its signal; the page stores it and sets the value back.

struct PresetValue
{
    QString label;
    double value = 0;

    bool operator==(const PresetValue &) const = default;
};

struct SliderSettingTileOptions
{
    QString label;
    double min = 0;
    double max = 1;
    std::optional<int> divisions;
    QString valueSuffix;
    std::function<std::optional<QString>(double)> valueFormatter;
    QList<PresetValue> presets;
};

class SliderSettingTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SliderSettingTile)

public:
    SliderSettingTile(const ThemeData &theme, SliderSettingTileOptions options, QWidget *parent = nullptr);
    ~SliderSettingTile() override;

    void setValue(double value);
    double value() const { return m_value; }
    QString badgeText() const;
    QSlider *slider() const { return m_slider; }
    QList<QPushButton *> presetChips() const { return m_chips; }

    static QString badgeTextFor(double value, const QString &suffix,
                                const std::function<std::optional<QString>(double)> &formatter);

Q_SIGNALS:
    void valueChanged(double value);

private:
    int positionFor(double value) const;
    double valueAt(int position) const;

    SliderSettingTileOptions m_options;
    double m_value = 0;
    QLabel *m_badge = nullptr;
    QSlider *m_slider = nullptr;
    QList<QPushButton *> m_chips;
};

class SwitchSettingTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchSettingTile)

public:
    SwitchSettingTile(const ThemeData &theme, const QString &title, const QString &subtitle, const QString &icon = {},
                      QWidget *parent = nullptr);
    ~SwitchSettingTile() override;

    void setValue(bool value);
    bool value() const { return m_value; }
    QCheckBox *toggle() const { return m_switch; }

Q_SIGNALS:
    void valueChanged(bool value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ThemeData m_theme;
    QString m_iconName;
    bool m_value = false;
    QLabel *m_icon = nullptr;
    QCheckBox *m_switch = nullptr;
};

struct SelectOption
{
    QString label;
    QString value;
    QString icon;

    bool operator==(const SelectOption &) const = default;
};

class SelectSettingTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectSettingTile)

public:
    SelectSettingTile(const ThemeData &theme, const QString &label, const QList<SelectOption> &options,
                      bool useDropdown = false, const QString &subtitle = {}, QWidget *parent = nullptr);
    ~SelectSettingTile() override;

    void setValue(const QString &value);
    QString value() const { return m_value; }
    // The chip of an option (chips mode), or null.
    QPushButton *chip(const QString &value) const;
    QComboBox *dropdown() const { return m_dropdown; }

Q_SIGNALS:
    void valueChanged(const QString &value);

private:
    QList<SelectOption> m_options;
    QString m_value;
    QList<QPushButton *> m_chips;
    QComboBox *m_dropdown = nullptr;
};

class ColorPickerTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorPickerTile)

public:
    ColorPickerTile(ProviderContainer *container, const ThemeData &theme, const QString &label,
                    const QList<QColor> &presetColors, QWidget *parent = nullptr);
    ~ColorPickerTile() override;

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    QList<QPushButton *> swatches() const { return m_swatches; }
    // Opens the full palette; a swatch there reports its colour and closes it.
    QWidget *showFullColorPicker();

    // The 74 colours of the full palette, in order.
    static QList<QColor> fullPalette();
    // Black on light swatches (relative luminance above 0.5), else white.
    static QColor checkMarkColorOn(const QColor &swatch);

Q_SIGNALS:
    void colorChanged(const QColor &color);

private:
    void restyle();

    ProviderContainer *m_container;
    ThemeData m_theme;
    QList<QColor> m_presets;
    QColor m_color;
    QPushButton *m_current = nullptr;
    QList<QPushButton *> m_swatches;
};

struct SettingTextDecoration
{
    QString label;
    QString hint;
    QString suffix;
    QString helper;
};

// A single-line field bound to a text: a rebuild with the value last seen
// keeps what the user typed; a new value replaces the text, caret at the end.
class ControlledSettingTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlledSettingTextField)

public:
    ControlledSettingTextField(const ThemeData &theme, const QString &value, SettingTextDecoration decoration,
                               bool digitsOnly = false, QWidget *parent = nullptr);
    ~ControlledSettingTextField() override;

    void setValue(const QString &value);
    QLineEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_lastWidgetValue;
    QLineEdit *m_editor = nullptr;
};
