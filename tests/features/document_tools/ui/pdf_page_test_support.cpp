/*
 * Stands in for the PDF service in page tests by forwarding each request to the real
 * PdfService::instance(), after an optional wait that the test controls. Info and render requests
 * wait by file path, extractions and splits wait on one shared flag, and merges and image
 * conversions pass straight through. A waiting coroutine sleeps on the changed signal, so a test
 * lets it go through release or releaseWork. The helpers at the end set up a language and read or
 * operate page widgets.
 */
#include "pdf_page_test_support.h"

#include "core/debug/keys/document_tools.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/pages/pdf_merge/pdf_merge_page.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "features/document_tools/ui/widgets/reorderable_card_list.h"
#include "support/screens.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

void ScriptedPdfOperations::release(const QString &path)
{
    holdInfo.remove(path);
    holdRender.remove(path);
    // Emitted after the removals, since a woken coroutine tests its hold again and would otherwise
    // go back to sleep.
    Q_EMIT changed();
}

void ScriptedPdfOperations::releaseWork()
{
    holdWork = false;
    Q_EMIT changed();
}

QCoro::Task<> ScriptedPdfOperations::waitWhile(std::function<bool()> held)
{
    // The signal carries no path, so a release wakes coroutines held for other files too: with
    // a.pdf and b.pdf held, releasing a.pdf wakes both, and b.pdf waits again.
    while (held()) {
        auto wait = qCoro(this, &ScriptedPdfOperations::changed);
        co_await wait;
    }
}

QCoro::Task<PdfResult> ScriptedPdfOperations::getInfo(PdfInfoRequest request, CancelToken cancel)
{
    auto waiting = waitWhile([this, path = request.inputPath] { return holdInfo.contains(path); });
    co_await waiting;
    auto info = PdfService::instance().getInfo(request, cancel);
    const PdfResult result = co_await info;
    ++infosFinished;
    co_return result;
}

QCoro::Task<PdfResult> ScriptedPdfOperations::mergeInputs(PdfMergeRequest request, Progress progress)
{
    return PdfService::instance().mergeInputs(std::move(request), std::move(progress));
}

QCoro::Task<PdfResult> ScriptedPdfOperations::imagesToPdf(PdfImagesToPdfRequest request)
{
    return PdfService::instance().imagesToPdf(std::move(request));
}

QCoro::Task<PdfResult> ScriptedPdfOperations::extractPages(PdfExtractRequest request, CancelToken cancel)
{
    // Emitted before the hold is tested, so a test can learn of the work while it is still held.
    Q_EMIT workStarted();
    auto waiting = waitWhile([this] { return holdWork; });
    co_await waiting;
    auto extracting = PdfService::instance().extractPages(request, cancel);
    const PdfResult result = co_await extracting;
    ++worksFinished;
    co_return result;
}

QCoro::Task<PdfResult> ScriptedPdfOperations::split(PdfSplitRequest request, CancelToken cancel, Progress progress)
{
    Q_EMIT workStarted();
    auto waiting = waitWhile([this] { return holdWork; });
    co_await waiting;
    auto splitting = PdfService::instance().split(request, cancel, progress);
    const PdfResult result = co_await splitting;
    ++worksFinished;
    co_return result;
}

ScriptedPdfOperations::~ScriptedPdfOperations()
{
    holdRender.clear();
    // The wait keeps the event loop turning, which the renderings need to resume, and the members
    // they write to are still alive in this body. After 10 seconds it gives up with a warning.
    if (!QTest::qWaitFor([this] { return rendersFinished >= rendersStarted; }, 10000))
        qWarning("a rendering outlives the scripted operations");
}

QCoro::Task<PdfRenderResult> ScriptedPdfOperations::renderAllPages(PdfRenderRequest request, CancelToken cancel,
                                                                   Progress progress)
{
    ++rendersStarted;
    // Stored before the wait, so a test can report progress itself while the rendering is held. A
    // second rendering of the same file replaces the entry.
    renderProgress.insert(request.inputPath, progress);
    auto waiting = waitWhile([this, path = request.inputPath] { return holdRender.contains(path); });
    co_await waiting;
    auto rendering = PdfService::instance().renderAllPages(request, cancel, progress);
    const PdfRenderResult images = co_await rendering;
    renderedPages.insert(request.inputPath, images.pages.size());
    ++rendersFinished;
    co_return images;
}

namespace PdfPageTests {

std::vector<Override> languageWith(const QString &tag, PdfDocumentOperations *service)
{
    std::vector<Override> overrides = Screens::languageOverrides(tag);
    if (service)
        overrides.push_back(pdfServiceProvider.overrideWithValue(service));
    return overrides;
}

QString labelText(const QWidget *widget, const QString &name)
{
    const auto *label = widget->findChild<QLabel *>(name);
    // The placeholder makes a failed comparison name the missing label, where an empty string
    // could pass for an empty label.
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

bool isShown(const QWidget *widget, const QString &name)
{
    const auto *child = widget->findChild<QWidget *>(name);
    // isHidden() tells of the child's own state, so this also works on a page that was never
    // shown.
    return child && !child->isHidden();
}

void clickTile(PdfPageGridView *grid, int page)
{
    // A scroll area gets its mouse events through the viewport, so the click goes there and not to
    // the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->tileRect(page).center());
}

ResponsiveDialog *openFirstRangeDialog(PdfMergePage &merge)
{
    // Needs a merge page that already holds a card, as at(0) has no fallback for an empty list.
    merge.findChild<ReorderableCardList *>()
        ->cards()
        .at(0)
        ->findChild<QPushButton *>(MCPDebugKeys::pdfMergeRangeButton())
        ->click();
    return merge.findChild<ResponsiveDialog *>(MCPDebugKeys::pdfMergeRangeDialog());
}

} // namespace PdfPageTests
