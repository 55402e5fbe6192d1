#include "features/document_tools/pdf/pdf_work.h"

#include "base/errors.h"
#include "core/i18n/i18n_service.h"
#include "features/document_tools/pdf/pdf_work_parts.h"
#include "packages/pagewright/bridge/create_bridge.h"
#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/io/memory_sink.h"
#include "packages/pagewright/io/memory_source.h"
#include "packages/pagewright/ops/pdf.h"
#include "packages/pagewright/ops/pdf_standalone.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <memory>
#include <set>

// Merging: every input into one editor, saved into one file.
namespace {

std::shared_ptr<DataSource> sourceOf(const QByteArray &bytes)
{
    return std::make_shared<MemorySource>(bytes);
}

QList<int> mergeIndices(int count, const QList<PageRange> &ranges)
{
    QList<int> out;
    if (count < 1)
        return out;
    if (ranges.isEmpty()) {
        for (int i = 0; i < count; ++i)
            out.append(i);
        return out;
    }
    std::set<int> pages;
    for (const PageRange &r : ranges) {
        for (int n = std::min(r.start, r.end); n <= std::max(r.start, r.end); ++n) {
            if (n >= 1 && n <= count)
                pages.insert(n - 1);
        }
    }
    for (int i : pages)
        out.append(i);
    return out;
}

// current names the file being worked on, for the failure's message.
// Every input is merged into one editor as soon as it is ready, so each is
// parsed once: an input with every page gets its count from the editor's
// reply (the first one's open, then each merge); only an input with ranges
// is counted first and, when they leave pages out, cut into an in-memory
// document. The editor keeps the first input's encryption on save.
QCoro::Task<PdfResult> mergeUnit(Pdf &pdf, QList<PdfMergeInput> inputs, PdfWork::Progress progress,
                                 std::shared_ptr<const OutputFolder> folder, QString outputPath,
                                 std::shared_ptr<QString> current)
{
    std::shared_ptr<SharedEditorHandle> editor;
    int totalPages = 0;
    QStringList warnings;
    const int total = int(inputs.size());
    for (int i = 0; i < total; ++i) {
        const PdfMergeInput &input = inputs[i];
        *current = input.path;
        pdf_work_parts::kLog.d(QStringLiteral("处理文件: ") + input.path);
        auto opening = pdf_work_parts::openInput(input.path);
        std::shared_ptr<DataSource> source = co_await opening;
        const QString noPages = interfaceLanguageText(QStringLiteral("document_tools.merge_no_valid_range"),
                                                      QStringLiteral("{file} 没有有效的页面范围"),
                                                      {{QStringLiteral("file"), QFileInfo(input.path).fileName()}});
        // Kids of its tree that are no pages: a cut input's come with its count.
        int leftOut = 0;
        if (!input.ranges.isEmpty()) {
            auto counting = pdf_work_parts::countPagesIn(pdf, source, {});
            const pdf_work_parts::PageCount count = co_await counting;
            leftOut = count.leftOut;
            const QList<int> indices = mergeIndices(count.pages, input.ranges);
            if (indices.isEmpty())
                throw ArgumentError(noPages);
            if (indices.size() < count.pages) {
                auto sink = std::make_shared<MemorySink>();
                const auto extracting = PdfStandalone::extractPages(pdf, source, sink, indices);
                co_await extracting;
                source = sourceOf(sink->takeBytes());
            }
        }
        int pages = 0;
        const int leftOutBefore = editor ? editor->leftOut() : 0;
        if (!editor) {
            auto first = pdf.bridge()->openEditor(source);
            editor = co_await first;
            pages = editor->pageCount();
        } else {
            auto merging = editor->mergeFrom(source);
            pages = co_await merging - totalPages;
        }
        leftOut = std::max(leftOut, editor->leftOut() - leftOutBefore);
        if (pages < 1) {
            if (input.ranges.isEmpty())
                throw PdfNoPagesError(noPages);
            throw ArgumentError(noPages);
        }
        totalPages += pages;
        warnings += pdf_work_parts::leftOutWarnings(input.path, leftOut);
        pdf_work_parts::report(progress, i + 1, total);
    }
    *current = outputPath;
    // The merged file is written as the engine makes it.
    auto creating = pdf_work_parts::FileSink::create(folder, outputPath);
    const std::shared_ptr<pdf_work_parts::FileSink> sink = co_await creating;
    auto saving = editor->save(sink, PdfSaveFullRewrite{true, true, PdfEncryptionKeep{}});
    try {
        co_await saving;
    } catch (...) {
        std::rethrow_exception(pdf_work_parts::withSinkCause(std::current_exception(), *sink));
    }
    auto finishing = sink->finish();
    const QString written = co_await finishing;
    auto disposing = editor->dispose();
    co_await disposing;
    pdf_work_parts::kLog.i(QStringLiteral("合并完成: %1 页, %2 字节").arg(totalPages).arg(sink->size()));
    co_return PdfResult::ok(totalPages, written, std::nullopt, sink->size(), warnings);
}

} // namespace

QCoro::Task<PdfResult> PdfWork::mergeInputs(PdfMergeRequest request, Progress progress,
                                            const OutputFolderMaker &folders)
{
    // Nothing stops a merge: it goes on when its page closes.
    const QList<PdfMergeInput> &inputs = request.inputs;
    const QString &outputPath = request.outputPath;
    pdf_work_parts::kLog.i(QStringLiteral("开始合并 PDF: %1 个文件 -> %2").arg(inputs.size()).arg(outputPath));
    if (inputs.isEmpty()) {
        pdf_work_parts::kLog.w(QStringLiteral("没有要合并的文件"));
        co_return PdfResult::fail(PdfFailureKind::request,
                                  interfaceLanguageText(QStringLiteral("document_tools.merge_no_files"),
                                                        QStringLiteral("没有要合并的文件"), {}),
                                  outputPath);
    }
    const auto current = std::make_shared<QString>(outputPath);
    try {
        auto making = PdfWork::makeFolder(QFileInfo(outputPath.trimmed()).path(), outputPath, folders);
        const std::shared_ptr<const OutputFolder> folder = co_await making;
        // The whole merge is one unit with one bridge.
        auto merging =
            pdf_work_parts::inOwnBridge<PdfResult>([&inputs, &progress, folder, &outputPath, current](Pdf &pdf) {
                return mergeUnit(pdf, inputs, progress, folder, outputPath, current);
            });
        const PdfResult result = co_await merging;
        co_return result;
    } catch (...) {
        co_return failedResult(QStringLiteral("合并 PDF 失败"), std::current_exception(), *current);
    }
}
