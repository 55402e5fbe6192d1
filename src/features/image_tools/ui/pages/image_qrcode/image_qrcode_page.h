#pragma once

#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/domain/models/image_code_models.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_page_state.h"

#include <QCoro/QCoroTask>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>

class Clock;
class ProviderContainer;
class QStackedWidget;
class QTabBar;
class QrPreviewArea;
class QrcodeDecodeTab;
class QrcodeGeneratePanel;

// The QR code tool: a generate tab (live code, saved into a chosen folder)
// and a decode tab (a picked or dropped picture read back, its text copied
// or opened). State lives only as long as the page.
class ImageQRCodePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageQRCodePage)

public:
    ImageQRCodePage(ProviderContainer &container, int initialTab = 0, QWidget *parent = nullptr);
    ~ImageQRCodePage() override;

    static int clampTab(int tab);
    void setClock(const Clock &clock) { m_clock = &clock; }

    int currentTab() const;
    void setCurrentTab(int tab);
    const QrcodeGenerateState &generateState() const { return m_generate; }
    const QrcodeDecodeState &decodeState() const { return m_decode; }
    // The level the code is drawn with: H while a logo is set.
    QChar effectiveLevel() const;
    // "qrcode_" with the clock's milliseconds and the format.
    QString outputFileName() const;

    QTabBar *tabBar() const { return m_tabs; }
    QrPreviewArea *previewArea() const { return m_preview; }
    QrcodeGeneratePanel *generatePanel() const { return m_panel; }
    QrcodeDecodeTab *decodeTab() const { return m_decodeTab; }

    void setContent(const QString &content);
    void setLevel(const QString &level);
    void removeLogo();
    QCoro::Task<> selectLogo();
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> saveQRCode();
    QCoro::Task<> selectImageToDecode();
    QCoro::Task<> handleDroppedFilesForDecode(QStringList paths);
    QCoro::Task<> decodeImageFile(QString path);
    void reselectImage();
    void copyDecodedContent();
    QCoro::Task<> openDecodedUrl();

private:
    QWidget *buildGenerateTab();
    QCoro::Task<> loadLogo(QString path);
    QCoro::Task<> loadDecodePicture(QString path, LatestRequestGuard::Ticket ticket);
    void refresh();
    void styleTabs();

    ProviderContainer &m_container;
    ThemeData m_theme;
    const Clock *m_clock = nullptr;
    QrcodeGenerateState m_generate;
    QrcodeDecodeState m_decode;
    QImage m_logoImage;
    bool m_logoLoading = false;
    QImage m_decodePicture;
    bool m_decodePictureLoading = false;
    LatestRequestGuard m_logoLoads;
    LatestRequestGuard m_decodes;

    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_bodies = nullptr;
    QrPreviewArea *m_preview = nullptr;
    QrcodeGeneratePanel *m_panel = nullptr;
    QrcodeDecodeTab *m_decodeTab = nullptr;
};
