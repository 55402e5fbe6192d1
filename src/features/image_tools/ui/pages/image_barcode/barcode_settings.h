#pragma once

#include "core/theme/theme_data.h"

#include <QtCore/QObject>
#include <QtGui/QColor>

class ColorPickerTile;
class OutputFolderRow;
class ProviderContainer;
class QLabel;
class QWidget;
class SelectSettingTile;
class SliderSettingTile;
class SwitchSettingTile;

// The settings both barcode pages keep.
struct BarcodeSettingsState
{
    QString type = QStringLiteral("Code128");
    int width = 300;
    int height = 100;
    QColor foreground = QColor::fromRgba(0xFF000000);
    QColor background = QColor::fromRgba(0xFFFFFFFF);
    bool showText = true;
    QString format = QStringLiteral("png");
    QString outputDir;
};

// The type, size, style and output chunks of the barcode settings panels.
// They hold no setting: stateEdited reports each edit of the state (and
// typeChosen a chip that became selected, before it); the page calls setState back.
class BarcodeSettings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarcodeSettings)

public:
    // keyPrefix: "image_tools.barcode." or "image_tools.batch_barcode." for the section titles.
    BarcodeSettings(ProviderContainer &container, const ThemeData &theme, const QString &keyPrefix,
                    QObject *parent = nullptr);
    ~BarcodeSettings() override;

    void setState(const BarcodeSettingsState &state);
    const BarcodeSettingsState &state() const { return m_state; }

    // Sections; typeExtra goes under the chips (the batch page's description).
    QWidget *typeSection(QWidget *typeExtra = nullptr);
    QWidget *sizeSection();
    QWidget *styleSection();
    // The output section with the page's button at its end.
    QWidget *outputSection(QWidget *button);

    SelectSettingTile *typeTile() const { return m_type; }
    SliderSettingTile *widthTile() const { return m_width; }
    SliderSettingTile *heightTile() const { return m_height; }
    ColorPickerTile *foregroundTile() const { return m_foreground; }
    ColorPickerTile *backgroundTile() const { return m_background; }
    SwitchSettingTile *textSwitch() const { return m_text; }
    SelectSettingTile *formatTile() const { return m_format; }
    OutputFolderRow *folderRow() const { return m_folder; }

Q_SIGNALS:
    void typeChosen(const QString &id);
    void stateEdited(const BarcodeSettingsState &state);
    void pickFolderRequested();

private:
    QString text(const char *suffix, const char *fallback) const;
    void report();

    ProviderContainer &m_container;
    ThemeData m_theme;
    QString m_prefix;
    BarcodeSettingsState m_state;
    SelectSettingTile *m_type = nullptr;
    SliderSettingTile *m_width = nullptr;
    SliderSettingTile *m_height = nullptr;
    ColorPickerTile *m_foreground = nullptr;
    ColorPickerTile *m_background = nullptr;
    SwitchSettingTile *m_text = nullptr;
    SelectSettingTile *m_format = nullptr;
    OutputFolderRow *m_folder = nullptr;
};
