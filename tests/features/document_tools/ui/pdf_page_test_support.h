#pragma once

#include "features/document_tools/data/services/pdf_service.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

class PdfPageGridView;
class QTemporaryDir;
class QWidget;

// The real PDF service behind a script: the answers for chosen paths (page
// counts, page images, splits, extractions) wait until the test releases
// them, and the progress callbacks the pages passed stay at hand.
class ScriptedPdfOperations final : public QObject, public PdfDocumentOperations
{
    Q_OBJECT

public:
    QSet<QString> holdInfo;
    QSet<QString> holdRender;
    bool holdWork = false;
    QHash<QString, Progress> renderProgress;
    int rendersStarted = 0;
    // Answers handed back to the page, counted as they leave.
    int infosFinished = 0;
    int rendersFinished = 0;
    int worksFinished = 0;

    void release(const QString &path);
    void releaseWork();

    QCoro::Task<PdfResult> getInfo(QString inputPath) override;
    QCoro::Task<PdfResult> mergeInputs(QList<PdfMergeInput> inputs, Progress progress, QString outputPath) override;
    QCoro::Task<PdfResult> imagesToPdf(bool fit, QStringList paths, QString outputPath, PdfImagePageSize size) override;
    QCoro::Task<PdfResult> extractPages(QString inputPath, QString outputPath, QList<int> pages) override;
    QCoro::Task<PdfResult> split(QString inputPath, PdfSplitMode mode, Progress progress, QString folder, int perFile,
                                 std::optional<QList<PageRange>> ranges) override;
    QCoro::Task<QList<std::optional<QByteArray>>> renderAllPages(QString inputPath, Progress progress, int width) override;

Q_SIGNALS:
    void changed();
    void workStarted();

private:
    QCoro::Task<> waitWhile(std::function<bool()> held);
};

namespace PdfPageTests {

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
QByteArray readAll(const QString &path);
// A click on a page's tile, where the grid shows it.
void clickTile(PdfPageGridView *grid, int page);

} // namespace PdfPageTests
