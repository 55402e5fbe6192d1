#include "pdf_page_test_support.h"

#include "features/document_tools/data/services/pdf_service_provider.h"
#include "features/document_tools/ui/widgets/pdf_page_grid.h"
#include "support/screens.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

void ScriptedPdfOperations::release(const QString &path)
{
    holdInfo.remove(path);
    holdRender.remove(path);
    Q_EMIT changed();
}

void ScriptedPdfOperations::releaseWork()
{
    holdWork = false;
    Q_EMIT changed();
}

QCoro::Task<> ScriptedPdfOperations::waitWhile(std::function<bool()> held)
{
    while (held()) {
        auto wait = qCoro(this, &ScriptedPdfOperations::changed);
        co_await wait;
    }
}

QCoro::Task<PdfResult> ScriptedPdfOperations::getInfo(QString inputPath)
{
    auto waiting = waitWhile([this, inputPath] { return holdInfo.contains(inputPath); });
    co_await waiting;
    auto info = PdfService::instance().getInfo(inputPath);
    const PdfResult result = co_await info;
    ++infosFinished;
    co_return result;
}

QCoro::Task<PdfResult> ScriptedPdfOperations::mergeInputs(QList<PdfMergeInput> inputs, Progress progress,
                                                          QString outputPath)
{
    return PdfService::instance().mergeInputs(inputs, progress, outputPath);
}

QCoro::Task<PdfResult> ScriptedPdfOperations::imagesToPdf(bool fit, QStringList paths, QString outputPath,
                                                          PdfImagePageSize size)
{
    return PdfService::instance().imagesToPdf(fit, paths, outputPath, size);
}

QCoro::Task<PdfResult> ScriptedPdfOperations::extractPages(QString inputPath, QString outputPath, QList<int> pages)
{
    Q_EMIT workStarted();
    auto waiting = waitWhile([this] { return holdWork; });
    co_await waiting;
    auto extracting = PdfService::instance().extractPages(inputPath, outputPath, pages);
    const PdfResult result = co_await extracting;
    ++worksFinished;
    co_return result;
}

QCoro::Task<PdfResult> ScriptedPdfOperations::split(QString inputPath, PdfSplitMode mode, Progress progress,
                                                    QString folder, int perFile, std::optional<QList<PageRange>> ranges)
{
    Q_EMIT workStarted();
    auto waiting = waitWhile([this] { return holdWork; });
    co_await waiting;
    auto splitting = PdfService::instance().split(inputPath, mode, progress, folder, perFile, ranges);
    const PdfResult result = co_await splitting;
    ++worksFinished;
    co_return result;
}

QCoro::Task<QList<std::optional<QByteArray>>> ScriptedPdfOperations::renderAllPages(QString inputPath, Progress progress,
                                                                                    int width)
{
    ++rendersStarted;
    renderProgress.insert(inputPath, progress);
    auto waiting = waitWhile([this, inputPath] { return holdRender.contains(inputPath); });
    co_await waiting;
    auto rendering = PdfService::instance().renderAllPages(inputPath, progress, width);
    const QList<std::optional<QByteArray>> images = co_await rendering;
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

void clickTile(PdfPageGridView *grid, int page)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->tileRect(page).center());
}

} // namespace PdfPageTests
