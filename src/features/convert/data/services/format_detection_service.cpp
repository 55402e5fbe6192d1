/*
 * Determines a file's format from its first 16 bytes and its name, and renames files whose
 * extension does not fit. The coroutines only move work to the background; the static functions do
 * it. analyzeFile() reads the header, looks up a MIME type, lets decide() weigh bytes against that
 * type and then judges whether the name is wrong. A correction takes two steps: buildFixPreview()
 * picks a free target name, and fixFileExtension() later renames to exactly that name. Nothing is
 * reserved in between, so the rename itself must refuse an existing target.
 */
#include "features/convert/data/services/format_detection_service.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/file/file_read_budget.h"
#include "core/file/safe_output_file.h"
#include "features/convert/data/services/mime_type_lookup.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kOctetStream = QStringLiteral("application/octet-stream");

// Names are UTF-8 because they contain Chinese text; extensions carry their dot and categories are
// plain ASCII. An empty extension means that the format has no customary one, and analyzeFile()
// then has nothing to compare the file's extension with.
FormatInfo info(const char *name, const char *extension, const char *category, double confidence,
                const QStringList &convertible = {})
{
    return {QString::fromUtf8(name), QString::fromLatin1(extension), QString::fromLatin1(category), confidence,
            convertible};
}

// Built on the first call and then only read. Initialisation of a local static is thread-safe,
// which matters because analyses run in the background.
const QHash<QString, FormatInfo> &mimeTable()
{
    static const QHash<QString, FormatInfo> table = {
        {"image/jpeg", info("JPEG 图片", ".jpg", "image", 0.95, {"PNG", "WebP", "BMP", "GIF"})},
        {"image/png", info("PNG 图片", ".png", "image", 0.95, {"JPEG", "WebP", "BMP", "GIF"})},
        {"image/gif", info("GIF 图片", ".gif", "image", 0.95, {"PNG", "JPEG", "WebP"})},
        {"image/webp", info("WebP 图片", ".webp", "image", 0.95, {"PNG", "JPEG", "GIF"})},
        {"image/bmp", info("BMP 位图", ".bmp", "image", 0.95, {"PNG", "JPEG", "WebP"})},
        {"image/tiff", info("TIFF 图片", ".tiff", "image", 0.95, {"PNG", "JPEG", "BMP"})},
        {"image/svg+xml", info("SVG 矢量图", ".svg", "image", 0.9, {"PNG", "JPEG"})},
        {"image/x-icon", info("ICO 图标", ".ico", "image", 0.9, {"PNG"})},
        {"image/heic", info("HEIC 图片", ".heic", "image", 0.9, {"JPEG", "PNG"})},
        {"image/heif", info("HEIF 图片", ".heif", "image", 0.9, {"JPEG", "PNG"})},
        {"image/avif", info("AVIF 图片", ".avif", "image", 0.9, {"PNG", "JPEG", "WebP"})},
        {"video/mp4", info("MP4 视频", ".mp4", "video", 0.95, {"AVI", "MKV", "MOV", "WebM"})},
        {"video/x-msvideo", info("AVI 视频", ".avi", "video", 0.95, {"MP4", "MKV", "MOV"})},
        {"video/x-matroska", info("MKV 视频", ".mkv", "video", 0.95, {"MP4", "AVI", "MOV"})},
        {"video/quicktime", info("MOV 视频", ".mov", "video", 0.95, {"MP4", "AVI", "MKV"})},
        {"video/webm", info("WebM 视频", ".webm", "video", 0.95, {"MP4", "AVI"})},
        {"video/x-flv", info("FLV 视频", ".flv", "video", 0.9, {"MP4", "AVI"})},
        {"video/x-ms-wmv", info("WMV 视频", ".wmv", "video", 0.9, {"MP4", "AVI"})},
        {"audio/mpeg", info("MP3 音频", ".mp3", "audio", 0.95, {"WAV", "FLAC", "OGG"})},
        {"audio/wav", info("WAV 音频", ".wav", "audio", 0.95, {"MP3", "FLAC"})},
        {"audio/x-wav", info("WAV 音频", ".wav", "audio", 0.95, {"MP3", "FLAC"})},
        {"audio/aac", info("AAC 音频", ".aac", "audio", 0.95, {"MP3", "WAV", "FLAC"})},
        {"audio/flac", info("FLAC 音频", ".flac", "audio", 0.95, {"MP3", "WAV"})},
        {"audio/ogg", info("OGG 音频", ".ogg", "audio", 0.95, {"MP3", "WAV", "FLAC"})},
        {"audio/x-m4a", info("M4A 音频", ".m4a", "audio", 0.95, {"MP3", "WAV"})},
        {"audio/mp4", info("M4A 音频", ".m4a", "audio", 0.95, {"MP3", "WAV"})},
        {"application/pdf", info("PDF 文档", ".pdf", "document", 0.98, {"DOCX", "TXT", "HTML"})},
        {"application/msword", info("Word 文档 (DOC)", ".doc", "document", 0.95, {"PDF", "DOCX", "TXT"})},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         info("Word 文档 (DOCX)", ".docx", "document", 0.95, {"PDF", "TXT", "HTML"})},
        {"application/vnd.ms-excel", info("Excel 表格 (XLS)", ".xls", "document", 0.95, {"XLSX", "CSV", "PDF"})},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         info("Excel 表格 (XLSX)", ".xlsx", "document", 0.95, {"CSV", "PDF"})},
        {"application/vnd.ms-powerpoint", info("PowerPoint (PPT)", ".ppt", "document", 0.95, {"PPTX", "PDF"})},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation",
         info("PowerPoint (PPTX)", ".pptx", "document", 0.95, {"PDF"})},
        {"text/plain", info("纯文本", ".txt", "document", 0.8, {"PDF", "HTML"})},
        {"text/html", info("HTML 文档", ".html", "document", 0.85, {"PDF", "TXT"})},
        {"text/markdown", info("Markdown 文档", ".md", "document", 0.8, {"PDF", "HTML", "TXT"})},
        {"application/json", info("JSON 数据", ".json", "document", 0.9, {"TXT"})},
        {"application/xml", info("XML 数据", ".xml", "document", 0.9, {"TXT", "JSON"})},
        {"text/xml", info("XML 数据", ".xml", "document", 0.9, {"TXT", "JSON"})},
        {"application/zip", info("ZIP 压缩包", ".zip", "archive", 0.95)},
        {"application/x-rar-compressed", info("RAR 压缩包", ".rar", "archive", 0.95, {"ZIP"})},
        {"application/x-7z-compressed", info("7Z 压缩包", ".7z", "archive", 0.95, {"ZIP"})},
        {"application/gzip", info("GZIP 压缩包", ".gz", "archive", 0.95)},
        {"application/x-tar", info("TAR 归档", ".tar", "archive", 0.95, {"ZIP"})},
        {"application/x-msdownload", info("Windows 可执行文件", ".exe", "executable", 0.95)},
        {"application/x-mach-binary", info("macOS 可执行文件", "", "executable", 0.9)},
        {"application/x-executable", info("Linux 可执行文件", "", "executable", 0.9)},
        {"application/x-sharedlib", info("共享库", ".so", "executable", 0.9)},
        {kOctetStream, info("二进制文件", "", "unknown", 0.5)},
    };
    return table;
}

