/*
 * Finds a file's MIME type from its leading bytes, falling back to the extension when no signature
 * fits. lookup joins the two searches, which can also be called alone. Each reads its own table, a
 * function-local static built on first use and only read afterwards, so calls on several threads
 * share it without a lock. A type neither table can give comes back as nullopt.
 */
#include "features/convert/data/services/mime_type_lookup.h"

#include <QtCore/QHash>

#include <initializer_list>
#include <vector>

namespace {

// A byte pattern compared from offset 0 of the file. Bytes are held as int because the wildcard -1
// needs a value outside 0 to 255.
struct Signature
{
    const char *mimeType;
    std::vector<int> bytes; // -1 matches any byte
};

// Builds a pattern of four free bytes, four fixed ones and then the characters of brand. For
// "isom" that makes 12 entries, with the brand compared at offsets 8 to 11.
std::vector<int> withBrand(const char *brand)
{
    std::vector<int> bytes{-1, -1, -1, -1, 0x66, 0x74, 0x79, 0x70};
    // The closing zero ends the loop and is not part of the pattern. The uchar cast keeps a
    // character above 127 from turning negative, which matches would take for a wildcard.
    for (const char *c = brand; *c; ++c)
        bytes.push_back(uchar(*c));
    return bytes;
}

// The order decides: the first match wins.
const std::vector<Signature> &signatures()
{
    // A longer pattern must stand before a shorter one that it begins with: an entry starting with
    // 0xFF, 0xD8 placed after image/jpeg would never be reached. The audio/x-wav and image/webp
    // entries share their first four bytes and differ only from offset 8, so telling them apart
    // takes a 12-byte header.
    static const std::vector<Signature> list = {
        {"application/pdf", {0x25, 0x50, 0x44, 0x46}},
        {"application/postscript", {0x25, 0x51}},
        {"audio/x-aiff", {0x46, 0x4F, 0x52, 0x4D, -1, -1, -1, -1, 0x41, 0x49, 0x46, 0x46}},
        {"audio/x-flac", {0x66, 0x4C, 0x61, 0x43}},
        {"audio/x-wav", {0x52, 0x49, 0x46, 0x46, -1, -1, -1, -1, 0x57, 0x41, 0x56, 0x45}},
        {"image/gif", {0x47, 0x49, 0x46, 0x38, 0x37, 0x61}},
        {"image/gif", {0x47, 0x49, 0x46, 0x38, 0x39, 0x61}},
        {"image/jpeg", {0xFF, 0xD8}},
        {"image/png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}},
        {"image/tiff", {0x49, 0x49, 0x2A, 0x00}},
        {"image/tiff", {0x4D, 0x4D, 0x00, 0x2A}},
        {"audio/aac", {0xFF, 0xF1}},
        {"audio/aac", {0xFF, 0xF9}},
        {"audio/weba", {0x1A, 0x45, 0xDF, 0xA3}},
        {"audio/mpeg", {0x49, 0x44, 0x33}},
        {"audio/mpeg", {0xFF, 0xFB}},
        {"audio/ogg", {0x4F, 0x70, 0x75}},
        {"video/3gpp", {0x00, 0x00, 0x00, -1, 0x66, 0x74, 0x79, 0x70, 0x33, 0x67, 0x70, 0x35}},
        {"video/mp4", withBrand("avc1")},
        {"video/mp4", withBrand("iso2")},
        {"video/mp4", withBrand("isom")},
        {"video/mp4", withBrand("mp41")},
        {"video/mp4", withBrand("mp42")},
        {"model/gltf-binary", {0x46, 0x54, 0x6C, 0x67}},
        {"image/webp", {0x52, 0x49, 0x46, 0x46, -1, -1, -1, -1, 0x57, 0x45, 0x42, 0x50}},
        {"font/woff2", {0x77, 0x4F, 0x46, 0x32}},
        {"image/heic", withBrand("heic")},
        {"image/heic", withBrand("heix")},
        {"image/heif", withBrand("mif1")},
    };
    return list;
}

bool matches(const Signature &signature, const QByteArray &header)
{
    // A header shorter than the pattern is a mismatch, which also keeps the indexing below in
    // range. An empty header matches nothing, since each pattern has at least two bytes. Bytes
    // beyond the pattern are ignored.
    if (qsizetype(signature.bytes.size()) > header.size())
        return false;
    for (size_t i = 0; i < signature.bytes.size(); ++i) {
        const int expected = signature.bytes[i];
        // Without the cast, 0x89 would read as -119 where char is signed and never equal the
        // expected 137.
        if (expected >= 0 && uchar(header[qsizetype(i)]) != expected)
            return false;
    }
    return true;
}

// Maps several extensions to one type. Extensions must be lower case and without the dot, the form
// byExtension searches for; a repeated one takes the type added last.
void add(QHash<QString, QString> &table, const char *mimeType, std::initializer_list<const char *> extensions)
{
    for (const char *extension : extensions)
        table.insert(QString::fromLatin1(extension), QString::fromLatin1(mimeType));
}

const QHash<QString, QString> &extensionTable()
{
    // The lambda runs once, on the first call, and lets the table be filled step by step and still
    // be const.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        // Types the detection table knows.
        add(t, "image/jpeg", {"jpg", "jpeg", "jpe"});
        add(t, "image/png", {"png"});
        add(t, "image/gif", {"gif"});
        add(t, "image/webp", {"webp"});
        // The signature list has no BMP entry, so a BMP is recognised by its extension alone.
        add(t, "image/bmp", {"bmp"});
        add(t, "image/tiff", {"tif", "tiff"});
        add(t, "image/svg+xml", {"svg", "svgz"});
        add(t, "image/x-icon", {"ico"});
        add(t, "image/heic", {"heic"});
        add(t, "image/heif", {"heif"});
        add(t, "image/avif", {"avif"});
        add(t, "video/mp4", {"mp4", "mp4v", "mpg4"});
        add(t, "video/x-msvideo", {"avi"});
        add(t, "video/x-matroska", {"mkv", "mk3d", "mks"});
        add(t, "video/quicktime", {"mov", "qt"});
        add(t, "video/webm", {"webm"});
        add(t, "video/x-flv", {"flv"});
        add(t, "video/x-ms-wmv", {"wmv"});
        add(t, "audio/mpeg", {"mp3", "mpga", "mp2", "mp2a", "m2a", "m3a"});
        add(t, "audio/x-wav", {"wav"});
        add(t, "audio/aac", {"aac"});
        add(t, "audio/ogg", {"ogg", "oga", "spx"});
        add(t, "audio/mp4", {"m4a", "m4b", "mp4a"});
        add(t, "application/pdf", {"pdf"});
        add(t, "application/msword", {"doc", "dot"});
        // This and the other Office Open XML types are ZIP containers. No signature covers ZIP, so
        // only the extension separates a docx from an xlsx or a plain zip.
        add(t, "application/vnd.openxmlformats-officedocument.wordprocessingml.document", {"docx"});
        add(t, "application/vnd.ms-excel", {"xls", "xla", "xlc", "xlm", "xlt", "xlw"});
        add(t, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx"});
        add(t, "application/vnd.ms-powerpoint", {"ppt", "pot", "pps"});
        add(t, "application/vnd.openxmlformats-officedocument.presentationml.presentation", {"pptx"});
        add(t, "text/plain", {"txt", "text", "conf", "def", "in", "list", "log"});
        add(t, "text/html", {"html", "htm"});
        add(t, "text/markdown", {"md", "markdown"});
        add(t, "application/json", {"json"});
        add(t, "application/xml", {"xml", "xsl"});
        add(t, "application/zip", {"zip"});
        add(t, "application/x-rar-compressed", {"rar"});
        add(t, "application/x-7z-compressed", {"7z"});
        add(t, "application/x-tar", {"tar"});
        add(t, "application/x-msdownload", {"exe", "dll", "bat", "com", "msi"});
        add(t, "application/octet-stream",
            {"bin", "so", "pkg", "dms", "lrf", "mar", "dist", "distz", "bpk", "dump", "elc", "deploy"});
        add(t, "audio/x-flac", {"flac"});
        // Common types the detection table does not hold (they give the
        // unknown format, but the user still sees the type).
        add(t, "text/css", {"css"});
        add(t, "text/csv", {"csv"});
        add(t, "text/javascript", {"js", "mjs"});
        add(t, "text/calendar", {"ics"});
        add(t, "text/x-vcard", {"vcf"});
        add(t, "text/yaml", {"yaml", "yml"});
        add(t, "text/x-c", {"c", "h", "cc", "cpp", "hpp", "cxx"});
        add(t, "text/x-java-source", {"java"});
        add(t, "text/x-python", {"py"});
        add(t, "application/x-sh", {"sh"});
        add(t, "application/rtf", {"rtf"});
        add(t, "application/epub+zip", {"epub"});
        add(t, "application/vnd.oasis.opendocument.text", {"odt"});
        add(t, "application/vnd.oasis.opendocument.spreadsheet", {"ods"});
        add(t, "application/vnd.oasis.opendocument.presentation", {"odp"});
        // The extension is only the second choice: an "ai" file whose bytes fit the
        // application/pdf signature is reported as PDF.
        add(t, "application/postscript", {"ps", "eps", "ai"});
        add(t, "application/java-archive", {"jar"});
        add(t, "application/vnd.android.package-archive", {"apk"});
        add(t, "application/x-iso9660-image", {"iso"});
        add(t, "application/x-apple-diskimage", {"dmg"});
        add(t, "application/x-debian-package", {"deb"});
        add(t, "application/x-rpm", {"rpm"});
        add(t, "application/x-bzip2", {"bz2"});
        add(t, "application/x-xz", {"xz"});
        add(t, "application/wasm", {"wasm"});
        add(t, "message/rfc822", {"eml"});
        add(t, "font/ttf", {"ttf"});
        add(t, "font/otf", {"otf"});
        add(t, "font/woff", {"woff"});
        add(t, "font/woff2", {"woff2"});
        add(t, "audio/midi", {"mid", "midi"});
        add(t, "audio/x-ms-wma", {"wma"});
        add(t, "audio/opus", {"opus"});
        add(t, "audio/x-aiff", {"aif", "aiff"});
        add(t, "audio/webm", {"weba"});
        add(t, "video/3gpp", {"3gp"});
        add(t, "video/mpeg", {"mpeg", "mpg"});
        add(t, "video/ogg", {"ogv"});
        add(t, "video/x-m4v", {"m4v"});
        add(t, "video/mp2t", {"ts", "m2ts"});
        add(t, "image/vnd.adobe.photoshop", {"psd"});
        add(t, "image/jxl", {"jxl"});
        add(t, "image/apng", {"apng"});
        add(t, "model/gltf-binary", {"glb"});
        add(t, "model/gltf+json", {"gltf"});
        return t;
    }();
    return table;
}

} // namespace

// Tries the signatures in list order and returns at the first fit. No fit means an unlisted format
// or too short a header, not a damaged file.
std::optional<QString> MimeTypeLookup::bySignature(const QByteArray &header)
{
    for (const Signature &signature : signatures()) {
        if (matches(signature, header))
            return QString::fromLatin1(signature.mimeType);
    }
    return std::nullopt;
}

// Takes the extension without its dot, in any letter case: "JPG" is lowered to "jpg" and gives
// image/jpeg, while ".jpg" finds nothing.
std::optional<QString> MimeTypeLookup::byExtension(const QString &extension)
{
    const auto it = extensionTable().constFind(extension.toLower());
    if (it == extensionTable().constEnd())
        return std::nullopt;
    // Copies the string out, so the caller holds no reference into the shared table.
    return *it;
}

std::optional<QString> MimeTypeLookup::lookup(const QString &path, const QByteArray &header)
{
    // Content outranks the name: a file called "a.jpg" that starts with the PNG signature gives
    // image/png, which is how a wrong extension shows up.
    if (auto type = bySignature(header))
        return type;
    // Searches the whole path, not just the file name. For "/data.d/readme" the part after the dot
    // is "d/readme", which finds nothing because no key holds a slash. "a.tar.gz" is looked up as
    // "gz", which the table does not list.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // A path ending in a dot passes an empty extension, which has no entry and gives nullopt.
    return byExtension(path.mid(dot + 1));
}
