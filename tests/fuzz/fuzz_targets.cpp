#include "fuzz/fuzz_targets.h"

#include "base/errors.h"
#include "core/file/text_file_io.h"
#include "core/raster/image_containers.h"
#include "core/raster/raster_decoder.h"
#include "core/theme/theme_preferences.h"
#include "features/convert/data/services/format_detection_service.h"
#include "features/document_tools/data/services/document_stats_service.h"
#include "features/document_tools/pdf/pdf_service.h"
#include "features/document_tools/pdf/pdf_work.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/data/services/image_info_service.h"
#include "fuzz/fuzz_support.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "protocol/plugins/plugin_notice_reader.h"
#include "protocol/wire/validating_decoder.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>
#include <QtGui/QTextDocument>
#include <QtPdf/QPdfDocument>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

namespace {

using Fuzz::copyOf;
using Fuzz::FileOf;
using Fuzz::require;

// Pictures within the decoder's own budget can still take seconds under the
// sanitizers (a few bytes declaring a large canvas of one colour): above this
// the target stops after the header checks, unless the decoder's budget
// refuses the size anyway, which costs nothing.
constexpr qint64 kRasterFuzzPixels = qint64(1) << 20;

bool declaresTooManyPixels(const QByteArray &bytes)
{
    QSize declared = RasterDecoder::peekSize(bytes).value_or(QSize());
    qint64 frames = 1;
    if (const std::optional<QSize> canvas = gifCanvasSize(bytes)) {
        declared = declared.expandedTo(*canvas);
        // Every frame is drawn on the whole canvas; each starts with an image
        // separator, so their count is at most the number of such bytes.
        frames = std::max<qint64>(1, bytes.count(char(0x2C)));
    }
    const qint64 pixels = qint64(std::max(declared.width(), 0)) * std::max(declared.height(), 0);
    return pixels * frames > kRasterFuzzPixels && pixels <= RasterLimits::maxPixels;
}

void raster(QByteArrayView view)
{
    const QByteArray bytes = copyOf(view);
    walkPng(bytes);
    jpegIsComplete(bytes);
    gifIsComplete(bytes);
    gifCanvasSize(bytes);
    bmpIsComplete(bytes);
    for (const char *format : {"jpeg", "png", "webp", "tiff", "gif"}) {
        exifOrientation(extractExif(bytes, format));
        extractIccProfile(bytes, format);
    }
    RasterDecoder::peekMetadata(bytes);
    if (declaresTooManyPixels(bytes))
        return;
    RasterDecoder::preview(bytes, 256);
    RasterDecodeOptions all;
    all.allFrames = true;
    RasterDecoder::decode(bytes, all);
}

void imageMetadata(QByteArrayView bytes)
{
    const FileOf file(bytes, "jpg");
    ImageExifService::readFile(file.path());
    ImageInfoService::inspectFile(file.path());
}

void formatDetection(QByteArrayView bytes)
{
    const FileOf file(bytes, "bin");
    FormatDetectionService::instance().analyzeFile(file.path());
}

// The first byte picks the message type, the rest is its encoding.
void protocol(QByteArrayView bytes)
{
    static const std::vector<const google::protobuf::Descriptor *> types = [] {
        std::vector<const google::protobuf::Descriptor *> found;
        QFile list(QStringLiteral(PROTOCOL_MESSAGE_LIST));
        if (!list.open(QIODevice::ReadOnly))
            qFatal("cannot read the message list");
        const auto *pool = google::protobuf::DescriptorPool::generated_pool();
        QByteArray last;
        while (!list.atEnd()) {
            const QByteArray line = list.readLine().trimmed();
            const QByteArray name = line.left(line.indexOf(' '));
            if (line.startsWith('#') || name.isEmpty() || name == last)
                continue;
            last = name;
            if (const auto *descriptor = pool->FindMessageTypeByName(name.toStdString()))
                found.push_back(descriptor);
        }
        return found;
    }();
    if (bytes.isEmpty() || types.empty())
        return;
    const auto *descriptor = types[quint8(bytes[0]) % types.size()];
    const google::protobuf::Message *prototype =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
    std::unique_ptr<google::protobuf::Message> message(prototype->New());
    decodeValidated(std::string_view(bytes.data() + 1, size_t(bytes.size() - 1)), *message);
}

void theme(QByteArrayView view)
{
    const QByteArray bytes = copyOf(view);
    decodeThemeMode(bytes);
    decodeThemeFamily(bytes);
}

// A text file as the text tools open it: strict UTF-8, the Markdown preview
// and the statistics.
void textDocument(QByteArrayView bytes)
{
    const FileOf file(bytes, "md");
    const QString text = TextFileIo::readUtf8(file.path());
    QTextDocument document;
    document.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    DocumentStatsService::instance().analyzeText(text);
    DocumentStatsService::instance().getWordFrequency(text);
}

void pdf(QByteArrayView bytes)
{
    static const bool engineReady = (Fuzz::prepare(), true);
    Q_UNUSED(engineReady)
    const FileOf file(bytes, "pdf");
    waitForTask(PdfService::instance().getInfo({file.path()}, {}));
    QPdfDocument document;
    // As the page images open it; a few pages are enough to reach the renderer.
    const int pages = PdfService::openForRendering(document, file.path()).pages;
    for (int page = 1; page <= std::min(pages, 4); ++page)
        PdfService::renderPage(document, page, kPdfThumbnailBox);
}

// The typed ranges of the PDF merge, split and extract: what parse gives
// reads back the same once written as the page fields write it.
void pdfPageRanges(QByteArrayView bytes)
{
    const std::optional<QString> text = Fuzz::utf8Text(bytes);
    if (!text)
        return;
    const QList<PageRange> ranges = parsePageRangeSelection(*text, 0).ranges;
    QStringList written;
    for (const PageRange &range : ranges)
        written << (range.start == range.end ? QString::number(range.start)
                                             : QStringLiteral("%1-%2").arg(range.start).arg(range.end));
    require(parsePageRangeSelection(written.join(QStringLiteral(", ")), 0).ranges == ranges,
            "page ranges read back as written");
}

// A plug-in notice as the node agent answers it: the first byte chooses
// between a whole reply in wire form (its own digest as the listed one) and
// bare content with its true digest, which is accepted exactly when it is
// UTF-8 and then reads as that text.
void pluginNotice(QByteArrayView bytes)
{
    namespace pm = tessaramundelion::client::plugins::management;
    if (bytes.isEmpty())
        return;
    const QByteArrayView rest = bytes.sliced(1);
    pm::ReadInstalledPluginNoticeResponse response;
    if (bytes[0] & 1) {
        if (!response.ParseFromArray(rest.data(), int(rest.size())))
            return;
        const QString listed = QString::fromStdString(response.sha256());
        const QString text = readPluginNoticeText(response, listed);
        const QByteArray digest = QCryptographicHash::hash(QByteArrayView(response.utf8_content().data(),
                                                                          qsizetype(response.utf8_content().size())),
                                                           QCryptographicHash::Sha256)
                                      .toHex();
        require(listed.compare(QString::fromLatin1(digest), Qt::CaseInsensitive) == 0,
                "an accepted notice hashes to its digest");
        return;
    }
    response.set_utf8_content(rest.data(), size_t(rest.size()));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(rest, QCryptographicHash::Sha256).toHex());
    response.set_sha256(digest.toStdString());
    const std::optional<QString> utf8 = Fuzz::utf8Text(rest);
    try {
        const QString text = readPluginNoticeText(response, digest);
        require(utf8 && text == *utf8, "an accepted notice is its bytes read as UTF-8");
    } catch (const FormatError &) {
        require(!utf8, "a notice with its true digest is refused only for its encoding");
    }
}

} // namespace

namespace Fuzz {

const std::vector<Target> &mediaTargets()
{
    static const std::vector<Target> all{{"raster", raster},
                                         {"image_metadata", imageMetadata},
                                         {"format_detection", formatDetection},
                                         {"protocol", protocol},
                                         {"theme", theme},
                                         {"pdf", pdf},
                                         {"text_document", textDocument},
                                         {"pdf_page_ranges", pdfPageRanges},
                                         {"plugin_notice", pluginNotice}};
    return all;
}

void prepare()
{
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
}

} // namespace Fuzz
