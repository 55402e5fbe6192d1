/*
 * Gathers the controls that describe a QR code in one widget and holds no QrcodeGenerateState
 * among its members. Values go in through setState, and edits come out as signals, so the owner of
 * the state decides what a change does and hands the result back in. The accessors expose the
 * child controls. Those pointers start out null and are plain, so they give the caller no
 * ownership.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_page_state.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class OutputFolderRow;
class ProviderContainer;
class QPlainTextEdit;
class QPushButton;
class QrcodeLevelSection;
class QrcodeLogoSection;
class QrcodeStyleSection;
class SelectSettingTile;
class SettingsPanel;
class SliderSettingTile;

// The generate tab's settings panel: content with its quick fills, style,
// level, centre logo and output.
class QrcodeGeneratePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrcodeGeneratePanel)

public:
    QrcodeGeneratePanel(ProviderContainer &container, const ThemeData &theme, QWidget *parent = nullptr);
    ~QrcodeGeneratePanel() override;

    // The image comes beside the state because the state holds only the logo's path. The loading
    // flag tells a picture still being read from one that could not be read, as both arrive as a
    // null image.
    void setState(const QrcodeGenerateState &state, const QImage &logo, bool logoLoading);

    QPlainTextEdit *contentField() const { return m_content; }
    QPushButton *quickFill(const QString &name) const;
    QrcodeStyleSection *styleSection() const { return m_style; }
    QrcodeLevelSection *levelSection() const { return m_level; }
    QrcodeLogoSection *logoSection() const { return m_logo; }
    SliderSettingTile *sizeTile() const { return m_size; }
    SelectSettingTile *formatTile() const { return m_format; }
    OutputFolderRow *folderRow() const { return m_folder; }
    QPushButton *saveButton() const { return m_save; }

    // The quick fills: name, key, fallback, icon and the text put in the field.
    struct QuickFill
    {
        QString name;
        QString key;
        QString fallback;
        QString icon;
        QString text;
    };
    static QList<QuickFill> quickFills();

Q_SIGNALS:
    void contentEdited(const QString &content);
    void foregroundChosen(const QColor &colour);
    void backgroundChosen(const QColor &colour);
    // Carries the user's own choice. QrcodeLevelSection does not report values while a logo forces
    // H.
    void levelChosen(const QString &level);
    void pickLogoRequested();
    void removeLogoRequested();
    // A fraction, not a percentage: 0.2 stands for 20 on the slider of QrcodeLogoSection, which
    // runs from 10 to 30.
    void logoSizeChanged(double fraction);
    void sizeChanged(int size);
    void formatChosen(const QString &format);
    void pickFolderRequested();
    void saveRequested();

private:
    QWidget *buildContentSection(ProviderContainer &container, const ThemeData &theme);
    QWidget *buildOutputSection(ProviderContainer &container, const ThemeData &theme);

    ThemeData m_theme;
    QString m_saveText;
    QString m_savingText;
    QPlainTextEdit *m_content = nullptr;
    QList<QPushButton *> m_quickFills;
    QrcodeStyleSection *m_style = nullptr;
    QrcodeLevelSection *m_level = nullptr;
    QrcodeLogoSection *m_logo = nullptr;
    SliderSettingTile *m_size = nullptr;
    SelectSettingTile *m_format = nullptr;
    OutputFolderRow *m_folder = nullptr;
    QPushButton *m_save = nullptr;
};
