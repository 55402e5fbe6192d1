/*
 * Turns a request's bytes into typed values and builds the bytes of a reply. Decoding walks one
 * cursor forward through the buffer: the operation's name, a field count, then a key, a tag and a
 * payload per field, where the tag alone decides how the payload is read. Replies collect their
 * fields in the same layout and get the count, and a status byte where one is due, only when the
 * final bytes are asked for. Numbers are copied in the machine's own byte order, so both sides
 * must share it.
 */
#include "engine_wire.h"

#include <cstring>
#include <limits>

namespace {

// A cursor over the caller's buffer, which it doesn't own. Every read goes through take, so the
// bounds check there covers them all.
class Reader final
{
public:
    Reader(const uint8_t *data, size_t length)
        : m_data(data)
        , m_length(length)
    {
    }

    const uint8_t *take(size_t n)
    {
        // Compares with what is left rather than adding n to the position, which could wrap. The
        // position never passes the length, so the subtraction can't wrap either.
        if (n > m_length - m_pos)
            throw EngineFailure("malformed request");
        const uint8_t *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    template <typename T>
    T number()
    {
        T v;
        // Copied rather than cast, since a number may start at any offset, aligned or not.
        std::memcpy(&v, take(sizeof(T)), sizeof(T));
        return v;
    }

    std::string bytes(size_t n)
    {
        const auto *p = take(n);
        return std::string(reinterpret_cast<const char *>(p), n);
    }

private:
    const uint8_t *m_data;
    size_t m_length;
    size_t m_pos = 0;
};

// Moves past a payload without keeping it, so the next key is read from the right place. A tag
// without a case here counts as having no payload.
void skipValue(Reader &r, uint8_t tag)
{
    switch (tag) {
    case 9:
    case 10: {
        const uint32_t n = r.number<uint32_t>();
        // Each item carries its own byte length, so it can be stepped over without being
        // understood.
        for (uint32_t i = 0; i < n; ++i)
            r.take(r.number<uint32_t>());
        break;
    }
    default:
        break;
    }
}

EngineValue readValue(Reader &r, uint8_t tag)
{
    switch (tag) {
    case 1:
        return int64_t(r.number<int32_t>());
    case 2:
        return r.number<int64_t>();
    case 3:
        return r.number<double>();
    case 4:
        return r.number<uint8_t>() != 0;
    case 5:
        return r.bytes(r.number<uint32_t>());
    case 6:
        r.take(r.number<uint32_t>());
        // The field stays in the map without a value: has() reports false for it, and the getters
        // treat it as missing.
        return std::monostate{};
    case 7: {
        const uint32_t n = r.number<uint32_t>();
        std::vector<int64_t> out;
        out.reserve(n);
        // Items are 32 bits wide on the wire and widened here, so integers() serves one type.
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(r.number<int32_t>());
        return out;
    }
    case 8: {
        const uint32_t n = r.number<uint32_t>();
        r.take(size_t(n) * 8);
        return std::monostate{};
    }
    default:
        skipValue(r, tag);
        return std::monostate{};
    }
}

void put(std::vector<uint8_t> &out, const void *p, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(p);
    out.insert(out.end(), b, b + n);
}

template <typename T>
void putNumber(std::vector<uint8_t> &out, T v)
{
    put(out, &v, sizeof(T));
}

} // namespace

EngineRequest EngineRequest::decode(const uint8_t *data, size_t length)
{
    Reader r(data, length);
    EngineRequest req;
    req.m_op = r.bytes(r.number<uint8_t>());
    const uint16_t count = r.number<uint16_t>();
    for (uint16_t i = 0; i < count; ++i) {
        std::string key = r.bytes(r.number<uint8_t>());
        const auto tag = r.number<uint8_t>();
        // A key sent twice keeps its last value.
        req.m_fields[key] = readValue(r, tag);
    }
    return req;
}

bool EngineRequest::has(const std::string &key) const
{
    auto it = m_fields.find(key);
    return it != m_fields.end() && !std::holds_alternative<std::monostate>(it->second);
}

// Both 32-bit and 64-bit integers arrive here as int64_t. A double or a boolean isn't converted:
// it counts as missing.
int64_t EngineRequest::integer(const std::string &key) const
{
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !std::holds_alternative<int64_t>(it->second))
        throw EngineFailure("missing integer argument: " + key);
    return std::get<int64_t>(it->second);
}

