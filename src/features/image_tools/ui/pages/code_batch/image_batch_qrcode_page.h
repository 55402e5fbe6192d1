/*
 * Declares the page that turns the lines of a text into QR code files, along with the settings it
 * keeps for them. The page holds one BatchQrcodeSettings and lends it out read-only, while its
 * runner, content area and setting widgets are reached through plain pointers that start as null.
 * Work that may have to wait, such as picking a folder or generating the files, is declared as a
 * coroutine.
 */
#pragma once

#include "core/theme/theme_data.h"

#include <QCoro/QCoroTask>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <optional>

class ActionBottomBar;
class BatchCodeContentArea;
class BatchCodeRunner;
class ImageToolLayout;
class OutputFolderRow;
class ProviderContainer;
class QLabel;
class QrcodeLevelSection;
class QrcodeLogoSection;
class QrcodeStyleSection;
class SelectSettingTile;
class SliderSettingTile;

// The settings every QR code of a batch is drawn with.
struct BatchQrcodeSettings
{
    int qrSize = 300;
    QString errorCorrectionLevel = QStringLiteral("M");
    // fromRgba reads 0xAARRGGBB and keeps the alpha byte, so 0xFF000000 is opaque black.
    QColor foregroundColor = QColor::fromRgba(0xFF000000);
    QColor backgroundColor = QColor::fromRgba(0xFFFFFFFF);
    QString outputFormat = QStringLiteral("png");
    std::optional<QString> logoPath;
    double logoSize = 0.2;
    QString outputDir;
};

// One QR code file per line of a text.
class ImageBatchQrcodePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageBatchQrcodePage)

public:
    explicit ImageBatchQrcodePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageBatchQrcodePage() override;

    BatchCodeContentArea *contentArea() const { return m_content; }
    BatchCodeRunner *runner() const { return m_runner; }
    // The reference shows later edits too; copy it to keep the values of one moment.
    const BatchQrcodeSettings &settings() const { return m_settings; }
    ActionBottomBar *bottomBar() const { return m_bottomBar; }
    QLabel *bottomStatus() const { return m_status; }
    QrcodeLevelSection *levelSection() const { return m_level; }
    OutputFolderRow *folderRow() const { return m_folder; }

    void setLogo(const std::optional<QString> &path);
    QCoro::Task<> selectLogo();
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> generateBatchQRCodes();

private:
    QWidget *buildOutputSection();
    // The path is taken by value so that the coroutine frame owns its copy, which stays valid
    // after a suspension.
    QCoro::Task<> loadLogo(QString path);
    void refresh();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    BatchQrcodeSettings m_settings;
    QImage m_logoImage;
    bool m_logoLoading = false;
    BatchCodeRunner *m_runner = nullptr;
    BatchCodeContentArea *m_content = nullptr;
    ImageToolLayout *m_layout = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
    QLabel *m_status = nullptr;
    QrcodeStyleSection *m_style = nullptr;
    QrcodeLevelSection *m_level = nullptr;
    QrcodeLogoSection *m_logo = nullptr;
    SliderSettingTile *m_size = nullptr;
    SelectSettingTile *m_format = nullptr;
    OutputFolderRow *m_folder = nullptr;
};
