/*
 * Cuts tool-call markup and text-analysis payloads out of answer text, either for a whole text or
 * step by step for a streamed one. visibleContent removes closed tool-call blocks, then fenced
 * payloads, and finally drops the remainder if it is itself a payload. GrowingVisibleContent runs
 * the same helpers on the part up to the last line end, keeps that result once no block is open in
 * it, and recomputes or extends just the rest. The compiled expressions are shared statics, while
 * the streaming state lives in each object.
 */
#include "features/llm/domain/message_sanitizer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <optional>

namespace {

// The lazy middle part ends a match at the nearest closer, so text between two blocks survives. An
// opener without a closer matches nothing and stays in the text.
struct Patterns
{
    // Multi-line, case-sensitive, no dot-all; [\s\S]*? crosses lines lazily.
    QRegularExpression fencedCode{QStringLiteral("```[^\\n]*\\n[\\s\\S]*?```"), QRegularExpression::MultilineOption};
    QRegularExpression xmlToolCalls{QStringLiteral("<tool_calls>[\\s\\S]*?</tool_calls>"),
                                    QRegularExpression::MultilineOption};
    QRegularExpression dsmlToolCalls{
        QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>[\\s\\S]*?</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>"),
        QRegularExpression::MultilineOption};

    // Compiles the expressions up front instead of during later matching.
    Patterns()
    {
        fencedCode.optimize();
        xmlToolCalls.optimize();
        dsmlToolCalls.optimize();
    }
};

const Patterns &patterns()
{
    static const Patterns shared;
    return shared;
}

const QStringList &analysisToolNames()
{
    static const QStringList names{QStringLiteral("analyze_text_entities"), QStringLiteral("extract_relations"),
                                   QStringLiteral("parse_dependencies"), QStringLiteral("search_kb_by_entity"),
                                   QStringLiteral("graph_neighbors")};
    return names;
}

// Keys are in lower case because isJsonPayload lowers a key before looking it up. Some of them,
// such as "language" or "keywords", also occur in ordinary JSON, which is why one alone is not
// enough there.
const QSet<QString> &analysisPayloadKeys()
{
    static const QSet<QString> keys{QStringLiteral("analysis_asset_fingerprint"),
                                    QStringLiteral("dependencies"),
                                    QStringLiteral("dependency"),
                                    QStringLiteral("entities"),
                                    QStringLiteral("entity_aliases"),
                                    QStringLiteral("keywords"),
                                    QStringLiteral("language"),
                                    QStringLiteral("noun_phrases"),
                                    QStringLiteral("pos_tag"),
                                    QStringLiteral("relations"),
                                    QStringLiteral("sentences"),
                                    QStringLiteral("terms"),
                                    QStringLiteral("token_type"),
                                    QStringLiteral("tokens"),
                                    QStringLiteral("triples")};
    return keys;
}

// Finds a name anywhere in the text, whatever its case, while isAnalysisToolName needs the whole
// value to be one.
bool mentionsAnalysisTool(const QString &text)
{
    for (const QString &name : analysisToolNames()) {
        if (text.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isAnalysisToolName(const QString &value)
{
    return analysisToolNames().contains(value.toLower());
}

// An array counts only if every element does, so one plain number in it keeps the array from
// matching. An object needs one sign: a tool name, two known keys, or a nested value that
// qualifies. {"tokens":[],"language":"en"} has two keys and matches; {"language":"en"} has one and
// no nested payload, so it does not.
bool isJsonPayload(const QJsonValue &value)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // The loop below would accept an empty array, having found no element against it.
        if (array.isEmpty())
            return false;
        for (const QJsonValue &element : array) {
            if (!isJsonPayload(element))
                return false;
        }
        return true;
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    int analysisKeys = 0;
    bool toolMatch = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key().toLower();
        if (analysisPayloadKeys().contains(key))
            ++analysisKeys;
        if ((key == QLatin1String("tool") || key == QLatin1String("tool_name") || key == QLatin1String("name"))
            && it.value().isString() && isAnalysisToolName(it.value().toString()))
            toolMatch = true;
    }
    if (toolMatch || analysisKeys >= 2)
        return true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isJsonPayload(it.value()))
            return true;
    }
    return false;
}

