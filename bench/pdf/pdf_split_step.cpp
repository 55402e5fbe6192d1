// The split step of pdf_bench in a program of its own that links only the
// PDF service's bridge work: the timed process starts like a small tool, not
// like the bench with every widget and graphics library loaded.
// Usage: pdf_split_step input.pdf output-folder
//        pdf_split_step --start   (starts and ends: the process start alone)
#include "features/document_tools/data/services/pdf_work.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--start") == 0)
        return 0;
    if (argc != 3)
        return 2;
    PdfEngineBindings::setSharedLibraryPath(qEnvironmentVariable("PDF_BENCH_ENGINE", QStringLiteral(PDF_ENGINE_PATH)));
    const PdfResult result = QCoro::waitFor(PdfWork::split(
        QString::fromLocal8Bit(argv[1]), PdfSplitMode::byPageCount, {}, QString::fromLocal8Bit(argv[2]), 10,
        std::nullopt, {}));
    if (!result.success)
        std::fprintf(stderr, "%s\n", qPrintable(result.error.value_or(QString())));
    return result.success ? 0 : 1;
}
