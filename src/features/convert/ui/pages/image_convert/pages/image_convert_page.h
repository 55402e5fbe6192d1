#pragma once

#include "core/theme/theme_data.h"
#include "features/convert/domain/convert_capability_policy.h"
#include "features/convert/domain/models/image_convert_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ConvertProgressIndicator;
class ConvertSettingsPanel;
class FileDropZone;
class ImageConvertFilePreview;
class OutputFileNameCard;
class OutputFolderCard;
class ProviderContainer;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Converts one picture: pick or drop, target, quality, lossless, output
// folder (the file's own by default) and name; a busy panel while the
// conversion runs on a worker, then the result card and a notice.
class ImageConvertPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageConvertPage)

public:
    explicit ImageConvertPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImageConvertPage() override;

    QCoro::Task<> pickFile();
    void dropFile(const QString &path);
    void clearFile();
    QCoro::Task<> pickOutputFolder();
    void changeTargetFormat(const QString &label);
    void setQuality(int quality);
    void setLossless(bool lossless);
    QCoro::Task<> start();

    std::optional<QString> selectedPath() const { return m_selectedPath; }
    // The chosen folder, else the selected file's.
    QString outputFolder() const;
    QString target() const { return m_target; }
    int quality() const { return m_quality; }
    bool lossless() const { return m_lossless; }
    bool isConverting() const { return m_converting; }
    bool isResultShown() const { return m_resultShown; }
    std::optional<ImageConvertResult> lastResult() const { return m_lastResult; }
    QLineEdit *nameField() const;
    ConvertSettingsPanel *settingsPanel() const { return m_settings; }
    FileDropZone *dropZone() const { return m_dropZone; }

    // The default name of a file for a target: stem, "_converted", extension.
    static QString defaultOutputFileName(const ConvertCapabilityPolicy &policy, const QString &path,
                                         const QString &target);

private:
    // The text of key in the page's language, fallback without tables.
    QString text(const char *key, const char *fallback) const;
    void selectFile(const QString &path);
    QString normalizedOutputFileName() const;
    void refresh();
    void rebuildResult();

    ProviderContainer &m_container;
    ThemeData m_theme;
    ConvertCapabilityPolicy m_policy;
    std::optional<QString> m_selectedPath;
    QString m_target = QStringLiteral("PNG");
    int m_quality = 85;
    bool m_lossless = false;
    bool m_converting = false;
    bool m_resultShown = false;
    std::optional<ImageConvertResult> m_lastResult;
    std::optional<QString> m_chosenFolder;

    FileDropZone *m_dropZone = nullptr;
    QWidget *m_fileSection = nullptr;
    ImageConvertFilePreview *m_preview = nullptr;
    OutputFolderCard *m_folderCard = nullptr;
    OutputFileNameCard *m_nameCard = nullptr;
    QPushButton *m_start = nullptr;
    ConvertProgressIndicator *m_progress = nullptr;
    QWidget *m_resultHolder = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    ConvertSettingsPanel *m_settings = nullptr;
};