FormatInfo fromTable(const QString &mimeType)
{
    // A type without an entry still gives a usable result: the unknown category, no extension, no
    // conversions and confidence 0.5.
    return mimeTable().value(mimeType, info("未知格式", "", "unknown", 0.5));
}

bool startsWith(const QByteArray &header, std::initializer_list<uchar> bytes)
{
    // Without this length check a short file would be read past its end.
    if (header.size() < qsizetype(bytes.size()))
        return false;
    qsizetype i = 0;
    for (const uchar b : bytes) {
        // The cast matters where char is signed: byte 0x89 would otherwise compare as -119 and
        // never equal 137.
        if (uchar(header[i++]) != b)
            return false;
    }
    return true;
}

// "BM" starts plenty of text; a real BMP header has a known DIB header size
// and a pixel offset behind both headers.
bool isPlausibleBmp(const QByteArray &header)
{
    // The last field read ends at byte 15, hence the minimum of 16. Only the low half of the
    // four-byte DIB size lies within those bytes, which is enough for the sizes listed below.
    if (header.size() < 16 || !startsWith(header, {0x42, 0x4D}))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const quint32 fileSize = qFromLittleEndian<quint32>(bytes + 2);
    const quint32 dataOffset = qFromLittleEndian<quint32>(bytes + 10);
    const quint16 dibSize = qFromLittleEndian<quint16>(bytes + 14);
    static constexpr quint16 dibSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(dibSizes), std::end(dibSizes), dibSize) == std::end(dibSizes))
        return false;
    // With a 40-byte DIB header the pixels can start at 14 + 40 = 54 at the earliest. A file size
    // of 0 is accepted as not filled in; any other value must reach at least to the pixel data.
    // Text such as "BMW cars are fast" has already failed above, as its bytes 14 and 15 give 29537
    // for the DIB size.
    return dataOffset >= 14u + dibSize && (fileSize == 0 || fileSize >= dataOffset);
}

