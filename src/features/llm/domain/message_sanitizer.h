#pragma once

#include <QtCore/QString>

// Turns the raw text of an answer into what the chat shows: tool-call markup
// and the machine-readable payloads of the text-analysis tools go; prose,
// code and other JSON stay. Pure and thread-safe.
class MessageSanitizer final
{
public:
    MessageSanitizer() = delete;

    static QString visibleContent(const QString &text);
};
