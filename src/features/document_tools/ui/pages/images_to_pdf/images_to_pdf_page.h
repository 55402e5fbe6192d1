#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/pdf/pdf_service.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class DocumentFileListPanel;
class DocumentOutputSettingsPanel;
class ProviderContainer;
class QCheckBox;
class QComboBox;
class QPushButton;
class QStackedWidget;

// One picture of the list; `entryId` keeps two entries of one file apart.
struct ImageFile
{
    int entryId = 0;
    QString name;
    QString path;
    qint64 size = 0;

    QString formattedSize() const;
    bool operator==(const ImageFile &) const = default;
};

// Images to PDF: PNG and JPEG pictures in the order the user drags them
// into, one page each, on a chosen page size with or without fitting.
class ImagesToPdfPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImagesToPdfPage)

public:
    explicit ImagesToPdfPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ImagesToPdfPage() override;

    const QList<ImageFile> &images() const { return m_images; }
    bool isConverting() const { return m_converting; }
    std::optional<QString> outputDirectory() const { return m_outputDirectory; }
    PdfImagePageSize pageSize() const { return m_pageSize; }
    bool fitToPage() const { return m_fitToPage; }
    QString outputName() const;
    QString totalSizeFormatted() const;
    static bool isSupportedImagePath(const QString &path);

    QCoro::Task<> selectFiles();
    void addFiles(const QStringList &paths);
    void removeFile(int entryId);
    void clearFiles();
    void onReorder(int oldIndex, int newIndex);
    QCoro::Task<> selectOutputDirectory();
    QCoro::Task<> startConvert();

private:
    void mutate(const std::function<void()> &change);
    void refresh();
    QWidget *buildImageCard(const ImageFile &image);
    // The page's groups of controls, built once by the constructor.
    QWidget *buildEmptyState();
    QWidget *buildImageList();
    QWidget *buildPageSizeChoice();
    QWidget *buildFitChoice();
    void buildSettings();
    QString t(const char *key, const char *fallback) const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<ImageFile> m_images;
    int m_nextEntryId = 1;
    bool m_converting = false;
    std::optional<QString> m_outputDirectory;
    PdfImagePageSize m_pageSize = PdfImagePageSize::a4;
    bool m_fitToPage = true;

    QPushButton *m_clear = nullptr;
    QStackedWidget *m_body = nullptr;
    DocumentFileListPanel *m_list = nullptr;
    DocumentOutputSettingsPanel *m_settings = nullptr;
    QComboBox *m_sizeChoice = nullptr;
    QCheckBox *m_fit = nullptr;
};
