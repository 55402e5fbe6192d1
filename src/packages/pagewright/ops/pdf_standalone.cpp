/*
 * Extracts pages through an editor handle opened just for this call and disposed whether or not
 * the extraction worked.
 */
#include "packages/pagewright/ops/pdf_standalone.h"

#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/ops/pdf.h"

PdfTask<void> PdfStandalone::extractPages(Pdf &pdf, std::shared_ptr<DataSource> source, std::shared_ptr<DataSink> sink,
                                          const QList<int> &pages)
{
    // Fetched outside the task, so a disposed Pdf throws at the call.
    auto bridge = pdf.bridge();
    return PdfTask<void>::group([bridge, source, sink, pages](std::shared_ptr<CancelHook> hook) -> QCoro::Task<> {
        const auto opening = hook->guard(bridge->openEditor(source));
        const auto handle = co_await opening;
        std::exception_ptr failure;
        try {
            const auto extracting = hook->guard(handle->extractPages(pages, sink));
            co_await extracting;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            // Not guarded by the hook, unlike the steps before it.
            const auto disposing = handle->dispose();
            co_await disposing;
        } catch (...) {
            // An extraction error outranks a disposal error, which surfaces only when the
            // extraction succeeded.
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    });
}
