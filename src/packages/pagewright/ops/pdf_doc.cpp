/*
 * Checks an open reply field by field and keeps the part that a PdfDoc exposes. A null value
 * counts as absent and leaves a default or an empty optional, while a value of the wrong kind
 * throws and fails the whole reply. Fields that are not kept are still checked, so a malformed
 * reply is caught at opening. The PdfDoc then holds the result next to the handle it disposes.
 */
#include "packages/pagewright/ops/pdf_doc.h"

#include "packages/pagewright/bridge/shared_bridge.h"
#include "packages/pagewright/types/pdf_page_info.h"

namespace {

WireTypeError wrongKind(const QString &key)
{
    return WireTypeError(QStringLiteral("unexpected type of \"%1\" in the open reply").arg(key));
}

// The getter returns an optional that is empty when the value is of another kind. Null is tested
// first to tell an absent value from a wrong one: a null title gives an empty optional, a number
// in its place throws.
template <typename Get>
auto optionalOf(const WireMap &reply, const QString &key, Get get)
{
    const WireValue value = reply.value(key);
    decltype(get(value)) out;
    if (value.isNull())
        return out;
    out = get(value);
    if (!out)
        throw wrongKind(key);
    return out;
}

std::optional<QString> textOf(const WireMap &reply, const QString &key)
{
    return optionalOf(reply, key, [](const WireValue &v) { return v.toText(); });
}

std::optional<bool> boolOf(const WireMap &reply, const QString &key)
{
    return optionalOf(reply, key, [](const WireValue &v) { return v.toBoolean(); });
}

std::optional<qint64> intOf(const WireMap &reply, const QString &key)
{
    return optionalOf(reply, key, [](const WireValue &v) { return v.toInteger(); });
}

// Index, width and height must convert or the record is refused; only rotation may be null, which
// leaves the default of PdfPageInfo.
PdfPageInfo pageOf(const WireMap &record)
{
    PdfPageInfo page;
    const auto index = record.value(QStringLiteral("index")).toInteger();
    const auto width = record.value(QStringLiteral("width")).toNumber();
    const auto height = record.value(QStringLiteral("height")).toNumber();
    if (!index)
        throw wrongKind(QStringLiteral("index"));
    if (!width)
        throw wrongKind(QStringLiteral("width"));
    if (!height)
        throw wrongKind(QStringLiteral("height"));
    page.index = int(*index);
    page.width = *width;
    page.height = *height;
    const WireValue rotation = record.value(QStringLiteral("rotation"));
    if (!rotation.isNull()) {
        const auto r = rotation.toNumber();
        if (!r)
            throw wrongKind(QStringLiteral("rotation"));
        // Read as a number and cut to an integer, so both 90 and 90.0 give 90.
        page.rotation = int(*r);
    }
    return page;
}

} // namespace

PdfDocInfo readOpenReply(const WireMap &reply)
{
    PdfDocInfo info;
    info.pageCount = int(intOf(reply, QStringLiteral("pageCount")).value_or(0));
    info.leftOut = int(intOf(reply, QStringLiteral("leftOut")).value_or(0));
    // Called for the type check alone; the texts are dropped.
    for (const char *key : {"version", "author", "subject", "keywords", "producer", "creator", "creationDate"})
        textOf(reply, QString::fromLatin1(key));
    info.title = textOf(reply, QStringLiteral("title"));
    const auto encrypted = boolOf(reply, QStringLiteral("isEncrypted"));
    boolOf(reply, QStringLiteral("requiresPassword"));
    boolOf(reply, QStringLiteral("isTagged"));
    const WireValue pages = reply.value(QStringLiteral("pages"));
    if (!pages.isNull()) {
        const auto records = pages.toMapList();
        if (!records)
            throw wrongKind(QStringLiteral("pages"));
        // The records are checked and dropped too; pageCount comes from its own field, not from
        // the length of this list.
        for (const WireMap &record : *records)
            pageOf(record);
    }
    if (const auto algorithm = intOf(reply, QStringLiteral("encryptionAlgorithm")))
        info.encryptionAlgorithm = pdfEncryptionAlgorithmFromWire(*algorithm);
    // Read before the encryption test, so a wrong kind throws for unencrypted documents as well.
    const auto bits = intOf(reply, QStringLiteral("permissionBits"));
    // Permissions stay empty unless the reply says the document is encrypted; missing bits then
    // count as 255.
    if (encrypted.value_or(false))
        info.permissions = PdfPermissions::fromBits(bits.value_or(255));
    return info;
}

PdfDoc::PdfDoc(std::shared_ptr<SharedDocHandle> handle, PdfDocInfo info)
    : m_handle(std::move(handle))
    , m_info(std::move(info))
{
}

PdfTask<void> PdfDoc::dispose()
{
    if (m_disposed)
        return PdfTask<void>::completed();
    // Set before the handle's task is made, so a second call gets a completed task even while the
    // first disposal is still running.
    m_disposed = true;
    return m_handle->dispose();
}
