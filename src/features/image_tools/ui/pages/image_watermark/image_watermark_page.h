/*
 * Holds the state of the watermark page: the chosen picture, the settings that describe the mark,
 * and the widgets that show both. Picking files, loading pictures, rendering the text layer and
 * writing the result are coroutines, so control can return to the event loop between their steps
 * and the members may change meanwhile. Picture loads, mark loads and text renders have a guard
 * apiece, which keeps a newer request of one kind from being mixed up with the other two.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "core/theme/theme_data.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "features/image_tools/ui/pages/image_watermark/watermark_settings.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class ActionBottomBar;
class ImageDropZone;
class ImageToolLayout;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QToolButton;
class WatermarkPreview;
class WatermarkSettingsPanel;

// One picture, one text or picture mark, a live preview, and a write under a
// free name. "image" opens it in picture mode, anything else in text mode.
class ImageWatermarkPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageWatermarkPage)

public:
    ImageWatermarkPage(ProviderContainer &container, const QString &mode, QWidget *parent = nullptr);
    ~ImageWatermarkPage() override;

    // Returns the live member, not a snapshot: a caller that needs the old values after
    // updateSettings must copy them first.
    const WatermarkSettings &settings() const { return m_settings; }
    std::optional<QString> imagePath() const { return m_imagePath; }
    QString imageName() const { return m_imageName; }
    bool isProcessing() const { return m_isProcessing; }
    WatermarkSettingsPanel *settingsPanel() const { return m_panel; }
    WatermarkPreview *preview() const { return m_preview; }
    ImageDropZone *dropZone() const { return m_dropZone; }
    ActionBottomBar *bottomBar() const { return m_bottomBar; }

    QCoro::Task<> selectFile();
    QCoro::Task<> selectFolder();
    // The list is taken by value because a coroutine keeps its own copy of such a parameter across
    // suspensions; a reference could dangle once the caller returns.
    QCoro::Task<> handleDroppedFiles(QStringList paths);
    QCoro::Task<> selectWatermarkImage();
    QCoro::Task<> selectOutputDir();
    QCoro::Task<> applyWatermark();
    void setImage(const QString &path);
    void clearImage();
    void updateSettings(const WatermarkSettings &settings);

private:
    QString text(const char *key, const char *fallback) const;
    void buildPreviewPage();
    QCoro::Task<> loadPicture(QString path);
    QCoro::Task<> loadMark(QString path);
    QCoro::Task<> renderTextLayer();
    void handleResult(bool success, const std::optional<QString> &path, const std::optional<QString> &error);
    void warn(const QString &key, const QString &fallback, const TrArgs &args = {});
    void refresh();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ThemeData m_theme;
    WatermarkSettings m_settings;
    std::optional<QString> m_imagePath;
    QString m_imageName;
    bool m_isProcessing = false;
    LatestRequestGuard m_pictureLoads;
    LatestRequestGuard m_markLoads;
    LatestRequestGuard m_layerRenders;
    // What the rendered text layer was drawn from.
    struct TextLayerKey
    {
        // Position and margins are not part of the key, so two settings that differ just in where
        // the mark sits compare equal.
        QString text;
        quint32 argb = 0;
        int fontSize = 0;
        bool shadow = false;
        bool operator==(const TextLayerKey &) const = default;
    };
    // Empty is distinct from a key of default values, so "nothing drawn yet" cannot be mistaken
    // for an empty text.
    std::optional<TextLayerKey> m_textLayerKey;

    ImageToolLayout *m_layout = nullptr;
    WatermarkSettingsPanel *m_panel = nullptr;
    QStackedWidget *m_body = nullptr;
    ImageDropZone *m_dropZone = nullptr;
    QLabel *m_nameLabel = nullptr;
    QToolButton *m_clear = nullptr;
    WatermarkPreview *m_preview = nullptr;
    ActionBottomBar *m_bottomBar = nullptr;
};
