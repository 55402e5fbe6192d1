/*
 * Loads the facts and then the page thumbnails of one PDF in two coroutine stages tied to the same
 * ticket. open() stores a file's facts only if its ticket is still current after the wait;
 * renderThumbnails() then starts the second stage with that ticket and a new cancel token. The
 * ticket decides whether an answer may be stored, while the token ends a render early. After
 * either co_await a QPointer is checked before members are used, because the loader can be deleted
 * during the wait.
 */
#include "features/document_tools/ui/widgets/pdf_preview_loader.h"

#include "core/async/uncaught_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

void reportWhenPdfFactsFail(ProviderContainer &container, PdfDocumentOperations &service, const PdfResult &info)
{
    if (info.success())
        return;
    // With the engine loaded the fault lies with this file, and a cancelled read is not reported
    // at all.
    if (service.engineLoaded()) {
        // Why the file shows no pages: locked, damaged, without a readable page.
        if (info.failure && info.failure->kind != PdfFailureKind::cancelled)
            container.notifier(appFeedbackProvider).localFailure(documentFailureText(container, info));
        return;
    }
    container.notifier(appFeedbackProvider)
        .localFailure(i18n::tr(&container, QStringLiteral("document_tools.pdf_engine_unavailable"),
                               QStringLiteral("The PDF engine could not be loaded, so PDF files cannot be read.")));
}

PdfPreviewLoader::PdfPreviewLoader(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

PdfPreviewLoader::~PdfPreviewLoader()
{
    stopRendering();
}

void PdfPreviewLoader::stopRendering()
{
    m_rendering.cancel();
    m_rendering = {};
}

QCoro::Task<bool> PdfPreviewLoader::open(QString path)
{
    QPointer<PdfPreviewLoader> self(this);
    const LatestRequestGuard::Ticket ticket = m_loads.take();
    stopRendering();
    PdfDocumentOperations *service = m_container.read(pdfServiceProvider);
    auto info = service->getInfo({.inputPath = path}, CancelToken());
    const PdfResult result = co_await info;
    if (!self || !ticket.isCurrent())
        co_return false;
    reportWhenPdfFactsFail(m_container, *service, result);
    m_ticket = ticket;
    m_path = path;
    m_name = QFileInfo(path).fileName();
    // Without a size from the service, the file system's size is used.
    m_size = result.fileSize ? *result.fileSize : QFileInfo(path).size();
    // A failed read still keeps path and name, so the file stays shown with 0 pages and its
    // problem.
    m_pageCount = result.success() ? result.pageCount : 0;
    m_problem = documentProblemText(m_container, result);
    m_thumbnails.clear();
    m_loading = true;
    m_progress = 0;
    co_return true;
}

void PdfPreviewLoader::renderThumbnails()
{
    // No path means nothing was opened or clear() ran; a stale ticket means a later open is still
    // reading its facts.
    if (!m_path || !m_ticket.isCurrent())
        return;
    stopRendering();
    m_rendering = CancelToken::create();
    fireAndForget(loadThumbnails(*m_path, m_ticket, m_rendering));
}

QCoro::Task<> PdfPreviewLoader::loadThumbnails(QString path, LatestRequestGuard::Ticket ticket, CancelToken cancel)
{
    QPointer<PdfPreviewLoader> self(this);
    PdfDocumentOperations *service = m_container.read(pdfServiceProvider);
    auto progress = [self, ticket](int done, int total) {
        // A total of 0 would divide by zero; 3 of 12 pages gives 0.25.
        if (!self || !ticket.isCurrent() || total <= 0)
            return;
        self->m_progress = double(done) / total;
        Q_EMIT self->progressChanged();
    };
    // A failed rendering leaves the tiles after it with their document icon.
    auto rendering = service->renderAllPages({.inputPath = path, .box = kPdfThumbnailBox}, cancel, progress);
    const PdfRenderResult images = co_await rendering;
    if (!self || !ticket.isCurrent())
        co_return;
    m_thumbnails = images.pages;
    // Pages the engine reads but Qt Pdf may not be given (a page tree that
    // loops as Qt Pdf reads it): the file is refused as its facts would be.
    if (images.failure && images.pages.isEmpty() && !m_problem) {
        // Only the failure is carried over, so the wording matches that of failed facts. A problem
        // already found by open() is kept and not reported twice.
        PdfResult refusal;
        refusal.failure = images.failure;
        m_problem = documentProblemText(m_container, refusal);
        if (m_problem)
            m_container.notifier(appFeedbackProvider).localFailure(*m_problem);
    }
    // Cleared before the signals, so their slots already see the finished state.
    m_loading = false;
    Q_EMIT progressChanged();
    Q_EMIT thumbnailsFinished();
}

void PdfPreviewLoader::clear()
{
    // Invalidating makes a waiting open() return false and a running render end without signals.
    m_loads.invalidate();
    stopRendering();
    m_ticket = {};
    m_path.reset();
    m_name.reset();
    m_size.reset();
    m_pageCount = 0;
    m_problem.reset();
    m_thumbnails.clear();
    m_loading = false;
    m_progress = 0;
}
