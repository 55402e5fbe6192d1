/*
 * Converts between Qt text and the strings of protobuf messages, and supplies the id clean-up and
 * argument check used when requests are built.
 */
#include "protocol/llm/wire_text.h"

#include "base/errors.h"

#include <QtCore/QSet>
#include <QtCore/QUuid>

std::string toWire(const QString &text)
{
    return text.toStdString();
}

QString fromWire(const std::string &text)
{
    return QString::fromStdString(text);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

void appendWire(google::protobuf::RepeatedPtrField<std::string> *target, const QStringList &values)
{
    // Adds after the entries the target already holds, keeping blanks and duplicates.
    for (const QString &value : values)
        target->Add(toWire(value));
}

QStringList normalizedIds(const QStringList &ids)
{
    QStringList result;
    // The set answers the duplicate test while the list keeps the input order: " b", "a", "b "
    // gives "b", "a".
    QSet<QString> seen;
    for (const QString &id : ids) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        result.append(trimmed);
    }
    return result;
}

QString freshRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void requireArgument(bool condition, const char *message)
{
    if (!condition)
        throw ArgumentError(QString::fromUtf8(message));
}
