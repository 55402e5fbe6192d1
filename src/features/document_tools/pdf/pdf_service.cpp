#include "features/document_tools/pdf/pdf_service.h"

#include "core/async/background.h"
#include "core/file/file_read_budget.h"
#include "core/log/log.h"
#include "core/raster/raster_image.h"
#include "features/document_tools/pdf/pdf_image_writer.h"
#include "features/document_tools/pdf/pdf_page_tree.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPdf/QPdfDocument>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

const TaggedLogger kLog(QStringLiteral("PdfService"));

// The page on white, PNG encoded.
// The page is put on white in its own pixels: a second full-size picture
// would double what a large page costs.
std::optional<QByteArray> encodeOnWhite(QImage page)
{
    {
        QPainter painter(&page);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(page.rect(), Qt::white);
    }
    page.convertTo(QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!page.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// qpdf's documents are gone once they have answered, but glibc keeps their
// pages (hundreds of MiB for a long manual) for reuse while the pages
// render: hand them back.
void handBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

std::pair<double, double> pdfImagePageSizePoints(PdfImagePageSize size)
{
    switch (size) {
    case PdfImagePageSize::a4:
        return {595.2756, 841.8898};
    case PdfImagePageSize::letter:
        return {612, 792};
    case PdfImagePageSize::a3:
        return {841.8898, 1190.5512};
    case PdfImagePageSize::a5:
        return {419.5276, 595.2756};
    }
    return {595.2756, 841.8898};
}

std::optional<QSize> pdfPageImageSize(QSizeF points, QSize box)
{
    if (!(points.width() > 0 && points.height() > 0) || box.width() <= 0 || box.height() <= 0)
        return std::nullopt;
    const double scale = std::min(box.width() / points.width(), box.height() / points.height());
    // Rounding stays inside the box; the floor of one pixel keeps a page
    // thinner than a pixel at this scale.
    const auto side = [scale](double length, int bound) {
        return int(std::clamp<double>(std::round(length * scale), 1, bound));
    };
    return QSize(side(points.width(), box.width()), side(points.height(), box.height()));
}

PdfService::PdfService(const OutputFolderMaker &folders)
    : m_folders(folders)
{
}

PdfService &PdfService::instance()
{
    static PdfService service(systemOutputFolders());
    return service;
}

QCoro::Task<PdfResult> PdfService::mergeInputs(PdfMergeRequest request, Progress progress)
{
    return PdfWork::mergeInputs(std::move(request), std::move(progress), m_folders);
}

QCoro::Task<PdfResult> PdfService::extractPages(PdfExtractRequest request, CancelToken cancel)
{
    return PdfWork::extractPages(std::move(request), std::move(cancel), m_folders);
}

QCoro::Task<PdfResult> PdfService::split(PdfSplitRequest request, CancelToken cancel, Progress progress)
{
    return PdfWork::split(std::move(request), std::move(cancel), std::move(progress), m_folders);
}

bool PdfService::engineLoaded()
{
    return PdfEngineBindings::shared()->isLoaded();
}

QCoro::Task<PdfResult> PdfService::getInfo(PdfInfoRequest request, CancelToken cancel)
{
    return PdfWork::getInfo(std::move(request), std::move(cancel));
}

PdfRenderOpening PdfService::openForRendering(QPdfDocument &document, const QString &path)
{
    // Before anything parses it: the tree walk alone would take minutes on
    // a file the other PDF work refuses at once.
    try {
        OpenedFile file = FileReadBudget::openChecked(path, FileReadBudget::pdfBytes);
        return openForRendering(document, std::move(file), path);
    } catch (const FileRefusedError &e) {
        kLog.w(QStringLiteral("PDF 文件被拒绝，不渲染页面"), LogError(e));
        return {.failure = PdfFailure{PdfFailureKind::refused, path, e.message()}};
    } catch (const FileSystemError &e) {
        kLog.w(QStringLiteral("PDF 文件无法打开，不渲染页面"), LogError(e));
        return {.failure = PdfFailure{PdfFailureKind::fileAccess, path}};
    }
}

PdfRenderOpening PdfService::openForRendering(QPdfDocument &document, OpenedFile file, const QString &path)
{
    const auto failed = [&path](PdfFailureKind kind) { return PdfRenderOpening{.failure = PdfFailure{kind, path}}; };
    const PdfPageTreeCount listed = pdfPageTreeLeafCount(file, path);
    handBackFreedMemory();
    if (listed.locked) {
        kLog.w(QStringLiteral("PDF 受密码保护，不渲染页面"));
        return failed(PdfFailureKind::passwordProtected);
    }
    if (!listed.pages) {
        kLog.w(QStringLiteral("PDF 页面树无法读取或有环，不渲染页面"));
        return failed(PdfFailureKind::damaged);
    }
    if (*listed.pages == 0)
        return failed(PdfFailureKind::noPages);
    const int pages = int(*listed.pages);
    if (!listed.rewrite) {
        // Qt Pdf reads a duplicate of the checked descriptor, which the
        // device (kept by the document) closes.
        auto *device = new QFile(&document);
        const int copy = ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0);
        if (copy < 0 || !device->open(copy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (copy >= 0)
                ::close(copy);
            return failed(PdfFailureKind::fileAccess);
        }
        document.load(device);
        if (document.error() == QPdfDocument::Error::None && document.pageCount() == pages)
            return {.pages = pages};
        document.close();
    }
    // Qt Pdf gives up on damage qpdf mends (a flipped byte in the header, a
    // broken page tree), never tries an empty owner password, and reads a
    // damaged tree otherwise than the engine: it renders qpdf's rewrite, a
    // plain tree of the engine's pages, which the document keeps.
    const std::optional<QByteArray> rewritten = pdfRewrittenByQpdf(file, path);
    handBackFreedMemory();
    if (!rewritten)
        return failed(PdfFailureKind::damaged);
    auto *buffer = new QBuffer(&document);
    buffer->setData(*rewritten);
    if (!buffer->open(QIODevice::ReadOnly))
        return failed(PdfFailureKind::other);
    document.load(buffer);
    // Qt Pdf may end a load from a device in status Error with no error
    // and every page there; the pages decide.
    if (document.error() != QPdfDocument::Error::None)
        return failed(PdfFailureKind::damaged);
    kLog.i(QStringLiteral("Qt Pdf 无法直接读取，改用 qpdf 修复后的副本渲染"));
    if (document.pageCount() <= 0)
        return failed(PdfFailureKind::noPages);
    return {.pages = std::min(document.pageCount(), pages)};
}

std::optional<QByteArray> PdfService::renderPage(QPdfDocument &document, int pageNumber, QSize box)
{
    const int count = document.pageCount();
    if (pageNumber < 1 || pageNumber > count) {
        kLog.w(QStringLiteral("页码超出范围: %1 (总页数: %2)").arg(pageNumber).arg(count));
        return std::nullopt;
    }
    try {
        const QSizeF points = document.pagePointSize(pageNumber - 1);
        const std::optional<QSize> size = pdfPageImageSize(points, box);
        if (!size)
            return std::nullopt;
        // The box is the caller's: one larger than the process may hold is refused.
        try {
            RasterLimits::checkPixels(size->width(), size->height());
        } catch (const RasterBudgetError &) {
            kLog.w(
                QStringLiteral("页面 %1 过大，无法渲染: %2x%3").arg(pageNumber).arg(size->width()).arg(size->height()));
            return std::nullopt;
        }
        QImage image = document.render(pageNumber - 1, *size);
        if (image.isNull())
            return std::nullopt;
        return encodeOnWhite(std::move(image));
    } catch (const std::exception &e) {
        kLog.e(QStringLiteral("渲染页面 %1 失败").arg(pageNumber), LogError(e, true));
        return std::nullopt;
    }
}

QCoro::Task<PdfRenderResult> PdfService::renderAllPages(PdfRenderRequest request, CancelToken cancel, Progress progress)
{
    const QString inputPath = request.inputPath;
    const QSize box = request.box;
    kLog.d(QStringLiteral("renderAllPages: %1, box=%2x%3").arg(inputPath).arg(box.width()).arg(box.height()));
    // Progress crosses to the event loop as values; the renderer stays on its worker.
    auto notify = [progress](int page, int total) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [progress, page, total] { progress(page, total); }, Qt::QueuedConnection);
    };
    auto rendering = runInBackground([inputPath, box, notify, cancel] {
        PdfRenderResult result;
        // An error keeps the entries made so far: entry i stays page i + 1's.
        try {
            QPdfDocument document;
            const PdfRenderOpening opening = openForRendering(document, inputPath);
            if (opening.pages == 0) {
                kLog.e(QStringLiteral("渲染所有页面失败"));
                result.failure = opening.failure.value_or(PdfFailure{PdfFailureKind::other, inputPath});
                return result;
            }
            const int count = opening.pages;
            kLog.d(QStringLiteral("开始渲染 %1 页").arg(count));
            int images = 0;
            for (int page = 1; page <= count; ++page) {
                if (cancel.isCancelled())
                    break;
                auto png = renderPage(document, page, box);
                images += png ? 1 : 0;
                result.pages.append(std::move(png));
                notify(page, count);
            }
            document.close();
            kLog.d(QStringLiteral("渲染完成，成功 %1/%2 页").arg(images).arg(count));
        } catch (...) {
            kLog.e(QStringLiteral("渲染所有页面失败"), LogError(std::current_exception(), true));
            if (result.pages.isEmpty())
                result.failure = PdfFailure{PdfFailureKind::other, inputPath};
        }
        return result;
    });
    PdfRenderResult result;
    try {
        result = co_await rendering;
    } catch (...) {
        // The pool refused the job: no page was rendered.
        kLog.e(QStringLiteral("渲染所有页面失败"), LogError(std::current_exception(), true));
        result.failure = PdfFailure{PdfFailureKind::other, inputPath};
    }
    co_return result;
}

QCoro::Task<PdfResult> PdfService::imagesToPdf(PdfImagesToPdfRequest request)
{
    // Nothing to stop: the file is written to its end.
    const QStringList imagePaths = request.imagePaths;
    const QString outputPath = request.outputPath;
    try {
        auto making = PdfWork::makeFolder(QFileInfo(outputPath.trimmed()).path(), outputPath, m_folders);
        const std::shared_ptr<const OutputFolder> folder = co_await making;
        const std::pair<double, double> size = pdfImagePageSizePoints(request.pageSize);
        auto building = runInBackground([imagePaths, width = size.first, height = size.second] {
            QList<PdfImageInput> images;
            for (const QString &path : imagePaths)
                images.append({path, PdfWork::readWhole(path, FileReadBudget::pictureBytes)});
            return buildImagesPdf(images, width, height);
        });
        const QByteArray bytes = co_await building;
        auto writing = PdfWork::writeFile(folder, outputPath, bytes);
        const QString written = co_await writing;
        co_return PdfResult::ok(int(imagePaths.size()), written, std::nullopt, bytes.size());
    } catch (...) {
        co_return PdfWork::failedResult(QStringLiteral("图片转 PDF 失败"), std::current_exception(), outputPath);
    }
}
