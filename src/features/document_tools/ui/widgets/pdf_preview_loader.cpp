#include "features/document_tools/ui/widgets/pdf_preview_loader.h"

#include "core/async/uncaught_error.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/state/providers.h"
#include "features/document_tools/pdf/pdf_service_provider.h"
#include "features/document_tools/ui/widgets/document_tool_chrome.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

namespace {

constexpr int kThumbnailWidth = 150;

} // namespace

void reportWhenPdfFactsFail(ProviderContainer &container, PdfDocumentOperations &service, const PdfResult &info)
{
    if (info.success())
        return;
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

PdfPreviewLoader::~PdfPreviewLoader() = default;

QCoro::Task<bool> PdfPreviewLoader::open(QString path)
{
    QPointer<PdfPreviewLoader> self(this);
    const LatestRequestGuard::Ticket ticket = m_loads.take();
    PdfDocumentOperations *service = m_container.read(pdfServiceProvider);
    auto info = service->getInfo({.inputPath = path}, CancelToken());
    const PdfResult result = co_await info;
    if (!self || !ticket.isCurrent())
        co_return false;
    reportWhenPdfFactsFail(m_container, *service, result);
    m_ticket = ticket;
    m_path = path;
    m_name = QFileInfo(path).fileName();
    m_size = result.fileSize ? *result.fileSize : QFileInfo(path).size();
    m_pageCount = result.success() ? result.pageCount : 0;
    m_problem = documentProblemText(m_container, result);
    m_thumbnails.clear();
    m_loading = true;
    m_progress = 0;
    co_return true;
}

void PdfPreviewLoader::renderThumbnails()
{
    if (m_path && m_ticket.isCurrent())
        fireAndForget(loadThumbnails(*m_path, m_ticket));
}

QCoro::Task<> PdfPreviewLoader::loadThumbnails(QString path, LatestRequestGuard::Ticket ticket)
{
    QPointer<PdfPreviewLoader> self(this);
    PdfDocumentOperations *service = m_container.read(pdfServiceProvider);
    auto progress = [self, ticket](int done, int total) {
        if (!self || !ticket.isCurrent() || total <= 0)
            return;
        self->m_progress = double(done) / total;
        Q_EMIT self->progressChanged();
    };
    // A failed rendering leaves the tiles after it with their document icon.
    auto rendering = service->renderAllPages({.inputPath = path, .width = kThumbnailWidth}, CancelToken(), progress);
    const PdfRenderResult images = co_await rendering;
    if (!self || !ticket.isCurrent())
        co_return;
    m_thumbnails = images.pages;
    m_loading = false;
    Q_EMIT progressChanged();
    Q_EMIT thumbnailsFinished();
}

void PdfPreviewLoader::clear()
{
    m_loads.invalidate();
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
