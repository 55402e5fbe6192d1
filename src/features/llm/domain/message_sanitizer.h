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

// MessageSanitizer::visibleContent of a text that only grows, for streaming:
// the part up to a line end after which no tool-call block or code fence is
// open is sanitised once and kept. While a block stays open, text that closes
// none (no "```" and no tool-call closer) only extends the stripped rest, so
// an update costs about the length of what it added. The kept result is
// appended in place while the caller holds no other copy of it.
class GrowingVisibleContent final
{
public:
    // text must extend the text of the previous update (or follow reset()).
    QString update(const QString &text);
    void reset();
    // Whether s still shares the kept result's storage.
    bool holds(const QString &s) const { return !m_work.isEmpty() && s.isSharedWith(m_work); }

private:
    void settle(const QString &stripped);
    // Whether text grew from the last update by text that closes no block.
    bool stillOpen(const QString &text) const;

    // The last update found a block open at m_settledRaw; m_openRest is the
    // stripped open rest of that update's text, m_openText its length.
    bool m_open = false;
    // The open rest holds a tool-call closer (so removals may join its text).
    bool m_restHasCloser = false;
    qsizetype m_openText = 0;
    QString m_openRest;

    qsizetype m_settledRaw = 0;
    // The settled visible text (trimmed at both ends), then the open rest's part.
    QString m_work;
    qsizetype m_settledLength = 0;
    // White space after the settled text; kept only once more text follows.
    QString m_pendingSpace;
};
