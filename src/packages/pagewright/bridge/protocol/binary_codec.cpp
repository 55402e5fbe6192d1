/*
 * Turns an operation name and its named arguments into a compact byte request, and turns reply
 * bytes back into named values. A value holds one alternative of a variant, and a map is an
 * insertion-ordered list of key and value pairs searched linearly. Encoding recurses between
 * putMap and putValue, writing a one-byte tag before each value's payload; decoding mirrors this
 * with readMap and readValue over a bounds-checked Reader cursor. The two directions are not
 * symmetric: nested maps share a tag with byte arrays, and lists of byte arrays share one with
 * lists of maps. Numbers travel in the machine's own byte order.
 */
#include "packages/pagewright/bridge/protocol/binary_codec.h"

#include "packages/pagewright/types/errors.h"

#include <QtCore/QStringDecoder>

#include <cstring>
#include <limits>

WireValue::WireValue() = default;
// Widened so that int and qint64 arguments end up in the same alternative and compare equal.
WireValue::WireValue(int value)
    : m_value(qint64(value))
{
}
WireValue::WireValue(qint64 value)
    : m_value(value)
{
}
WireValue::WireValue(double value)
    : m_value(value)
{
}
WireValue::WireValue(bool value)
    : m_value(value)
{
}
// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a standard conversion and beats the user-defined one to QString.
WireValue::WireValue(const char *value)
    : m_value(QString::fromUtf8(value))
{
}
WireValue::WireValue(QString value)
    : m_value(std::move(value))
{
}
WireValue::WireValue(QByteArray value)
    : m_value(std::move(value))
{
}
// The map sits behind a shared pointer to const, so copying the value shares one immutable map
// instead of duplicating its entries.
WireValue::WireValue(WireMap value)
    : m_value(std::make_shared<const WireMap>(std::move(value)))
{
}
WireValue::WireValue(const WireValue &other) = default;
WireValue::WireValue(WireValue &&other) noexcept = default;
WireValue &WireValue::operator=(const WireValue &other) = default;
WireValue &WireValue::operator=(WireValue &&other) noexcept = default;
WireValue::~WireValue() = default;

WireValue WireValue::intList(QList<qint64> values)
{
    WireValue v;
    v.m_value = std::move(values);
    return v;
}

WireValue WireValue::numberList(QList<double> values)
{
    WireValue v;
    v.m_value = std::move(values);
    return v;
}

WireValue WireValue::textList(QStringList values)
{
    WireValue v;
    v.m_value = std::move(values);
    return v;
}

WireValue WireValue::bytesList(QList<QByteArray> values)
{
    WireValue v;
    v.m_value = BytesList{std::move(values)};
    return v;
}

WireValue WireValue::mapList(std::vector<WireMap> values)
{
    WireValue v;
    v.m_value = std::move(values);
    return v;
}

// Casts the variant index, so the enumerators of Kind must stay in the same order as the variant's
// alternatives.
WireValue::Kind WireValue::kind() const
{
    return static_cast<Kind>(m_value.index());
}

std::optional<qint64> WireValue::toInteger() const
{
    if (auto *v = std::get_if<qint64>(&m_value))
        return *v;
    return std::nullopt;
}

// Integers are accepted too, but toInteger does not take doubles in return. Beyond 2^53 the
// conversion to double may round.
std::optional<double> WireValue::toNumber() const
{
    if (auto *v = std::get_if<double>(&m_value))
        return *v;
    if (auto *v = std::get_if<qint64>(&m_value))
        return double(*v);
    return std::nullopt;
}

