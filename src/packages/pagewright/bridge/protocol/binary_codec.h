#pragma once

#include "base/errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class WireMap;

// A reply ended early or held malformed UTF-8.
class WireFormatError final : public AppException
{
public:
    using AppException::AppException;
};

// A reply value had another kind than the operation expects.
class WireTypeError final : public AppException
{
public:
    using AppException::AppException;
};

// One value of a request or a decoded reply.
class WireValue final
{
public:
    enum class Kind {
        null,
        integer,
        number,
        boolean,
        text,
        bytes,
        intList,
        numberList,
        textList,
        bytesList,
        mapList,
        map
    };

    WireValue();
    WireValue(int value);
    WireValue(qint64 value);
    WireValue(double value);
    WireValue(bool value);
    WireValue(const char *value);
    WireValue(QString value);
    WireValue(QByteArray value);
    WireValue(WireMap value);
    WireValue(const WireValue &other);
    WireValue(WireValue &&other) noexcept;
    WireValue &operator=(const WireValue &other);
    WireValue &operator=(WireValue &&other) noexcept;
    ~WireValue();

    static WireValue intList(QList<qint64> values);
    static WireValue numberList(QList<double> values);
    static WireValue textList(QStringList values);
    static WireValue bytesList(QList<QByteArray> values);
    static WireValue mapList(std::vector<WireMap> values);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }
    std::optional<qint64> toInteger() const;
    std::optional<double> toNumber() const; // integers count as numbers
    std::optional<bool> toBoolean() const;
    std::optional<QString> toText() const;
    std::optional<QByteArray> toBytes() const;
    std::optional<QList<qint64>> toIntList() const;
    std::optional<QList<double>> toNumberList() const;
    std::optional<QStringList> toTextList() const;
    std::optional<QList<QByteArray>> toBytesList() const;
    std::optional<std::vector<WireMap>> toMapList() const;
    const WireMap *toMap() const;

    bool operator==(const WireValue &other) const;

private:
    using IntList = QList<qint64>;
    using NumberList = QList<double>;
    struct BytesList
    {
        QList<QByteArray> items;
        bool operator==(const BytesList &) const = default;
    };
    using MapList = std::vector<WireMap>;
    using MapPtr = std::shared_ptr<const WireMap>;
    std::variant<std::monostate, qint64, double, bool, QString, QByteArray, IntList, NumberList, QStringList, BytesList,
                 MapList, MapPtr>
        m_value;
};

// Text keys to values, in insertion order; setting a key again replaces its
// value in place.
class WireMap final
{
public:
    WireMap() = default;
    WireMap(std::initializer_list<std::pair<QString, WireValue>> entries);

    void insert(const QString &key, WireValue value);
    bool contains(const QString &key) const;
    // Null when absent.
    WireValue value(const QString &key) const;
    int size() const { return int(m_entries.size()); }
    const std::vector<std::pair<QString, WireValue>> &entries() const { return m_entries; }

    bool operator==(const WireMap &other) const = default;

private:
    std::vector<std::pair<QString, WireValue>> m_entries;
};

// The request for one engine operation; null arguments are left out.
QByteArray encodeRequest(const QString &op, const WireMap &args);
// An error reply, as the engine writes one; cause is a PdfEngineCause.
QByteArray encodeErrorResponse(const QString &message, int cause = 0);
// The reply as a map; an error reply becomes {"error": message} and, when
// the reply names one, "errorCause" (a PdfEngineCause). Raises
// PdfCancelled for a cancelled reply and WireFormatError for a broken one.
WireMap decodeResponse(const QByteArray &reply);
