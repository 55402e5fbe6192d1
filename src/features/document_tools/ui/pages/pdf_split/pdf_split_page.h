#pragma once

#include "core/theme/theme_data.h"
#include "core/utils/format_utils.h"
#include "features/document_tools/domain/pdf_split_result.h"
#include "features/document_tools/ui/pages/pdf_split/pdf_split_options.h"
#include "features/document_tools/ui/widgets/pdf_preview_loader.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtWidgets/QWidget>

#include <optional>

class PdfFileInfoCard;
class PdfPagePreviewBox;
class PdfPreviewSide;
class ProviderContainer;
class QPushButton;

// The PDF split tool: one PDF by picker or drop, its facts and page
// thumbnails, and a split by page count, by typed ranges or into single
// pages, written into a chosen folder. The thumbnails are a preview only.
class PdfSplitPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfSplitPage)

public:
    explicit PdfSplitPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PdfSplitPage() override;

    // The file card's size text: "0 B" below a byte, "500 B", "1.5 KB", "146 KB", "5.0 MB", up to TB.
    static constexpr ByteSizeStyle fileSizeStyle{
        .largestDecimals = 1, .largest = ByteUnit::tera, .wholeFrom100 = true, .zeroBelowOne = true};

    QCoro::Task<> selectFile();
    QCoro::Task<> loadFile(QString path);
    void clearFile();
    QCoro::Task<> selectOutputFolder();
    QCoro::Task<> startSplit();
    void setMode(PdfSplitMode mode);
    void setPagesPerFile(int pages);
    void setRangeText(const QString &text);

Q_SIGNALS:
    void thumbnailsFinished();

private:
    void setResult(std::optional<SplitProcessResult> result);
    void refresh();
    // The card and its notice.
    void showSplit(const SplitShown &shown);

    ProviderContainer &m_container;
    ThemeData m_theme;
    PdfPreviewLoader *m_file = nullptr;
    PdfSplitMode m_mode = PdfSplitMode::byPageCount;
    int m_pagesPerFile = 1;
    QString m_rangeText;
    std::optional<QString> m_outputFolder;
    bool m_processing = false;
    double m_splitProgress = 0;
    std::optional<SplitProcessResult> m_result;

    QPushButton *m_reselect = nullptr;
    PdfPreviewSide *m_side = nullptr;
    PdfFileInfoCard *m_card = nullptr;
    PdfPagePreviewBox *m_preview = nullptr;
    PdfSplitOptionsPanel *m_options = nullptr;
};