// An MPEG audio frame header: sync, a defined version, layer II or III, a
// usable bitrate and sample rate, a defined emphasis. Layer I is left out:
// its headers are FF FE / FF FF, which are the UTF-16 byte-order mark and
// padding far more often than audio.
bool isMpegAudioFrame(const QByteArray &header)
{
    if (header.size() < 4)
        return false;
    const auto b1 = uchar(header[1]), b2 = uchar(header[2]), b3 = uchar(header[3]);
    if (uchar(header[0]) != 0xFF || (b1 & 0xE0) != 0xE0)
        return false;
    // FF FB 90 00 gives version 3, layer code 1 (layer III), bitrate index 9, sample rate index 0
    // and emphasis 0, so it passes. FF FE gives layer code 3 and is rejected.
    const int version = (b1 >> 3) & 3;
    const int layer = (b1 >> 1) & 3;
    const int bitrate = b2 >> 4;
    const int sampleRate = (b2 >> 2) & 3;
    return version != 1 && (layer == 1 || layer == 2) && bitrate != 15 && sampleRate != 3 && (b3 & 3) != 2;
}

// bySignature is true when the bytes alone settled the format, and false when the MIME type, which
// may come from the name, had a say. analyzeFile() needs the difference before it may call a name
// wrong.
struct Decision
{
    FormatInfo format;
    bool bySignature = false;
};

// Tries the signatures in turn and falls back to the table entry for mimeType. With fewer than
// four bytes no signature is tried and the MIME type alone decides.
Decision decide(const QString &mimeType, const QByteArray &h)
{
    if (h.size() >= 4) {
        if (startsWith(h, {0x25, 0x50, 0x44, 0x46}))
            return {info("PDF 文档", ".pdf", "document", 0.98, {"DOCX", "TXT", "HTML"}), true};
        // Office files and plain ZIP archives share these two bytes, so they cannot prove which
        // one it is and bySignature stays false. Any other MIME type with these bytes falls
        // through to the table at the end.
        if (startsWith(h, {0x50, 0x4B})) {
            // The archive's kind comes from the MIME type, i.e. from the name.
            if (mimeType.contains(QLatin1String("officedocument")))
                return {mimeTable().value(mimeType, info("ZIP 压缩包", ".zip", "archive", 0.9)), false};
            if (mimeType == QLatin1String("application/zip"))
                return {fromTable(mimeType), false};
        }
        if (startsWith(h, {0xFF, 0xD8, 0xFF}))
            return {info("JPEG 图片", ".jpg", "image", 0.98, {"PNG", "WebP", "BMP", "GIF"}), true};
        if (startsWith(h, {0x89, 0x50, 0x4E, 0x47}))
            return {info("PNG 图片", ".png", "image", 0.98, {"JPEG", "WebP", "BMP", "GIF"}), true};
        if (startsWith(h, {0x47, 0x49, 0x46, 0x38}))
            return {info("GIF 图片", ".gif", "image", 0.98, {"PNG", "JPEG", "WebP"}), true};
        if (isPlausibleBmp(h))
            return {info("BMP 位图", ".bmp", "image", 0.98, {"PNG", "JPEG", "WebP"}), true};
        // The two patterns are the little-endian and big-endian forms of the same TIFF header.
        if (startsWith(h, {0x49, 0x49, 0x2A, 0x00}) || startsWith(h, {0x4D, 0x4D, 0x00, 0x2A}))
            return {info("TIFF 图片", ".tiff", "image", 0.98, {"PNG", "JPEG", "BMP"}), true};
        if (startsWith(h, {0x49, 0x44, 0x33}) || isMpegAudioFrame(h))
            return {info("MP3 音频", ".mp3", "audio", 0.95, {"WAV", "FLAC", "OGG"}), true};
    }
    return {fromTable(mimeType), false};
}