int64_t EngineRequest::integerOr(const std::string &key, int64_t fallback) const
{
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !std::holds_alternative<int64_t>(it->second))
        return fallback;
    return std::get<int64_t>(it->second);
}

bool EngineRequest::boolean(const std::string &key, bool fallback) const
{
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !std::holds_alternative<bool>(it->second))
        return fallback;
    return std::get<bool>(it->second);
}

std::string EngineRequest::text(const std::string &key, const std::string &fallback) const
{
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !std::holds_alternative<std::string>(it->second))
        return fallback;
    return std::get<std::string>(it->second);
}

std::vector<int64_t> EngineRequest::integers(const std::string &key) const
{
    auto it = m_fields.find(key);
    if (it == m_fields.end() || !std::holds_alternative<std::vector<int64_t>>(it->second))
        throw EngineFailure("missing integer list argument: " + key);
    return std::get<std::vector<int64_t>>(it->second);
}

// Starts a field and counts it; the caller must append the payload that fits the tag straight
// after.
void EngineReply::key(const std::string &key, uint8_t tag)
{
    m_fields.push_back(uint8_t(key.size()));
    put(m_fields, key.data(), key.size());
    m_fields.push_back(tag);
    ++m_count;
}

EngineReply &EngineReply::add(const std::string &k, int64_t value)
{
    // The smaller form is used when the value fits. The lower bound is -2147483647, so -2147483648
    // goes out in 64 bits.
    if (value >= -std::numeric_limits<int32_t>::max() && value <= std::numeric_limits<int32_t>::max()) {
        key(k, 1);
        putNumber(m_fields, int32_t(value));
    } else {
        key(k, 2);
        putNumber(m_fields, value);
    }
    return *this;
}

EngineReply &EngineReply::add(const std::string &k, double value)
{
    key(k, 3);
    putNumber(m_fields, value);
    return *this;
}

EngineReply &EngineReply::add(const std::string &k, bool value)
{
    key(k, 4);
    m_fields.push_back(value ? 1 : 0);
    return *this;
}

EngineReply &EngineReply::add(const std::string &k, const std::string &value)
{
    key(k, 5);
    putNumber(m_fields, uint32_t(value.size()));
    put(m_fields, value.data(), value.size());
    return *this;
}

EngineReply &EngineReply::addMaps(const std::string &k, const std::vector<EngineReply> &maps)
{
    key(k, 10);
    putNumber(m_fields, uint32_t(maps.size()));
    for (const auto &m : maps) {
        // A nested map has its own field count but no status byte.
        const auto bytes = m.mapBytes();
        putNumber(m_fields, uint32_t(bytes.size()));
        put(m_fields, bytes.data(), bytes.size());
    }
    return *this;
}

std::vector<uint8_t> EngineReply::mapBytes() const
{
    std::vector<uint8_t> out;
    // The 2 extra bytes are for the count. A lone "partId" of 7 takes 1 + 6 + 1 + 4 = 12 bytes, so
    // 14 here and 15 in a success reply.
    out.reserve(m_fields.size() + 2);
    putNumber(out, m_count);
    put(out, m_fields.data(), m_fields.size());
    return out;
}

std::vector<uint8_t> EngineReply::successBytes() const
{
    std::vector<uint8_t> out{1};
    const auto body = mapBytes();
    put(out, body.data(), body.size());
    return out;
}

std::vector<uint8_t> EngineReply::errorBytes(const std::string &message, PdfEngineCause cause)
{
    std::vector<uint8_t> out{0};
    putNumber(out, uint32_t(message.size()));
    put(out, message.data(), message.size());
    out.push_back(uint8_t(cause));
    return out;
}

std::vector<uint8_t> EngineReply::cancelledBytes()
{
    return {2};
}
