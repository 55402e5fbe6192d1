/*
 * Opens documents and editors as tasks over a shared bridge. Opening a document turns the engine's
 * reply into a PdfDoc; opening an editor does that first, then opens an editor handle on the same
 * source and joins the two. When a later step fails, what was already opened is disposed before
 * the error goes on to the caller. Each task holds its own pointer to the bridge, so it does not
 * depend on the Pdf object staying alive.
 */
#include "packages/pagewright/ops/pdf.h"

#include "base/errors.h"
#include "core/log/log.h"
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/ops/pdf_doc.h"
#include "packages/pagewright/ops/pdf_editor.h"

PdfTask<std::shared_ptr<PdfDoc>> openPdfDoc(std::shared_ptr<SharedBridge> bridge, std::shared_ptr<DataSource> source)
{
    return PdfTask<std::shared_ptr<PdfDoc>>::group(
        [bridge, source](std::shared_ptr<CancelHook> hook) -> QCoro::Task<std::shared_ptr<PdfDoc>> {
            const auto opening = hook->guard(bridge->open(source));
            const auto handle = co_await opening;
            std::optional<PdfDocInfo> info;
            std::exception_ptr failure;
            try {
                info = readOpenReply(handle->reply());
            } catch (...) {
                // co_await is not allowed inside a catch block, so the error is kept and the
                // cleanup runs after it.
                failure = std::current_exception();
            }
            if (failure) {
                // The handle goes first; the reply's fault is what the caller sees.
                try {
                    const auto disposing = handle->dispose();
                    co_await disposing;
                } catch (...) {
                    // A failed disposal is only logged, so that it cannot replace the error that
                    // caused it.
                    Log::w(QStringLiteral("[Pagewright] 文档未能释放"), LogError(std::current_exception()));
                }
                std::rethrow_exception(failure);
            }
            co_return std::make_shared<PdfDoc>(handle, *info);
        });
}

// The document is opened first because the editor takes its encryption algorithm and permissions
// from it.
PdfTask<std::shared_ptr<PdfEditor>> openPdfEditor(std::shared_ptr<SharedBridge> bridge,
                                                  std::shared_ptr<DataSource> source)
{
    return PdfTask<std::shared_ptr<PdfEditor>>::group(
        [bridge, source](std::shared_ptr<CancelHook> hook) -> QCoro::Task<std::shared_ptr<PdfEditor>> {
            const auto opening = hook->guard(openPdfDoc(bridge, source));
            const auto doc = co_await opening;
            std::shared_ptr<SharedEditorHandle> handle;
            std::exception_ptr failure;
            try {
                // The document is already open here, so a failure must dispose it; a failure of
                // the document's own opening has left nothing to clean up.
                const auto editing = hook->guard(bridge->openEditor(source));
                handle = co_await editing;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                try {
                    const auto disposing = doc->dispose();
                    co_await disposing;
                } catch (...) {
                    Log::w(QStringLiteral("[Pagewright] 文档未能释放"), LogError(std::current_exception()));
                }
                std::rethrow_exception(failure);
            }
            // From here the editor owns the document and disposes it together with its handle.
            co_return std::make_shared<PdfEditor>(handle, doc->encryptionAlgorithm(), doc->permissions(), doc);
        });
}

Pdf::Pdf(std::shared_ptr<SharedBridge> bridge)
    : m_bridge(std::move(bridge))
{
}

Pdf::~Pdf() = default;

// open and edit fetch the bridge through this check while their arguments are built, which is why
// a disposed Pdf throws at the call and not through the task.
const std::shared_ptr<SharedBridge> &Pdf::bridge() const
{
    if (m_disposed)
        throw StateError(QStringLiteral("This Pdf instance has been disposed"));
    return m_bridge;
}

PdfTask<std::shared_ptr<PdfDoc>> Pdf::open(std::shared_ptr<DataSource> source)
{
    return openPdfDoc(bridge(), std::move(source));
}

PdfTask<std::shared_ptr<PdfEditor>> Pdf::edit(std::shared_ptr<DataSource> source)
{
    return openPdfEditor(bridge(), std::move(source));
}

void Pdf::dispose()
{
    if (m_disposed)
        return;
    // Set before the bridge is disposed, so a repeated or nested call returns at once.
    m_disposed = true;
    m_bridge->dispose();
}