// Inside a fenced block any mention of an analysis tool marks a payload; for
// the remaining text only one that starts like JSON does, so prose that names
// a tool is kept.
bool looksLikeAnalysisPayload(const QString &text, bool insideFence)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const bool startsLikeJson = trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['));
    if ((insideFence || startsLikeJson) && mentionsAnalysisTool(trimmed))
        return true;
    if (!startsLikeJson)
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    // Text that does not parse is not treated as a payload; this includes JSON cut off mid-stream,
    // unless a tool name already decided the matter above.
    if (error.error != QJsonParseError::NoError)
        return false;
    return isJsonPayload(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
}

// Drops the first and last lines if they carry the fences, so the payload test sees the body alone
// and can recognise a leading brace or bracket. Anything else comes back unchanged. Line breaks in
// the body become \n.
QString unwrapFence(const QString &block)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = block.trimmed().split(lineBreak);
    if (lines.size() <= 1)
        return block;
    static const QRegularExpression leading(QStringLiteral("^\\s+"));
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    const QString first = QString(lines.front()).remove(leading);
    const QString last = QString(lines.back()).remove(trailing);
    if (!first.startsWith(QLatin1String("```")) || !last.endsWith(QLatin1String("```")))
        return block;
    return lines.mid(1, lines.size() - 2).join(QLatin1Char('\n'));
}

// Copies the stretches between removed blocks, with copiedUpTo marking the end of the last one
// removed. Fences that hold no payload are skipped by the loop and so copied along with the text
// around them.
QString stripAnalysisBlocks(const QString &text)
{
    if (!text.contains(QLatin1String("```")))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copiedUpTo = 0;
    auto it = patterns().fencedCode.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (!looksLikeAnalysisPayload(unwrapFence(match.captured()), true))
            continue;
        result.append(QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo));
        copiedUpTo = match.capturedEnd();
    }
    // A match cannot end at 0, so 0 means that no block was removed.
    if (copiedUpTo == 0)
        return text;
    result.append(QStringView(text).mid(copiedUpTo));
    return result;
}

const QString &dsmlOpener()
{
    static const QString opener = QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>");
    return opener;
}

QString removeToolCalls(QString text)
{
    // Openers and closers of both forms end in this text, so one plain search spares ordinary
    // answers two expression runs.
    if (text.contains(QLatin1String("tool_calls>"))) {
        text.remove(patterns().dsmlToolCalls);
        text.remove(patterns().xmlToolCalls);
    }
    return text;
}

// What a text that ends at a line end gives as a settled prefix: its stripped
// form, or none when a tool-call block or a code fence is still open in it
// (later text could then change how it is cut).
std::optional<QString> settledStrip(const QString &prefix)
{
    QString text = prefix;
    if (text.contains(QLatin1String("tool_calls>"))) {
        text.remove(patterns().dsmlToolCalls);
        // Closed blocks are gone by now, so an opener left over is still waiting for its closer.
        if (text.contains(dsmlOpener()))
            return std::nullopt;
        text.remove(patterns().xmlToolCalls);
        if (text.contains(QLatin1String("<tool_calls>")))
            return std::nullopt;
    }
    qsizetype lastEnd = 0;
    if (text.contains(QLatin1String("```"))) {
        auto it = patterns().fencedCode.globalMatch(text);
        while (it.hasNext())
            lastEnd = it.next().capturedEnd();
        // Backticks after the last complete fence count as an open one; if no fence is complete,
        // the search starts at 0.
        if (text.indexOf(QLatin1String("```"), lastEnd) >= 0)
            return std::nullopt;
    }
    return stripAnalysisBlocks(text);
}

QStringView leftTrimmed(QStringView s)
{
    qsizetype start = 0;
    while (start < s.size() && s.at(start).isSpace())
        ++start;
    return s.mid(start);
}

qsizetype rightTrimmedLength(QStringView s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return end;
}

} // namespace

// Removal comes before the whole-text test, so a payload that stood beside a tool-call block is
// still recognised. If nothing but a payload or white space remains, the result is empty.
QString MessageSanitizer::visibleContent(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString rest = text;
    if (rest.contains(QLatin1String("tool_calls>"))) {
        rest.remove(patterns().dsmlToolCalls);
        rest.remove(patterns().xmlToolCalls);
    }
    rest = stripAnalysisBlocks(rest);
    const QString trimmed = rest.trimmed();
    if (trimmed.isEmpty() || looksLikeAnalysisPayload(trimmed, false))
        return {};
    return trimmed;
}

// m_settledRaw counts raw characters and m_settledLength visible ones, so both must return to 0
// together with the strings they belong to.
void GrowingVisibleContent::reset()
{
    m_open = false;
    m_restHasCloser = false;
    m_openText = 0;
    m_openRest.clear();
    m_settledRaw = 0;
    m_work.clear();
    m_settledLength = 0;
    m_pendingSpace.clear();
}

