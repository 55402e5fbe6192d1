/*
 * Declares the page that turns lines of text into barcode files. It joins a text area, a settings
 * panel and a runner around one settings value, and the accessors hand out its parts without
 * giving up ownership.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_settings.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

class BarcodeView;
class BatchCodeContentArea;
class BatchCodeRunner;
class ProviderContainer;
class QLabel;
class QPushButton;

// One barcode file per line of a text, all with the same settings.
class ImageBatchBarcodePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageBatchBarcodePage)

public:
    explicit ImageBatchBarcodePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageBatchBarcodePage() override;

    BatchCodeContentArea *contentArea() const { return m_content; }
    BatchCodeRunner *runner() const { return m_runner; }
    BarcodeSettings *settingsWidgets() const { return m_settingsWidgets; }
    const BarcodeSettingsState &settings() const { return m_settings; }
    BarcodeView *previewView() const { return m_view; }
    // Keeps the text of the last refusal while hidden, so its visibility has to be checked too.
    QLabel *previewError() const { return m_previewError; }
    QWidget *previewBox() const { return m_preview; }
    QPushButton *startButton() const { return m_start; }

    QCoro::Task<> selectOutputDir();
    QCoro::Task<> generateBatchBarcodes();

private:
    QWidget *buildPreview();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    // What the preview and each new job are built from; changes here need a refresh() to show.
    BarcodeSettingsState m_settings;
    // Child of the page; it refuses a new run while the last one is busy.
    BatchCodeRunner *m_runner = nullptr;
    BatchCodeContentArea *m_content = nullptr;
    BarcodeSettings *m_settingsWidgets = nullptr;
    QLabel *m_description = nullptr;
    QWidget *m_preview = nullptr;
    QWidget *m_previewCard = nullptr;
    BarcodeView *m_view = nullptr;
    QLabel *m_previewError = nullptr;
    QPushButton *m_start = nullptr;
};
