/*
 * Finds the document handle id inside an encoded request or reply and reads or replaces its four
 * bytes, without building a decoded message. Requests and replies differ only in what precedes
 * their fields, so each has a function that works out where the field count and first field lie,
 * and both then share one walk over the fields. An offset of -1 means no handle was found; the
 * peeks turn it into no value and the rewrites into an unchanged array. Numbers are copied in the
 * machine's own byte order.
 */
#include "packages/pagewright/runtime/wire_peek.h"

#include "packages/pagewright/bridge/protocol/binary_codec.h"

#include <QtCore/QStringDecoder>

#include <cstring>

namespace {

// Copies through memcpy because the offset may be unaligned. The caller must already have checked
// that four bytes exist at `at`.
quint32 readU32(const QByteArray &bytes, qsizetype at)
{
    quint32 v;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

// The offset of the int32 value of the "handleId" field (tag 1) among the
// fields that start at `start`, or -1.
qsizetype findHandle(const QByteArray &bytes, qsizetype countAt, qsizetype start)
{
    const qsizetype size = bytes.size();
    quint16 count;
    std::memcpy(&count, bytes.constData() + countAt, 2);
    qsizetype pos = start;
    // A field is a key length byte, the key, a tag byte and the value. A count larger than the
    // fields present ends the walk at the end of the bytes.
    for (quint16 i = 0; i < count && pos < size; ++i) {
        const qsizetype keyLength = quint8(bytes[pos]);
        const qsizetype keyStart = pos + 1;
        const qsizetype tagAt = keyStart + keyLength;
        const qsizetype valueAt = tagAt + 1;
        if (valueAt > size)
            return -1;
        // Stateless makes a character cut off at the key's end an error instead of being held for
        // a later call. A bad key throws, while truncation gives -1.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString key = decoder.decode(QByteArrayView(bytes.constData() + keyStart, keyLength));
        if (decoder.hasError())
            throw WireFormatError(QStringLiteral("malformed UTF-8 key"));
        const quint8 tag = quint8(bytes[tagAt]);
        qsizetype length = 0;
        switch (tag) {
        case 0:
            length = 0;
            break;
        case 1:
            length = 4;
            break;
        case 2:
        case 3:
            length = 8;
            break;
        case 4:
            length = 1;
            break;
        case 5:
        case 6:
        case 7:
        case 8: {
            if (valueAt + 4 > size)
                return -1;
            const qsizetype n = readU32(bytes, valueAt);
            // Tags 5 and 6 carry n bytes after the four-byte count, tag 7 four-byte items and tag
            // 8 eight-byte items: tag 7 with n = 3 takes 4 + 12 = 16 bytes.
            length = tag <= 6 ? 4 + n : tag == 7 ? 4 + 4 * n : 4 + 8 * n;
            break;
        }
        default:
            // The value's length is unknown here, so the next field cannot be located.
            return -1;
        }
        // Checked before the match below, so an offset returned has its four bytes inside the
        // array.
        if (valueAt + length > size)
            return -1;
        if (tag == 1 && key == QLatin1String("handleId"))
            return valueAt;
        pos = valueAt + length;
    }
    return -1;
}

qsizetype requestHandleOffset(const QByteArray &request)
{
    if (request.isEmpty())
        return -1;
    const qsizetype n = quint8(request[0]);
    // The length byte, the op name and the two-byte count must fit. With a four-byte name the
    // count is at 5 and the fields start at 7.
    if (request.size() < 3 + n)
        return -1;
    return findHandle(request, 1 + n, 3 + n);
}

qsizetype responseHandleOffset(const QByteArray &reply)
{
    if (reply.size() < 3 || quint8(reply[0]) != 1)
        return -1;
    return findHandle(reply, 1, 3);
}

qint32 readI32(const QByteArray &bytes, qsizetype at)
{
    qint32 v;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

QByteArray rewriteAt(const QByteArray &bytes, qsizetype at, qint32 id)
{
    if (at < 0)
        return bytes;
    // Copies the bytes outright, so the caller's array keeps its old id.
    QByteArray copy(bytes.constData(), bytes.size());
    std::memcpy(copy.data() + at, &id, 4);
    return copy;
}

} // namespace

std::optional<QString> peekRequestOp(const QByteArray &request)
{
    if (request.isEmpty())
        return std::nullopt;
    const qsizetype n = quint8(request[0]);
    // Asks only for the name itself, so an op can be read from a request too short to hold a field
    // count.
    if (request.size() < 1 + n)
        return std::nullopt;
    return QString::fromUtf8(request.constData() + 1, n);
}

std::optional<qint32> peekRequestHandleId(const QByteArray &request)
{
    const qsizetype at = requestHandleOffset(request);
    if (at < 0)
        return std::nullopt;
    return readI32(request, at);
}

QByteArray rewriteRequestHandleId(const QByteArray &request, qint32 id)
{
    return rewriteAt(request, requestHandleOffset(request), id);
}

std::optional<qint32> peekResponseHandleId(const QByteArray &reply)
{
    const qsizetype at = responseHandleOffset(reply);
    if (at < 0)
        return std::nullopt;
    return readI32(reply, at);
}

QByteArray rewriteResponseHandleId(const QByteArray &reply, qint32 id)
{
    return rewriteAt(reply, responseHandleOffset(reply), id);
}

QByteArray buildCancelledResponse()
{
    // A lone status byte; responseHandleOffset finds no handle in it, so a rewrite leaves it
    // unchanged.
    return QByteArray(1, char(2));
}
