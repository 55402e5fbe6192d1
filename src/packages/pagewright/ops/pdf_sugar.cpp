/*
 * Merges by opening an editor on the first source and appending the others before one save.
 */
#include "packages/pagewright/ops/pdf_sugar.h"

#include "base/errors.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/ops/pdf_editor.h"

PdfTask<void> PdfSugar::merge(Pdf &pdf, const QList<std::shared_ptr<DataSource>> &sources,
                              std::shared_ptr<DataSink> sink)
{
    // Both this check and the bridge lookup run before a task exists; the task relies on a first
    // source being there.
    if (sources.isEmpty())
        throw ArgumentError(QStringLiteral("inputs must not be empty"));
    auto bridge = pdf.bridge();
    return PdfTask<void>::group([bridge, sources, sink](std::shared_ptr<CancelHook> hook) -> QCoro::Task<> {
        const auto opening = hook->guard(openPdfEditor(bridge, sources.front()));
        const auto editor = co_await opening;
        // A failure from here on leaves the editor to the disposal of the Pdf.
        for (qsizetype i = 1; i < sources.size(); ++i) {
            // Each merge finishes before the next starts, which keeps the order; a single source
            // skips the loop and is simply saved again.
            const auto merging = hook->guard(editor->mergeFrom(sources[i]));
            co_await merging;
        }
        const auto saving = hook->guard(editor->save(sink));
        co_await saving;
        const auto disposing = editor->dispose();
        co_await disposing;
    });
}