// Trailing space is held back so that the visible text stays trimmed: settling "a\n\n" leaves "a",
// and "b\n" next gives "a\n\nb" with one newline pending.
void GrowingVisibleContent::settle(const QString &stripped)
{
    QStringView chunk(stripped);
    // Leading space is dropped until there is visible text, which also keeps m_pendingSpace empty
    // until then.
    if (m_settledLength == 0)
        chunk = leftTrimmed(chunk);
    if (chunk.isEmpty())
        return;
    const qsizetype core = rightTrimmedLength(chunk);
    if (core == 0) {
        m_pendingSpace.append(chunk);
        return;
    }
    // Anything beyond the settled length is the open rest of the last update, which is worked out
    // anew after this piece.
    m_work.truncate(m_settledLength);
    m_work.append(m_pendingSpace);
    m_work.append(chunk.first(core));
    m_settledLength = m_work.size();
    m_pendingSpace = chunk.mid(core).toString();
}

bool GrowingVisibleContent::stillOpen(const QString &text) const
{
    if (!m_open || text.size() < m_openText)
        return false;
    const QStringView added = QStringView(text).mid(m_openText);
    // Removing a complete tool-call block joins the text around it, so a
    // closer could form across it: then only text without any closer's last
    // character is safe.
    if (m_restHasCloser)
        return !added.contains(QLatin1Char('`')) && !added.contains(QLatin1Char('>'));
    // This closer is the longest at 21 characters, so looking back 20 catches any closer that ends
    // in the added part. The look-back may also meet an earlier fence opener, which merely costs a
    // full pass.
    static const QString dsmlCloser = QStringLiteral("</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>");
    // A closer may start in the text before the added part.
    const QStringView window = QStringView(text).mid(std::max(m_settledRaw, m_openText - (dsmlCloser.size() - 1)));
    return !window.contains(QLatin1String("```")) && !window.contains(QLatin1String("</tool_calls>"))
           && !window.contains(dsmlCloser);
}

QString GrowingVisibleContent::update(const QString &text)
{
    // Only a text shorter than the settled part is noticed as a new one; before any other change
    // of text the caller must call reset().
    if (text.size() < m_settledRaw)
        reset();
    QStringView rest = QStringView(text).mid(m_settledRaw);
    if (stillOpen(text)) {
        // Nothing closed: the block stays open, and removing complete blocks
        // and analysis fences leaves the added text as it is.
        m_openRest.append(QStringView(text).mid(m_openText));
    } else {
        m_open = false;
        // Only whole lines can settle. Without a line end the cut is 0, and the rest is worked out
        // again on the next update.
        const qsizetype cut = rest.lastIndexOf(QLatin1Char('\n')) + 1;
        if (cut > 0) {
            if (const std::optional<QString> stripped = settledStrip(rest.first(cut).toString())) {
                settle(*stripped);
                m_settledRaw += cut;
                rest = rest.mid(cut);
            } else {
                // m_settledRaw stays where it is, so the open block remains part of the rest and
                // the next update can try the cheap path.
                m_open = true;
            }
        }
        // An opener matches here too, so an open tool-call block also takes the single-character
        // test in stillOpen.
        m_restHasCloser = rest.contains(QLatin1String("tool_calls>"));
        m_openRest = stripAnalysisBlocks(removeToolCalls(rest.toString()));
    }
    // Set on both paths, since the next update takes what was added from this offset.
    m_openText = text.size();
    const QString &restStripped = m_openRest;
    QStringView chunk(restStripped);
    if (m_settledLength == 0)
        chunk = leftTrimmed(chunk);
    chunk = chunk.first(rightTrimmedLength(chunk));
    // Drops the previous rest but keeps the settled part, which is then extended.
    m_work.truncate(m_settledLength);
    if (!chunk.isEmpty()) {
        // The pending space is copied, not consumed, because this rest is provisional and the next
        // update or settle needs the space again.
        if (m_settledLength > 0)
            m_work.append(m_pendingSpace);
        m_work.append(chunk);
    }
    if (m_work.isEmpty())
        return {};
    // A rest that starts like JSON gets the whole-text payload test.
    if (m_work.front() == QLatin1Char('{') || m_work.front() == QLatin1Char('['))
        return MessageSanitizer::visibleContent(text);
    return m_work;
}