// The formats whose signature decide() knows: a file that only carries one of
// their names is plainly not of that format.
bool hasKnownSignature(const QString &mimeType)
{
    // Keep this in step with decide(): a type listed here without a matching signature test would
    // have its genuine files reported as text or binary data with a wrong name. audio/mpeg is
    // tested in decide() but not listed, so an .mp3 name is not contradicted by missing signature
    // bytes.
    static const QStringList types = {"image/jpeg", "image/png",  "image/gif",
                                      "image/bmp",  "image/tiff", "application/pdf"};
    return types.contains(mimeType);
}

// Text has no control bytes other than white space in its first bytes.
bool looksLikeText(const QByteArray &header)
{
    for (const char byte : header) {
        const uchar b = uchar(byte);
        // Bytes from 0x80 up pass, so UTF-8 text counts as text. UTF-16 text with Latin letters
        // does not, because of its zero bytes.
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F)
            return false;
    }
    return !header.isEmpty();
}

// Works in both directions and expects lower-case extensions with their dot, as lowerExtensionOf()
// and the table supply them.
bool isExtensionAlias(const QString &a, const QString &b)
{
    static const QList<std::pair<QString, QString>> aliases = {{".jpg", ".jpeg"}, {".tif", ".tiff"}, {".htm", ".html"}};
    for (const auto &[x, y] : aliases) {
        if ((a == x && b == y) || (a == y && b == x))
            return true;
    }
    return false;
}

QString lowerExtensionOf(const QString &path)
{
    // Lower case lets PHOTO.JPG match the table's ".jpg".
    return FileNameParts::of(QFileInfo(path).fileName()).extension.toLower();
}

// Sixteen bytes are just enough for the longest test, isPlausibleBmp(); the same bytes appear in
// the result as hex and as text.
QByteArray readFileHeader(const QString &path)
{
    // Never waits on a pipe or reads a device without end.
    return FileReadBudget::readHead(path, 16);
}

// exists() follows symbolic links and is false for a dangling one, yet such a link still occupies
// its name. Hence the second test.
bool somethingExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The outcomes that fixFileExtension() answers with a message of its own; other failures leave
// renameWithoutReplacing() as a FileSystemError.
enum class RenameOutcome { renamed, targetExists, sourceMissing };

// One step that never replaces the target: renameat2 with RENAME_NOREPLACE,
// or on file systems without it a hard link (which fails on an existing
// name) followed by removing the old name.
RenameOutcome renameWithoutReplacing(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    // Check and rename are one kernel operation, so a file created under the target name since the
    // preview cannot be overwritten.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return RenameOutcome::renamed;
    // errno is saved at once, as later calls may change it.
    int error = errno;
    // These codes mean that the kernel or file system lacks the flag, not that the rename was
    // refused. Other errors skip the fallback.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        if (::link(from.constData(), to.constData()) == 0) {
            if (::unlink(from.constData()) == 0)
                return RenameOutcome::renamed;
            // Saved before the second unlink() can replace it, so the exception reports why the
            // old name could not be removed.
            error = errno;
            ::unlink(to.constData()); // leave the file under its old name only
            throw FileSystemError(QStringLiteral("无法移除原文件名"), source, error);
        }
        // From here on the link's error counts. An existing target again gives EEXIST, while a
        // file system without hard links ends in the exception below.
        error = errno;
    }
    if (error == EEXIST)
        return RenameOutcome::targetExists;
    // ENOENT can also mean that the target's folder is gone, so the source is looked up before it
    // is reported missing.
    if (error == ENOENT && !somethingExists(source))
        return RenameOutcome::sourceMissing;
    throw FileSystemError(QStringLiteral("重命名失败"), source, error);
}

} // namespace

