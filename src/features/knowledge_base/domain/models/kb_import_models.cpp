/*
 * Decides which files can be imported and what MIME type and icon they get, all from the extension
 * alone; file contents are not read. importExtensionOf yields the lower-case extension that the
 * acceptance check expects. The MIME and icon tables are keyed by the same extensions and have a
 * generic fallback for others. Each table is a function-local static, built on first use and only
 * read afterwards, so lookups may come from several threads.
 */
#include "features/knowledge_base/domain/models/kb_import_models.h"

#include "core/utils/format_utils.h"

#include <QtCore/QHash>

// The list, the MIME table and the icon table are maintained separately. An extension added only
// here would be accepted but get application/octet-stream and the generic file icon.
const QStringList &acceptedImportExtensions()
{
    static const QStringList extensions{QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"),
                                        QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("xlsm"),
                                        QStringLiteral("txt"),  QStringLiteral("md"),   QStringLiteral("markdown"),
                                        QStringLiteral("csv"),  QStringLiteral("html"), QStringLiteral("htm"),
                                        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                        QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("gif"),
                                        QStringLiteral("tiff"), QStringLiteral("tif"),  QStringLiteral("epub")};
    return extensions;
}

// Compares exactly, so the extension must be lower case and without the dot: "pdf" passes, "PDF"
// and ".pdf" do not. Results of importExtensionOf already have that form; an empty extension is
// rejected.
bool isAcceptedImportExtension(const QString &extension)
{
    return acceptedImportExtensions().contains(extension);
}

// Takes what follows the last dot, so "docs/Report.PDF" gives "pdf" and "a.tar.gz" gives "gz". A
// name that ends in a dot gives an empty string.
QString importExtensionOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: in "/v1.2/readme" the dot is at 3 and the
    // slash at 5, so the file has no extension.
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot + 1).toLower();
}

QString getMimeType(const QString &extension)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("xlsm"), QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.12")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("markdown"), QStringLiteral("text/markdown")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("htm"), QStringLiteral("text/html")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("epub"), QStringLiteral("application/epub+zip")},
    };
    // Lower-cases the key itself, so unlike the acceptance check it also takes "PDF". An unknown
    // or empty extension falls back to the generic binary type.
    return types.value(extension.toLower(), QStringLiteral("application/octet-stream"));
}

QString PendingFile::formattedSize() const
{
    return formatBytes(size, byte_sizes::tenths);
}

// Related formats share an icon; csv is grouped with the spreadsheets, not with the plain text
// files.
QString PendingFile::icon() const
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("pdf"), QStringLiteral("picture_as_pdf")},
        {QStringLiteral("doc"), QStringLiteral("description")},
        {QStringLiteral("docx"), QStringLiteral("description")},
        {QStringLiteral("xls"), QStringLiteral("table_chart")},
        {QStringLiteral("xlsx"), QStringLiteral("table_chart")},
        {QStringLiteral("xlsm"), QStringLiteral("table_chart")},
        {QStringLiteral("csv"), QStringLiteral("table_chart")},
        {QStringLiteral("txt"), QStringLiteral("article")},
        {QStringLiteral("md"), QStringLiteral("article")},
        {QStringLiteral("markdown"), QStringLiteral("article")},
        {QStringLiteral("png"), QStringLiteral("image")},
        {QStringLiteral("jpg"), QStringLiteral("image")},
        {QStringLiteral("jpeg"), QStringLiteral("image")},
        {QStringLiteral("webp"), QStringLiteral("image")},
        {QStringLiteral("bmp"), QStringLiteral("image")},
        {QStringLiteral("gif"), QStringLiteral("image")},
        {QStringLiteral("tiff"), QStringLiteral("image")},
        {QStringLiteral("tif"), QStringLiteral("image")},
        {QStringLiteral("epub"), QStringLiteral("menu_book")},
        {QStringLiteral("html"), QStringLiteral("language")},
        {QStringLiteral("htm"), QStringLiteral("language")},
    };
    // The lookup ignores case, and an extension missing from the table still gets an icon name, so
    // the result is never empty.
    return icons.value(extension.toLower(), QStringLiteral("insert_drive_file"));
}