std::optional<bool> WireValue::toBoolean() const
{
    if (auto *v = std::get_if<bool>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QString> WireValue::toText() const
{
    if (auto *v = std::get_if<QString>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QByteArray> WireValue::toBytes() const
{
    if (auto *v = std::get_if<QByteArray>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QList<qint64>> WireValue::toIntList() const
{
    if (auto *v = std::get_if<IntList>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QList<double>> WireValue::toNumberList() const
{
    if (auto *v = std::get_if<NumberList>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QStringList> WireValue::toTextList() const
{
    if (auto *v = std::get_if<QStringList>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QList<QByteArray>> WireValue::toBytesList() const
{
    if (auto *v = std::get_if<BytesList>(&m_value))
        return v->items;
    return std::nullopt;
}

std::optional<std::vector<WireMap>> WireValue::toMapList() const
{
    if (auto *v = std::get_if<MapList>(&m_value))
        return *v;
    return std::nullopt;
}

// The pointer is borrowed from the shared map and stays valid only while some value still holds
// that map. It is null for other kinds.
const WireMap *WireValue::toMap() const
{
    if (auto *v = std::get_if<MapPtr>(&m_value))
        return v->get();
    return nullptr;
}

// Maps are compared by content, because comparing the variants would compare the shared pointers
// and call two equal maps different. Other kinds must match in kind as well: integer 1 differs
// from number 1.0.
bool WireValue::operator==(const WireValue &other) const
{
    if (const WireMap *a = toMap()) {
        const WireMap *b = other.toMap();
        return b && *a == *b;
    }
    return m_value == other.m_value;
}

WireMap::WireMap(std::initializer_list<std::pair<QString, WireValue>> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

// Keys stay unique: a repeated key replaces the value but keeps its original position, which is
// also its position in the encoded bytes.
void WireMap::insert(const QString &key, WireValue value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

bool WireMap::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// A missing key gives a default value rather than an error; use contains to tell it from a key
// stored with such a value.
WireValue WireMap::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

namespace {

// Copies the object's bytes as they lie in memory, so T must be trivially copyable and its exact
// width is part of the format.
template <typename T>
void putNumber(QByteArray &out, T v)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    out.append(raw, sizeof(T));
}

// A block is a 32-bit byte count followed by the bytes; strings, byte arrays and nested maps use
// it.
void putBlock(QByteArray &out, const QByteArray &bytes)
{
    putNumber(out, quint32(bytes.size()));
    out.append(bytes);
}

void putMap(QByteArray &out, const WireMap &map);

// Kinds the encoder does not know are written as null, so no key is ever
// left without its tag.
void putValue(QByteArray &out, const WireValue &value)
{
    using K = WireValue::Kind;
    switch (value.kind()) {
    case K::integer: {
        const qint64 v = *value.toInteger();
        // The lower bound is -2147483647, so -2147483648 takes the 64-bit form although it would
        // fit in 32 bits. For example, 5 costs five bytes with its tag and 2147483648 costs nine.
        // Both forms decode to the same integer kind.
        if (v >= -std::numeric_limits<qint32>::max() && v <= std::numeric_limits<qint32>::max()) {
            out.append(char(1));
            putNumber(out, qint32(v));
        } else {
            out.append(char(2));
            putNumber(out, v);
        }
        return;
    }
    case K::number:
        out.append(char(3));
        putNumber(out, *value.toNumber());
        return;
    case K::boolean:
        out.append(char(4));
        out.append(char(*value.toBoolean() ? 1 : 0));
        return;
    case K::text:
        out.append(char(5));
        putBlock(out, value.toText()->toUtf8());
        return;
    case K::bytes:
        out.append(char(6));
        putBlock(out, *value.toBytes());
        return;
    // A list has one tag and a count, then bare elements without tags of their own. Integers here
    // take four bytes each, which is what the reader consumes per element.
    case K::intList: {
        const auto list = *value.toIntList();
        out.append(char(7));
        putNumber(out, quint32(list.size()));
        for (qint64 v : list)
            putNumber(out, qint32(v));
        return;
    }
    case K::numberList: {
        const auto list = *value.toNumberList();
        out.append(char(8));
        putNumber(out, quint32(list.size()));
        for (double v : list)
            putNumber(out, v);
        return;
    }
    case K::textList: {
        const auto list = *value.toTextList();
        out.append(char(9));
        putNumber(out, quint32(list.size()));
        for (const QString &v : list)
            putBlock(out, v.toUtf8());
        return;
    }
    case K::bytesList: {
        const auto items = *value.toBytesList();
        out.append(char(10));
        putNumber(out, quint32(items.size()));
        for (const QByteArray &item : items)
            putBlock(out, item);
        return;
    }
    // Each map is encoded into its own buffer first, because its byte length has to precede it.
    // The tag is the one bytesList uses, and readValue interprets it as a list of maps.
    case K::mapList: {
        const auto maps = *value.toMapList();
        out.append(char(10));
        putNumber(out, quint32(maps.size()));
        for (const WireMap &m : maps) {
            QByteArray nested;
            putMap(nested, m);
            putBlock(out, nested);
        }
        return;
    }
    // A nested map goes out as a byte block under the tag of bytes, so readValue would hand it
    // back as a byte array, not a map.
    case K::map: {
        QByteArray nested;
        putMap(nested, *value.toMap());
        out.append(char(6));
        putBlock(out, nested);
        return;
    }
    case K::null:
        out.append(char(0));
        return;
    }
}

void putMap(QByteArray &out, const WireMap &map)
{
    quint16 count = 0;
    // Null entries are left out of the count because the loop below skips them; both must apply
    // the same test, or the reader would expect the wrong number of entries.
    for (const auto &entry : map.entries())
        count += entry.second.isNull() ? 0 : 1;
    putNumber(out, count);
    for (const auto &[key, value] : map.entries()) {
        if (value.isNull())
            continue;
        const QByteArray k = key.toUtf8();
        // The key length takes a single byte, so a key may have at most 255 bytes of UTF-8, which
        // can be fewer than 255 characters.
        out.append(char(quint8(k.size())));
        out.append(k);
        putValue(out, value);
    }
}

// A forward cursor over bytes it does not own; the buffer must outlive it. The position moves only
// in take, after the bounds check, so it never passes the size.
class Reader final
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_data(bytes.constData())
        , m_size(bytes.size())
    {
    }
    Reader(const char *data, qsizetype size)
        : m_data(data)
        , m_size(size)
    {
    }

    const char *take(qsizetype n)
    {
        // Comparing with the remaining size avoids the overflow that adding n to the position
        // could cause. A 32-bit length can turn negative where qsizetype is 32 bits wide, hence
        // the first test.
        if (n < 0 || n > m_size - m_pos)
            throw WireFormatError(QStringLiteral("reply ended early"));
        const char *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    template <typename T>
    T number()
    {
        T v;
        // memcpy is used because the value may start at an unaligned offset.
        std::memcpy(&v, take(sizeof(T)), sizeof(T));
        return v;
    }

    QString text(qsizetype n)
    {
        const char *p = take(n);
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // back for a next chunk.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the result is assigned to a QString, so hasError is meaningful
        // only after this line.
        QString s = decoder.decode(QByteArrayView(p, n));
        if (decoder.hasError())
            throw WireFormatError(QStringLiteral("malformed UTF-8 in reply"));
        return s;
    }

    bool atEnd() const { return m_pos >= m_size; }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

WireMap readMap(Reader &r);

WireValue readValue(Reader &r, quint8 tag)
{
    switch (tag) {
    case 1:
        return qint64(r.number<qint32>());
    case 2:
        return r.number<qint64>();
    case 3:
        return r.number<double>();
    case 4:
        return r.number<quint8>() != 0;
    case 5:
        return r.text(r.number<quint32>());
    case 6: {
        const quint32 n = r.number<quint32>();
        return QByteArray(r.take(n), n);
    }
    case 7: {
        const quint32 n = r.number<quint32>();
        // The list grows as elements are read, with no reservation from n, so an inflated count
        // runs into the check in take instead of a huge allocation.
        QList<qint64> list;
        for (quint32 i = 0; i < n; ++i)
            list.append(r.number<qint32>());
        return WireValue::intList(std::move(list));
    }
    case 8: {
        const quint32 n = r.number<quint32>();
        QList<double> list;
        for (quint32 i = 0; i < n; ++i)
            list.append(r.number<double>());
        return WireValue::numberList(std::move(list));
    }
    case 9: {
        const quint32 n = r.number<quint32>();
        QStringList list;
        for (quint32 i = 0; i < n; ++i)
            list.append(r.text(r.number<quint32>()));
        return WireValue::textList(std::move(list));
    }
    case 10: {
        const quint32 n = r.number<quint32>();
        std::vector<WireMap> maps;
        for (quint32 i = 0; i < n; ++i) {
            const quint32 len = r.number<quint32>();
            // The slice confines a map to its own len bytes. The outer cursor has already moved
            // past them, so leftover bytes in a slice do not disturb the next map.
            Reader slice(r.take(len), len);
            maps.push_back(readMap(slice));
        }
        return WireValue::mapList(std::move(maps));
    }
    // No payload is consumed here, which suits tag 0; a new tag that carries a payload needs its
    // own case, or the following key would be read from the wrong offset.
    default:
        return {};
    }
}

WireMap readMap(Reader &r)
{
    WireMap map;
    const quint16 count = r.number<quint16>();
    for (quint16 i = 0; i < count; ++i) {
        const QString key = r.text(r.number<quint8>());
        const quint8 tag = r.number<quint8>();
        // If a key occurs twice in the reply, the later value wins.
        map.insert(key, readValue(r, tag));
    }
    return map;
}

} // namespace

// The name's length is one byte, so it is limited to 255 bytes of UTF-8. On a little-endian
// machine, "open" with page = 3 gives 04 "open", 01 00, 04 "page", 01, 03 00 00 00: 17 bytes.
QByteArray encodeRequest(const QString &op, const WireMap &args)
{
    QByteArray out;
    const QByteArray name = op.toUtf8();
    out.append(char(quint8(name.size())));
    out.append(name);
    putMap(out, args);
    return out;
}

// Produces the layout that decodeResponse reads for status 0: status, message block, one cause
// byte. The message "no" with cause 2 takes eight bytes.
QByteArray encodeErrorResponse(const QString &message, int cause)
{
    QByteArray out(1, char(0));
    putBlock(out, message.toUtf8());
    out.append(char(quint8(cause)));
    return out;
}

// Reported failures come back as a map with an "error" key, so callers must look for it before
// using the result. Cancellation and malformed bytes are thrown instead.
WireMap decodeResponse(const QByteArray &reply)
{
    if (reply.isEmpty())
        return WireMap{{QStringLiteral("error"), QStringLiteral("empty response")}};
    Reader r(reply);
    const quint8 status = r.number<quint8>();
    if (status == 0) {
        WireMap error{{QStringLiteral("error"), r.text(r.number<quint32>())}};
        // An engine older than the causes ends the reply after the message.
        if (!r.atEnd())
            error.insert(QStringLiteral("errorCause"), int(r.number<quint8>()));
        return error;
    }
    // Any status other than 0 and 2 is taken as success and followed by a map.
    if (status == 2)
        std::rethrow_exception(PdfCancelled::instance());
    return readMap(r);
}
