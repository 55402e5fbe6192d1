#pragma once

#include "core/state/providers.h"
#include "features/document_tools/pdf/pdf_service.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class PdfMergePage;
class PdfPageGridView;
class ResponsiveDialog;
class QTemporaryDir;
class QWidget;

// The real PDF service behind a script: the answers for chosen paths (page
// counts, page images, splits, extractions) wait until the test releases
// them, and the progress callbacks the pages passed stay at hand.
class ScriptedPdfOperations final : public QObject, public PdfDocumentOperations
{
    Q_OBJECT

public:
    // A rendering a closed page stopped waiting for still resumes here when
    // it ends: let every one end first, so none writes into a freed object.
    ~ScriptedPdfOperations() override;

    QSet<QString> holdInfo;
    QSet<QString> holdRender;
    bool holdWork = false;
    // Answers as a service whose engine library did not load.
    bool engineMissing = false;
    QHash<QString, Progress> renderProgress;
    int rendersStarted = 0;
    // Answers handed back to the page, counted as they leave.
    int infosFinished = 0;
    int rendersFinished = 0;
    // The page images each finished rendering gave, by file.
    QHash<QString, qsizetype> renderedPages;
    int worksFinished = 0;

    void release(const QString &path);
    void releaseWork();

    QCoro::Task<PdfResult> getInfo(PdfInfoRequest request, CancelToken cancel) override;
    QCoro::Task<PdfResult> mergeInputs(PdfMergeRequest request, Progress progress) override;
    QCoro::Task<PdfResult> imagesToPdf(PdfImagesToPdfRequest request) override;
    QCoro::Task<PdfResult> extractPages(PdfExtractRequest request, CancelToken cancel) override;
    QCoro::Task<PdfResult> split(PdfSplitRequest request, CancelToken cancel, Progress progress) override;
    QCoro::Task<PdfRenderResult> renderAllPages(PdfRenderRequest request, CancelToken cancel,
                                                Progress progress) override;
    bool engineLoaded() override { return !engineMissing; }

Q_SIGNALS:
    void changed();
    void workStarted();

private:
    QCoro::Task<> waitWhile(std::function<bool()> held);
};

namespace PdfPageTests {

// The shipped tables of one language, with the service put behind the
// pages when there is one.
std::vector<Override> languageWith(const QString &tag, PdfDocumentOperations *service);

// The text of the label `name` inside `widget`.
QString labelText(const QWidget *widget, const QString &name);
// Whether the child `name` of `widget` is not hidden.
bool isShown(const QWidget *widget, const QString &name);

// A click on a page's tile, where the grid shows it.
void clickTile(PdfPageGridView *grid, int page);

// Opens the range dialog of a merge page's first card; null without one.
ResponsiveDialog *openFirstRangeDialog(PdfMergePage &merge);

// Loads a file into a single-file PDF page (split, extraction) and waits
// for its thumbnails; false when they did not come.
template <typename Page>
bool loadAndRender(Page &page, const QString &path)
{
    QSignalSpy rendered(&page, &Page::thumbnailsFinished);
    auto loading = page.loadFile(path);
    return QTest::qWaitFor([&] { return rendered.count() == 1; }, 20000);
}

} // namespace PdfPageTests
