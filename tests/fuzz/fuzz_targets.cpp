#include "fuzz_targets.h"

#include "core/raster/image_containers.h"
#include "core/raster/raster_decoder.h"
#include "core/theme/theme_preferences.h"
#include "features/convert/data/services/format_detection_service.h"
#include "features/document_tools/data/services/document_stats_service.h"
#include "features/document_tools/data/services/pdf_service.h"
#include "core/file/text_file_io.h"
#include "features/image_tools/data/services/image_exif_service.h"
#include "features/image_tools/data/services/image_info_service.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "protocol/wire/validating_decoder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>
#include <QtGui/QTextDocument>
#include <QtPdf/QPdfDocument>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>

namespace {

QByteArray copyOf(QByteArrayView bytes)
{
    return QByteArray(bytes.data(), bytes.size());
}

// Path-based services read the bytes from a file of their own.
class FileOf final
{
public:
    explicit FileOf(QByteArrayView bytes, const char *suffix)
        : m_file(QDir::temp().filePath(QStringLiteral("fuzz_XXXXXX.") + QString::fromLatin1(suffix)))
    {
        if (!m_file.open() || m_file.write(bytes.data(), bytes.size()) != bytes.size())
            qFatal("cannot write the input file");
        m_file.flush();
    }
    QString path() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
};

void raster(QByteArrayView view)
{
    const QByteArray bytes = copyOf(view);
    walkPng(bytes);
    jpegIsComplete(bytes);
    gifIsComplete(bytes);
    gifCanvasSize(bytes);
    for (const char *format : {"jpeg", "png", "webp", "tiff", "gif"}) {
        exifOrientation(extractExif(bytes, format));
        extractIccProfile(bytes, format);
    }
    RasterDecoder::peekSize(bytes);
    RasterDecoder::peekMetadata(bytes);
    RasterDecoder::preview(bytes, 256);
    RasterDecodeOptions all;
    all.allFrames = true;
    RasterDecoder::decode(bytes, all);
}

void imageMetadata(QByteArrayView bytes)
{
    const FileOf file(bytes, "jpg");
    ImageExifService::instance().read(file.path());
    ImageInfoService::instance().inspect(file.path());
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
    const FileOf file(bytes, "pdf");
    QCoro::waitFor(PdfService::instance().getInfo(file.path()));
    QPdfDocument document;
    if (document.load(file.path()) != QPdfDocument::Error::None)
        return;
    // A few pages are enough to reach the renderer; the count is the engine's.
    for (int page = 1; page <= std::min(document.pageCount(), 4); ++page)
        PdfService::renderPage(document, page, 150);
}

} // namespace

namespace Fuzz {

const std::vector<Target> &targets()
{
    static const std::vector<Target> all{{"raster", raster},   {"image_metadata", imageMetadata},
                                         {"format_detection", formatDetection}, {"protocol", protocol},
                                         {"theme", theme},     {"pdf", pdf},
                                         {"text_document", textDocument}};
    return all;
}

const Target *find(const char *name)
{
    for (const Target &target : targets()) {
        if (std::strcmp(target.name, name) == 0)
            return &target;
    }
    return nullptr;
}

void prepare()
{
    PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
}

} // namespace Fuzz
