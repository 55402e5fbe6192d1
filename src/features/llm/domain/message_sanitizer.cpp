#include "features/llm/domain/message_sanitizer.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace {

struct Patterns
{
    // Multi-line, case-sensitive, no dot-all; [\s\S]*? crosses lines lazily.
    QRegularExpression fencedCode{QStringLiteral("```[^\\n]*\\n[\\s\\S]*?```"),
                                  QRegularExpression::MultilineOption};
    QRegularExpression xmlToolCalls{QStringLiteral("<tool_calls>[\\s\\S]*?</tool_calls>"),
                                    QRegularExpression::MultilineOption};
    QRegularExpression dsmlToolCalls{
        QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>[\\s\\S]*?</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>"),
        QRegularExpression::MultilineOption};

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

const QSet<QString> &analysisPayloadKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("analysis_asset_fingerprint"), QStringLiteral("dependencies"), QStringLiteral("dependency"),
        QStringLiteral("entities"), QStringLiteral("entity_aliases"), QStringLiteral("keywords"),
        QStringLiteral("language"), QStringLiteral("noun_phrases"), QStringLiteral("pos_tag"),
        QStringLiteral("relations"), QStringLiteral("sentences"), QStringLiteral("terms"),
        QStringLiteral("token_type"), QStringLiteral("tokens"), QStringLiteral("triples")};
    return keys;
}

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

bool isJsonPayload(const QJsonValue &value)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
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
    if (error.error != QJsonParseError::NoError)
        return false;
    return isJsonPayload(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
}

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
    if (copiedUpTo == 0)
        return text;
    result.append(QStringView(text).mid(copiedUpTo));
    return result;
}

} // namespace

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
