/*
 * Declares the widget that holds the state of one page extraction: the loaded PDF, the chosen
 * pages, the save path and the last outcome. The file's path, name, page count and thumbnails are
 * not stored here but read through the preview loader, while the selection and the range error
 * belong to the page itself. Picking or loading a file, choosing a save path and extracting are
 * coroutines, so their callers get a task back instead of a result.
 */
#pragma once

#include "core/theme/theme_data.h"
#include "features/document_tools/ui/pages/pdf_extract/pdf_extract_options.h"
#include "features/document_tools/ui/widgets/pdf_preview_loader.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtWidgets/QWidget>

#include <optional>
#include <set>

class PdfFileInfoCard;
class PdfPagePreviewBox;
class PdfPreviewSide;
class ProviderContainer;
class QAbstractButton;

struct ExtractProcessResult
{
    bool success = false;
    QString title;
    std::optional<QString> message;
    std::optional<QString> outputPath;

    // Two outcomes are equal only if all four members match; an unset message differs from an
    // empty one.
    bool operator==(const ExtractProcessResult &) const = default;
};

// The page extraction tool: one PDF by picker or drop, pages chosen by typed
// ranges, tile clicks or quick chips, copied into one new PDF at a chosen
// save path.
class PdfExtractPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfExtractPage)

public:
    explicit PdfExtractPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PdfExtractPage() override;

    // These getters go straight through m_file with no null check, so it must be set before one of
    // them is called.
    std::optional<QString> inputPath() const { return m_file->path(); }
    std::optional<QString> fileName() const { return m_file->name(); }
    int pageCount() const { return m_file->pageCount(); }
    const QList<std::optional<QByteArray>> &thumbnails() const { return m_file->thumbnails(); }
    bool isPreviewLoading() const { return m_file->isLoading(); }
    double previewProgress() const { return m_file->progress(); }
    // Hands out the live set, not a snapshot: a caller that needs the pages as they are now has to
    // copy it.
    const std::set<int> &selectedPages() const { return m_selected; }
    std::optional<QString> rangeError() const { return m_rangeError; }
    std::optional<QString> outputPath() const { return m_outputPath; }
    bool isExtracting() const { return m_extracting; }
    const std::optional<ExtractProcessResult> &result() const { return m_result; }

    // The save dialog's proposed name: the file's name without its extension
    // and "_pages.pdf".
    static QString proposedSaveName(const std::optional<QString> &fileName);
    // The chosen path with a ".pdf" name (an upper-case ".PDF" stays).
    static QString normalizePdfOutputPath(const QString &path);

    QCoro::Task<> selectFile();
    QCoro::Task<> loadFile(QString path);
    void clearFile();
    void togglePage(int page);
    void toggleAll();
    void quickSelect(QuickPageSelection kind);
    void parsePageRange(const QString &text);
    QCoro::Task<> selectOutputPath();
    QCoro::Task<> startExtract();

Q_SIGNALS:
    void thumbnailsFinished();

private:
    QCoro::Task<bool> chooseOutputPath();
    void updatePageRangeText();
    void setResult(std::optional<ExtractProcessResult> result);
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    QColor m_accent;
    PdfPreviewLoader *m_file = nullptr;
    // Sorted and free of repeats, which is the form pageRangeTextFor needs to find runs in one
    // forward walk.
    std::set<int> m_selected;
    std::optional<QString> m_rangeError;
    std::optional<QString> m_outputPath;
    bool m_extracting = false;
    // Unset means no outcome at all, unlike a failure, which is a set value with success false.
    std::optional<ExtractProcessResult> m_result;

    QAbstractButton *m_reselect = nullptr;
    PdfPreviewSide *m_side = nullptr;
    PdfFileInfoCard *m_card = nullptr;
    PdfPagePreviewBox *m_preview = nullptr;
    PdfExtractOptionsPanel *m_options = nullptr;
};
