// One step of pdf_bench in a program of its own that links only the PDF
// service's bridge work: the timed process starts like a small tool, not
// like the bench with every widget and graphics library loaded.
// Usage: pdf_work_step split input.pdf output-folder    (10 pages a part)
//        pdf_work_step extract input.pdf output.pdf pages   (the odd ones of
//                                                    pages, as the page knows them)
//        pdf_work_step merge output.pdf input.pdf...    (every page of each)
//        pdf_work_step --start                          (the process start alone)
//        pdf_work_step --start-engine                   (and the engine library loaded)
#include "features/document_tools/pdf/pdf_work.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"

#include <QtCore/QCoreApplication>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--start") == 0)
        return 0;
    // The engine loaded as the work loads it.
    if (argc == 2 && qstrcmp(argv[1], "--start-engine") == 0) {
        PdfEngineBindings::setSharedLibraryPath(
            qEnvironmentVariable("PDF_BENCH_ENGINE", QStringLiteral(PDF_ENGINE_PATH)));
        return PdfEngineBindings::shared()->isLoaded() ? 0 : 1;
    }
    if (argc < 4)
        return 2;
    PdfEngineBindings::setSharedLibraryPath(qEnvironmentVariable("PDF_BENCH_ENGINE", QStringLiteral(PDF_ENGINE_PATH)));
    const QByteArray step = argv[1];
    const QString first = QString::fromLocal8Bit(argv[2]);
    const QString second = QString::fromLocal8Bit(argv[3]);
    PdfResult result;
    if (step == "split") {
        result = QCoro::waitFor(PdfWork::split(
            {.inputPath = first, .outputFolder = second, .mode = PdfSplitMode::byPageCount, .pagesPerFile = 10}, {},
            {}));
    } else if (step == "extract") {
        if (argc != 5)
            return 2;
        QList<int> pages;
        for (int n = 1, count = atoi(argv[4]); n <= count; n += 2)
            pages.append(n);
        result = QCoro::waitFor(PdfWork::extractPages({first, second, pages}, {}));
    } else if (step == "merge") {
        QList<PdfMergeInput> inputs;
        for (int i = 3; i < argc; ++i)
            inputs.append({QString::fromLocal8Bit(argv[i]), {}});
        result = QCoro::waitFor(PdfWork::mergeInputs({inputs, first}, {}));
    } else {
        return 2;
    }
    if (!result.success())
        std::fprintf(stderr, "%s\n", qPrintable(result.error.value_or(QString())));
    return result.success() ? 0 : 1;
}
