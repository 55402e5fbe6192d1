/*
 * Guesses an attachment's MIME type from its file name alone, without opening the file. A table
 * written as one row per type is turned once into a hash keyed by extension, and each call then
 * does a single lookup.
 */
#include "features/llm/domain/models/chat/pending_chat_attachment.h"

#include <QtCore/QHash>

QString guessAttachmentMimeType(const QString &name)
{
    // Built on the first call and shared by later ones; initialising a function-local static is
    // thread-safe, and the table is only read afterwards.
    static const QHash<QString, QString> types = [] {
        const std::initializer_list<std::pair<const char *, const char *>> rows{
            {"image/jpeg", "jpg jpeg jpe"},
            {"image/png", "png"},
            {"image/gif", "gif"},
            {"image/webp", "webp"},
            {"image/svg+xml", "svg svgz"},
            {"image/bmp", "bmp"},
            {"image/tiff", "tiff tif"},
            {"image/x-icon", "ico"},
            {"image/heic", "heic"},
            {"image/heif", "heif"},
            {"image/avif", "avif"},
            {"video/mp4", "mp4 m4v"},
            {"video/quicktime", "mov"},
            {"video/x-msvideo", "avi"},
            {"video/x-matroska", "mkv"},
            {"video/webm", "webm"},
            {"audio/mpeg", "mp3"},
            {"audio/wav", "wav"},
            {"audio/ogg", "ogg oga"},
            {"audio/flac", "flac"},
            {"audio/aac", "aac"},
            {"application/pdf", "pdf"},
            {"text/plain", "txt log"},
            {"text/markdown", "md markdown"},
            {"application/json", "json"},
            {"application/xml", "xml"},
            {"text/html", "html htm"},
            {"text/css", "css"},
            {"text/javascript", "js mjs"},
            {"text/typescript", "ts"},
            {"text/x-python", "py"},
            {"text/x-java", "java"},
            {"text/x-go", "go"},
            {"text/x-rust", "rs"},
            {"text/yaml", "yaml yml"},
            {"text/toml", "toml"},
            {"text/csv", "csv"},
            {"application/msword", "doc"},
            {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
            {"application/vnd.ms-excel", "xls"},
            {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
            {"application/vnd.ms-powerpoint", "ppt"},
            {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
            {"application/zip", "zip"},
            {"application/x-tar", "tar"},
            {"application/gzip", "gz gzip"},
            {"application/x-7z-compressed", "7z"},
            {"application/vnd.rar", "rar"},
        };
        QHash<QString, QString> table;
        for (const auto &[type, extensions] : rows) {
            // Use exactly one space between extensions. split keeps empty parts, so a double space
            // would add an empty key that a name ending in "." would then match. Keys must be
            // lower case, as the lookup is.
            for (const QString &extension : QString::fromLatin1(extensions).split(QLatin1Char(' ')))
                table.insert(extension, QString::fromLatin1(type));
        }
        return table;
    }();
    // For "photo.JPG" the last dot is at 5, so mid(6) gives "JPG" and then "jpg". Without a dot
    // lastIndexOf returns -1, and mid(0) keeps the whole name. "a.tar.gz" yields "gz", so it is
    // reported as gzip, not tar.
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    return types.value(extension, QStringLiteral("application/octet-stream"));
}
