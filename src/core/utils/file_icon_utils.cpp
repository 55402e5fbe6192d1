/*
 * Maps a file name or extension to an icon name and a colour through two separate hash tables.
 * Both lookups first reduce the text to a lower-case key with extractExt, then ask their own table
 * and fall back to a fixed default when the key is not there. Each table is written as groups
 * sharing one value and is expanded to one entry per extension when it is first needed.
 */
#include "core/utils/file_icon_utils.h"

#include <QtCore/QHash>

#include <initializer_list>

// Built during static initialisation, so initialisers of globals in other source files cannot rely
// on it being ready.
const QString FileIconUtils::genericFileIcon = QStringLiteral("insert_drive_file");
// The proto row of the colour table holds this same value, so getting it back does not prove that
// an extension is unknown.
const QColor FileIconUtils::defaultColor = QColor(0x60, 0x7D, 0x8B);

namespace {

// One colour and the extensions that share it. They must be written in lower case and without the
// dot, because that is the form extractExt produces.
struct ColorGroup
{
    // Written as 0xRRGGBB without an alpha byte; QColor::fromRgb ignores alpha and gives an opaque
    // colour.
    QRgb rgb;
    // Only a view: the array behind it lives as long as the groups array, so the rows have to be
    // copied into the hash before the lambda returns.
    std::initializer_list<const char *> extensions;
};

// The icon counterpart of ColorGroup, with the same rule for keys. The grouping differs: svg sits
// with the other images here but has a colour apart from theirs.
struct IconGroup
{
    const char *icon;
    std::initializer_list<const char *> extensions;
};

// dart and swift are the two further languages of both tables.
const QHash<QString, QColor> &colorTable()
{
    // A function-local static is initialised once, on the first call, even if several threads
    // arrive together. The table is const from then on, so concurrent lookups need no lock.
    static const QHash<QString, QColor> table = [] {
        // clang-format off
        const ColorGroup groups[] = {
            {0xE53935, {"pdf"}},
            {0x2B579A, {"doc", "docx", "odt", "rtf"}},
            {0x217346, {"xls", "xlsx", "ods", "csv", "tsv"}},
            {0xD24726, {"ppt", "pptx", "odp"}},
            {0x8E24AA, {"jpg", "jpeg", "png", "gif", "webp", "bmp", "ico", "tiff", "tif", "heic", "heif", "raw",
                        "cr2", "nef", "arw", "avif"}},
            {0xFF6F00, {"svg", "ai", "eps"}},
            {0x31A8FF, {"psd"}},
            {0xE64A19, {"mp4", "avi", "mkv", "mov", "wmv", "flv", "webm", "mpeg", "mpg", "3gp", "ts", "vob", "rm",
                        "rmvb", "m4v", "f4v"}},
            {0xE91E63, {"mp3", "wav", "flac", "aac", "ogg", "wma", "opus", "m4a", "aiff", "ape", "alac", "mid",
                        "midi", "pcm", "amr", "wv"}},
            {0x795548, {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "zst", "lz", "lzma", "cab", "iso", "dmg",
                        "img", "tgz"}},
            {0x546E7A, {"txt", "md", "markdown", "ini", "cfg", "conf", "tex", "rst"}},
            {0x78909C, {"log"}},
            {0xFBC02D, {"json"}},
            {0xFF8F00, {"xml", "pem", "crt", "cer", "key"}},
            {0xD84315, {"yaml", "yml"}},
            {0x8D6E63, {"toml"}},
            {0x607D8B, {"proto"}},
            {0x3776AB, {"py", "pyw"}},
            {0xF37626, {"ipynb"}},
            {0xF7DF1E, {"js", "mjs", "cjs"}},
            {0x61DAFB, {"jsx", "tsx"}},
            {0xB07219, {"java", "jar"}},
            {0xA97BFF, {"kt", "kts"}},
            {0xDC322F, {"scala"}},
            {0x00ADD8, {"go"}},
            {0x555555, {"c", "h"}},
            {0x00599C, {"cpp", "cxx", "cc", "hpp"}},
            {0x68217A, {"cs"}},
            {0xDEA584, {"rs"}},
            {0xCC342D, {"rb"}},
            {0x276DC3, {"r"}},
            {0x000080, {"lua"}},
            {0x777BB4, {"php"}},
            {0x4EAA25, {"sh", "bash", "zsh"}},
            {0xE38C00, {"sql", "db", "sqlite", "sqlite3"}},
            {0xE44D26, {"html", "htm"}},
            {0x264DE4, {"css"}},
            {0xCD6799, {"scss", "sass"}},
            {0x1D365D, {"less"}},
            {0x4FC08D, {"vue"}},
            {0x0078D4, {"exe", "msi"}},
            {0x3DDC84, {"apk", "aab"}},
            {0x999999, {"ipa", "app"}},
            {0xA80030, {"deb"}},
            {0x2D5986, {"rpm"}},
            {0x757575, {"ttf", "otf", "woff", "woff2"}},
            {0x5C6BC0, {"epub", "mobi"}},
            {0x00BCD4, {"obj", "stl", "fbx"}},
            {0xEA7600, {"blend"}},
            {0x2496ED, {"dockerfile"}},
            {0x43A047, {"torrent"}},
            {0x1565C0, {"ics", "vcf"}},
            {0x4CAF50, {"kml", "gpx", "geojson"}},
            {0x0175C2, {"dart"}},
            {0xFA7343, {"swift"}},
        };
        // clang-format on
        QHash<QString, QColor> map;
        for (const auto &group : groups) {
            // insert replaces an existing entry, so an extension listed in two groups would
            // silently take the value of the later one.
            for (const char *extension : group.extensions)
                map.insert(QString::fromLatin1(extension), QColor::fromRgb(group.rgb));
        }
        return map;
    }();
    return table;
}

// Material has no language or platform logos beyond a few (javascript, html,
// css, php, android, apple); the others get the closest recognisable glyph.
const QHash<QString, QString> &iconTable()
{
    // Filled separately from colorTable, so a new extension needs a row in each. With a row only
    // here, as gql has, it gets its icon but the default colour.
    static const QHash<QString, QString> table = [] {
        // clang-format off
        const IconGroup groups[] = {
            {"picture_as_pdf", {"pdf"}},
            {"description", {"doc", "docx", "odt", "rtf"}},
            {"table_chart", {"xls", "xlsx", "ods", "csv", "tsv"}},
            {"slideshow", {"ppt", "pptx", "odp"}},
            {"image", {"jpg", "jpeg", "png", "gif", "webp", "bmp", "svg", "ico", "tiff", "tif", "heic", "heif",
                       "raw", "cr2", "nef", "arw", "psd", "ai", "eps", "avif"}},
            {"movie", {"mp4", "avi", "mkv", "mov", "wmv", "flv", "webm", "mpeg", "mpg", "3gp", "ts", "vob", "rm",
                       "rmvb", "m4v", "f4v"}},
            {"audio_file", {"mp3", "wav", "flac", "aac", "ogg", "wma", "opus", "m4a", "aiff", "ape", "alac", "mid",
                            "midi", "pcm", "amr", "wv"}},
            {"folder_zip", {"zip", "rar", "7z", "tar", "gz", "bz2", "xz", "zst", "lz", "lzma", "cab", "iso", "dmg",
                            "img", "tgz"}},
            {"article", {"txt", "md", "markdown", "log", "ini", "cfg", "conf", "properties", "env", "gitignore",
                         "editorconfig", "license", "readme", "changelog", "tex", "latex", "bib", "rst", "adoc",
                         "org"}},
            {"data_object", {"json", "xml", "yaml", "yml", "toml", "plist", "proto", "graphql", "gql"}},
            {"pest_control", {"py", "pyw", "ipynb"}},
            {"javascript", {"js", "mjs", "cjs"}},
            {"blur_on", {"jsx", "tsx"}},
            {"coffee", {"java", "kt", "kts", "scala", "jar", "war", "ear", "class"}},
            {"directions_run", {"go"}},
            {"code", {"c",     "h",     "cpp",    "cxx",  "cc",   "hpp",   "hxx",      "cs",         "rb",
                      "r",     "lua",   "pl",     "pm",   "vb",   "vbs",   "asm",      "s",          "groovy",
                      "gradle", "cmake", "makefile", "vagrantfile", "ex", "exs", "erl", "hrl", "hs", "lhs",
                      "ml",    "mli",   "clj",    "cljs", "elm",  "nim",   "zig",      "v",          "sv",
                      "vhd",   "vhdl",  "wasm",   "wat",  "dart"}},
            {"settings", {"rs"}},
            {"php", {"php"}},
            {"terminal", {"sh", "bash", "zsh", "fish", "bat", "cmd", "ps1", "psm1"}},
            {"storage", {"sql", "db", "sqlite", "sqlite3", "mdb", "accdb", "hql"}},
            {"directions_boat", {"dockerfile"}},
            {"html", {"html", "htm", "xhtml"}},
            {"css", {"css", "scss", "sass", "less", "styl"}},
            {"change_history", {"vue"}},
            {"web", {"svelte", "astro"}},
            {"install_desktop", {"exe", "msi", "pkg", "bin", "run"}},
            {"android", {"apk", "aab"}},
            {"apple", {"ipa", "app"}},
            {"dns", {"deb", "rpm", "snap", "flatpak", "appimage"}},
            {"memory", {"dll", "so", "dylib", "sys", "o", "a", "lib"}},
            {"font_download", {"ttf", "otf", "woff", "woff2", "eot"}},
            {"menu_book", {"epub", "mobi", "azw", "azw3", "djvu", "fb2", "cbr", "cbz"}},
            {"view_in_ar", {"obj", "stl", "fbx", "blend", "gltf", "glb", "3ds", "dae", "dwg", "dxf", "step", "stp",
                            "iges", "igs"}},
            {"key", {"pem", "crt", "cer", "key", "csr", "p12", "pfx", "jks", "keystore", "pub"}},
            {"computer", {"vmdk", "vdi", "ova", "ovf", "qcow2"}},
            {"download", {"torrent"}},
            {"event", {"ics"}},
            {"contact_page", {"vcf", "vcard"}},
            {"map", {"kml", "kmz", "gpx", "geojson", "shp"}},
            {"flutter_dash", {"swift"}},
        };
        // clang-format on
        QHash<QString, QString> map;
        for (const auto &group : groups) {
            // fromLatin1 copies the characters, so the finished table does not refer back to the
            // groups array.
            for (const char *extension : group.extensions)
                map.insert(QString::fromLatin1(extension), QString::fromLatin1(group.icon));
        }
        return map;
    }();
    return table;
}

// "Report.PDF", ".pdf" and "pdf" give pdf; "archive.tar.gz" gives gz; a name
// without a dot or ending with one is looked up whole.
QString extractExt(const QString &text)
{
    // Trimming comes before the dot tests, so a name with spaces around it still yields a clean
    // key.
    const QString lower = text.toLower().trimmed();
    // After a leading dot the whole rest is the key: .gitignore gives gitignore, which has an
    // icon, while .tar.gz gives tar.gz, which is in neither table. A lone dot gives an empty key
    // and so the default.
    if (lower.startsWith(QLatin1Char('.')))
        return lower.mid(1);
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    // Without a dot lastIndexOf gives -1, and Dockerfile finds its entry as dockerfile. In
    // "notes." the dot is at index 5 of 6 characters, so the key keeps it and matches nothing.
    if (dot < 0 || dot == lower.size() - 1)
        return lower;
    // Expects a bare name, not a path: a.b/makefile has its last dot in the folder part and gives
    // b/makefile, which is not found.
    return lower.mid(dot + 1);
}

} // namespace

// Report.PDF is reduced to pdf and gives picture_as_pdf; an empty text gives the generic icon.
QString FileIconUtils::iconForFile(const QString &nameOrExtension)
{
    // value hands back the default without storing the missing key, so lookups leave the table
    // unchanged.
    return iconTable().value(extractExt(nameOrExtension), genericFileIcon);
}

// Derives its key exactly as iconForFile does, though only one table may know it: main.hxx gets
// the code icon and defaultColor.
QColor FileIconUtils::colorForFile(const QString &nameOrExtension)
{
    return colorTable().value(extractExt(nameOrExtension), defaultColor);
}