QString bytesToHex(const QByteArray &bytes)
{
    QStringList parts;
    // The cast to uchar keeps 0x89 from being sign-extended to FFFFFF89. Bytes 89 50 become "89
    // 50", padded to two digits each.
    for (const char byte : bytes)
        parts << QStringLiteral("%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

QString bytesToAscii(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const uchar b = uchar(byte);
        // Each byte gives exactly one character, so positions match the hex form: 89 50 4E 47
        // becomes ".PNG".
        text += b >= 32 && b <= 126 ? QChar(b) : QLatin1Char('.');
    }
    return text;
}

FormatDetectionService &FormatDetectionService::instance()
{
    static FormatDetectionService service;
    return service;
}

// The request is taken by value, since a reference could dangle once the coroutine suspends. The
// path then moves into the background job, which shares nothing with the caller.
QCoro::Task<DetectionResult> FormatDetectionService::detect(FormatDetectionRequest request) const
{
    auto work = runInBackground([path = std::move(request.path)] { return analyzeFile(path); });
    DetectionResult result = co_await work;
    co_return result;
}

QCoro::Task<std::optional<ExtensionFixPreview>> FormatDetectionService::previewFix(ExtensionFixRequest request) const
{
    // The whole request moves into the job, because buildFixPreview() takes references that must
    // stay valid on the other thread.
    auto work =
        runInBackground([request = std::move(request)] { return buildFixPreview(request.path, request.newExtension); });
    std::optional<ExtensionFixPreview> preview = co_await work;
    co_return preview;
}

// Works only from the given plan and does not compute a new name, so the result is either the
// previewed target or a failure.
QCoro::Task<ExtensionFixResult> FormatDetectionService::fixExtension(ExtensionFixPreview plan) const
{
    auto work = runInBackground([plan = std::move(plan)] { return fixFileExtension(plan); });
    ExtensionFixResult result = co_await work;
    co_return result;
}

// Drops the bySignature flag, so a caller cannot tell whether the bytes or the MIME type decided.
// It reads no file.
FormatInfo FormatDetectionService::getFormatInfo(const QString &mimeType, const QByteArray &header)
{
    return decide(mimeType, header).format;
}

DetectionResult FormatDetectionService::analyzeFile(const QString &path)
{
    const QString currentExtension = lowerExtensionOf(path);
    const QByteArray header = readFileHeader(path);
    const std::optional<QString> lookedUp = MimeTypeLookup::lookup(path, header);
    // When neither name nor bytes yield a type, the generic binary type leads to the table's
    // unknown category.
    const QString mimeType = lookedUp.value_or(kOctetStream);
    Decision decision = decide(mimeType, header);
    // Either source of proof is enough: a signature decide() tests itself, or one that only the
    // MIME lookup recognises from the header.
    const bool byContent = decision.bySignature || MimeTypeLookup::bySignature(header).has_value();
    // The name's type has a signature these bytes lack (a text file named
    // photo.jpg): the file is what its bytes say, and its name is wrong.
    // An empty file says nothing against its name.
    const bool nameContradicted = !byContent && !header.isEmpty() && hasKnownSignature(mimeType);
    // The bytes choose the replacement type. For photo.jpg containing "hello" it is text/plain;
    // with control bytes in the header it is the generic binary type.
    const QString reportedType = !nameContradicted       ? mimeType
                                 : looksLikeText(header) ? QStringLiteral("text/plain")
                                                         : kOctetStream;
    // Replacing the whole decision keeps name, category, confidence and conversions in line with
    // reportedType. The text case then suggests ".txt", the binary case has no extension to
    // suggest but still counts as a mismatch.
    if (nameContradicted)
        decision = {fromTable(reportedType), false};
    const FormatInfo &format = decision.format;

    // Otherwise only the content can prove a name wrong: a type taken from the
    // name itself (notes.log, x.dll, a.svgz) is never a mismatch, nor is an
    // extension that names the same type as the detected one (a.jpe).
    const bool sameType = MimeTypeLookup::byExtension(currentExtension.mid(1))
                          == MimeTypeLookup::byExtension(format.extension.mid(1));
    // photo.png with JPEG bytes is a mismatch: ".png" differs from ".jpg", is no alias of it, and
    // the bytes prove the format. photo.jpeg is not, thanks to the alias. A file without an
    // extension can become a mismatch only through nameContradicted.
    const bool mismatch =
        nameContradicted
        || (!currentExtension.isEmpty() && !format.extension.isEmpty() && currentExtension != format.extension
            && !isExtensionAlias(currentExtension, format.extension) && byContent && !sameType);

    return {reportedType,    format.name,       bytesToHex(header), bytesToAscii(header),     format.extension,
            format.category, format.confidence, mismatch,           format.convertibleFormats};
}

// Only proposes a name and changes nothing on disk. Returns none when the source is gone. The flag
// in the preview tells whether a number had to be added because the plain name was taken.
std::optional<ExtensionFixPreview> FormatDetectionService::buildFixPreview(const QString &path,
                                                                           const QString &newExtension)
{
    if (!somethingExists(path))
        return std::nullopt;
    // Accepts "jpg" as well as ".jpg".
    const QString extension = newExtension.startsWith(QLatin1Char('.')) ? newExtension
                                                                        : QLatin1Char('.') + newExtension;
    const QFileInfo source(path);
    const QString stem = FileNameParts::of(source.fileName()).stem;
    const QDir folder(source.path());
    const QString plain = folder.filePath(stem + extension);
    if (!somethingExists(plain))
        return ExtensionFixPreview{path, plain, false};
    // If photo.jpg and photo (1).jpg exist, the second round returns photo (2).jpg. The name is
    // free only at this moment, which is why the rename checks again.
    for (qint64 counter = 1;; ++counter) {
        const QString candidate = folder.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(counter).arg(extension));
        if (!somethingExists(candidate))
            return ExtensionFixPreview{path, candidate, true};
    }
}

