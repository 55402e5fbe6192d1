#pragma once

// The engine's side of the request/reply format: requests are decoded into
// plain values, replies built field by field.

#include "pdf_engine.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// A job failure whose message goes back to the bridge in an error reply.
class EngineFailure : public std::runtime_error
{
public:
    explicit EngineFailure(const std::string &message, PdfEngineCause cause = PDF_ENGINE_CAUSE_UNSPECIFIED)
        : std::runtime_error(message)
        , m_cause(cause)
    {
    }

    PdfEngineCause cause() const { return m_cause; }

private:
    PdfEngineCause m_cause;
};

// The job was cancelled or its lane killed; it ends with the cancelled reply.
class EngineCancelled : public std::exception
{
};

using EngineValue = std::variant<std::monostate, int64_t, double, bool, std::string, std::vector<int64_t>>;

class EngineRequest final
{
public:
    // Throws EngineFailure on a truncated or malformed message.
    static EngineRequest decode(const uint8_t *data, size_t length);

    const std::string &op() const { return m_op; }
    bool has(const std::string &key) const;
    int64_t integer(const std::string &key) const;
    int64_t integerOr(const std::string &key, int64_t fallback) const;
    bool boolean(const std::string &key, bool fallback) const;
    std::string text(const std::string &key, const std::string &fallback) const;
    std::vector<int64_t> integers(const std::string &key) const;

private:
    std::string m_op;
    std::map<std::string, EngineValue> m_fields;
};

class EngineReply final
{
public:
    EngineReply &add(const std::string &key, int64_t value);
    EngineReply &add(const std::string &key, double value);
    EngineReply &add(const std::string &key, bool value);
    EngineReply &add(const std::string &key, const std::string &value);
    EngineReply &addMaps(const std::string &key, const std::vector<EngineReply> &maps);

    // A success reply (status 1) holding the fields added so far.
    std::vector<uint8_t> successBytes() const;
    static std::vector<uint8_t> errorBytes(const std::string &message,
                                           PdfEngineCause cause = PDF_ENGINE_CAUSE_UNSPECIFIED);
    static std::vector<uint8_t> cancelledBytes();

private:
    std::vector<uint8_t> mapBytes() const;
    void key(const std::string &key, uint8_t tag);

    std::vector<uint8_t> m_fields;
    uint16_t m_count = 0;
};
