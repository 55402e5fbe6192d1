#pragma once

#include "core/theme/theme_data.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ColorPickerTile;
class ProviderContainer;
class QLabel;
class QVBoxLayout;
class SelectSettingTile;
class SettingsSection;
class SliderSettingTile;
class TappableCard;

// Settings sections of the QR code pages. Like the tiles they hold no
// setting: the page passes its values in and stores what the callbacks report.

// The output settings of the QR code and barcode pages: the tiles above, then
// the format, folder and save controls, which a notice of a save or run
// leaves in view to go again with.
SettingsSection *codeOutputSection(ProviderContainer &container, const ThemeData &theme, const QList<QWidget *> &above,
                                   const QList<QWidget *> &keptInView);

// Foreground and background colour tiles.
class QrcodeStyleSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrcodeStyleSection)

public:
    QrcodeStyleSection(ProviderContainer &container, const ThemeData &theme,
                       std::function<void(const QColor &)> onForeground,
                       std::function<void(const QColor &)> onBackground, QWidget *parent = nullptr);
    ~QrcodeStyleSection() override;

    void setColors(const QColor &foreground, const QColor &background);
    ColorPickerTile *foregroundTile() const { return m_foreground; }
    ColorPickerTile *backgroundTile() const { return m_background; }

    static QList<QColor> foregroundPresets();
    static QList<QColor> backgroundPresets();

private:
    ColorPickerTile *m_foreground = nullptr;
    ColorPickerTile *m_background = nullptr;
};

// The error-correction level. With a logo it shows "H", dimmed and deaf to
// input, with the logo note; the page keeps the level chosen before.
class QrcodeLevelSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrcodeLevelSection)

public:
    QrcodeLevelSection(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~QrcodeLevelSection() override;

    void setState(const QString &level, bool withLogo);
    SelectSettingTile *levelTile() const { return m_tile; }
    QString subtitle() const;
    bool showsLogoNote() const;
    bool isLocked() const { return m_withLogo; }

Q_SIGNALS:
    // The user picked a level while no logo locks it.
    void levelChosen(const QString &level);

private:
    void rebuild();

    ProviderContainer &m_container;
    ThemeData m_theme;
    bool m_withLogo = false;
    bool m_built = false;
    QVBoxLayout *m_holder = nullptr;
    SettingsSection *m_section = nullptr;
    SelectSettingTile *m_tile = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_note = nullptr;
};

// The centre logo: a collapsible section (collapsed at first) with the logo
// box and, only while a logo is set, its size slider (10..30 %).
class QrcodeLogoSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrcodeLogoSection)

public:
    QrcodeLogoSection(ProviderContainer &container, const ThemeData &theme, std::function<void()> onPick,
                      std::function<void()> onRemove, std::function<void(double)> onSizeChanged,
                      QWidget *parent = nullptr);
    ~QrcodeLogoSection() override;

    // thumbnail: the logo as loaded; a null one with a path shows the broken-image mark.
    void setLogo(const std::optional<QString> &path, const QImage &thumbnail, bool loading, double fraction);
    SettingsSection *section() const { return m_section; }
    QWidget *logoBox() const;
    SliderSettingTile *sizeTile() const { return m_size; }
    bool showsBrokenImage() const;

private:
    ThemeData m_theme;
    SettingsSection *m_section = nullptr;
    TappableCard *m_box = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_filled = nullptr;
    QLabel *m_thumbnail = nullptr;
    SliderSettingTile *m_size = nullptr;
    bool m_broken = false;
};