// Reports each failure as a result instead of throwing, including the FileSystemError that
// renameWithoutReplacing() raises.
ExtensionFixResult FormatDetectionService::fixFileExtension(const ExtensionFixPreview &preview)
{
    static const QString sourceMissing = QStringLiteral("源文件不存在");
    try {
        if (!somethingExists(preview.sourcePath))
            return ExtensionFixResult::failure(sourceMissing);
        switch (renameWithoutReplacing(preview.sourcePath, preview.targetPath)) {
        case RenameOutcome::renamed:
            return ExtensionFixResult::renamed(preview.targetPath);
        // The target was taken after the preview. Choosing another name here would rename to
        // something the user has not seen, so a new preview is requested.
        case RenameOutcome::targetExists:
            return ExtensionFixResult::failure(QStringLiteral("目标文件已存在，请重新生成修复预览"));
        case RenameOutcome::sourceMissing:
            return ExtensionFixResult::failure(sourceMissing);
        }
        return ExtensionFixResult::failure(sourceMissing);
    } catch (...) {
        // current_exception() is only meaningful inside the handler, so the message is built here.
        return ExtensionFixResult::failure(publicErrorMessage(std::current_exception()));
    }
}

// The category "unknown" has no entry and reaches the fallback label, as does any unlisted value.
QString FormatDetectionService::getCategoryLabel(const QString &category)
{
    static const QHash<QString, QString> labels = {
        {"image", QStringLiteral("图片")},     {"video", QStringLiteral("视频")},
        {"audio", QStringLiteral("音频")},     {"document", QStringLiteral("文档")},
        {"archive", QStringLiteral("压缩包")}, {"executable", QStringLiteral("可执行文件")},
    };
    return labels.value(category, QStringLiteral("未知"));
}

// Judges by the name alone, without touching the file. It knows extensions that mimeTable() lacks,
// such as wma and dll.
QString FormatDetectionService::getCategoryFromExtension(const QString &fileName)
{
    static const QList<std::pair<QString, QStringList>> sets = {
        {"image", {"jpg", "jpeg", "png", "gif", "webp", "bmp", "tiff", "tif", "svg", "ico", "heic", "avif"}},
        {"video", {"mp4", "avi", "mkv", "mov", "webm", "flv", "wmv"}},
        {"audio", {"mp3", "wav", "aac", "flac", "ogg", "m4a", "wma"}},
        {"document", {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "md", "html", "json", "xml"}},
        {"archive", {"zip", "rar", "7z", "gz", "tar"}},
        {"executable", {"exe", "dll", "so", "dylib", "app"}},
    };
    // Only the last part counts, so backup.tar.gz is looked up as gz. Without a dot lastIndexOf()
    // gives -1 and mid(0) keeps the whole name: README is looked up as readme and ends as unknown.
    const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    for (const auto &[category, extensions] : sets) {
        if (extensions.contains(extension))
            return category;
    }
    return QStringLiteral("unknown");
}
