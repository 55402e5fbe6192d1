#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/pdf/pdf_service.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_file_list.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class DocumentFileListPanel;
class DocumentOutputSettingsPanel;
class ProviderContainer;
class QPushButton;
class QStackedWidget;

// The PDF merge tool: PDFs by picker or drop, ordered by dragging, a page
// range per file, an output name and folder; the merge runs in the PDF
// service and the notice names the file really written.
class PdfMergePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfMergePage)

public:
    explicit PdfMergePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PdfMergePage() override;

    const QList<PDFFile> &files() const { return m_files; }
    bool isProcessing() const { return m_processing; }
    std::optional<QString> outputDirectory() const { return m_outputDirectory; }
    QString outputName() const;
    int totalPages() const;
    QString totalSizeFormatted() const;
    // The output file name the name field gives.
    static QString outputFileNameFor(const QString &requested);
    // One input per entry; none, and why, when an entry's range text holds no
    // range or a chunk that cannot be read.
    static QList<PdfMergeInput> mergeInputsFor(ProviderContainer &container, const QList<PDFFile> &files,
                                               QString *refusal);

    QCoro::Task<> selectFiles();
    QCoro::Task<> addFilesFromPaths(QStringList paths);
    QCoro::Task<> selectOutputDirectory();
    QCoro::Task<> startMerge();
    void removeFile(int entryId);
    void clearFiles();
    void onReorder(int oldIndex, int newIndex);
    void setPageRange(int entryId);
    void previewFile(int entryId);

private:
    // Where the folder picker opens.
    QString outputPickerStart() const;
    QCoro::Task<> appendFiles(QList<std::pair<QString, qint64>> files);
    void mutate(const std::function<void()> &change);
    void refresh();
    // The sentence naming every file of the list that cannot be read; nothing when all read.
    std::optional<QString> unreadableRefusal() const;

    ProviderContainer &m_container;
    ThemeData m_theme;
    QList<PDFFile> m_files;
    int m_nextEntryId = 1;
    bool m_processing = false;
    std::optional<QString> m_outputDirectory;

    QWidget *m_focusNode = nullptr;
    QPushButton *m_clear = nullptr;
    QStackedWidget *m_body = nullptr;
    DocumentFileListPanel *m_list = nullptr;
    PdfMergeFileCards *m_cards = nullptr;
    DocumentOutputSettingsPanel *m_settings = nullptr;
};
