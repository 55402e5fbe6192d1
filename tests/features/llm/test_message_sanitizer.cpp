/*
 * Checks which parts of an answer remain visible after analysis payloads and tool calls are taken
 * out. The first table pairs fixed inputs with their expected text. The second feeds ever longer
 * prefixes to GrowingVisibleContent and uses MessageSanitizer::visibleContent on the same prefix
 * as the reference, so a change in the rules has to reach both forms. Qt Test joins each _data
 * slot to the test of the same name, and the column names must match those in QFETCH.
 */
#include "features/llm/domain/message_sanitizer.h"
#include "support/app_test.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

namespace {

// Indented output ends with a newline of its own, so a fenced object has an empty line before its
// closing fence.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString json(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The closing fence gets a line to itself, which matters because a fence at the end of a content
// line does not close the block.
QString fenced(const QString &inside, const QString &language = QStringLiteral("json"))
{
    return QStringLiteral("```") + language + QLatin1Char('\n') + inside + QStringLiteral("\n```");
}

// Holds two analysis keys, which is enough to be removed; the one-key block below stays. That
// "relations" is empty makes no difference.
QJsonObject analysisMap()
{
    return {{QStringLiteral("entities"), QJsonArray{QStringLiteral("A")}}, {QStringLiteral("relations"), QJsonArray{}}};
}

} // namespace

class TestMessageSanitizer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In rows whose name ends in "stays", the expected text equals the input.
    void visibleContent_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        const QString payloadBlock = fenced(json(analysisMap()));
        const QString oneKeyBlock = fenced(json(QJsonObject{{QStringLiteral("entities"), QJsonArray{}}}));

        // clang-format off
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain prose is trimmed") << "  Hello world \n" << "Hello world";
        QTest::newRow("only an analysis block") << payloadBlock << "";
        QTest::newRow("one analysis key stays") << oneKeyBlock << oneKeyBlock;
        // The spaces and line breaks left around the removed block are trimmed as well, so only
        // the sentence remains.
        QTest::newRow("prose then removed block")
            << QStringLiteral("  The answer is 42.\n\n") + payloadBlock + QStringLiteral("\n  ")
            << "The answer is 42.";
        // The tool name is matched without regard to case: "Extract_Relations" still removes the
        // block.
        QTest::newRow("tool key, capitalised name")
            << QStringLiteral("Intro\n")
                   + fenced(json(QJsonObject{{QStringLiteral("tool"), QStringLiteral("Extract_Relations")}}))
            << "Intro";
        // The fenced text is not JSON and its language is "text", yet naming the tool is enough.
        // The line breaks on both sides of the block survive, which gives the empty line in the
        // result.
        QTest::newRow("fenced text naming a tool")
            << QStringLiteral("Before\n") + fenced(QStringLiteral("call graph_neighbors now"), QStringLiteral("text"))
                   + QStringLiteral("\nAfter")
            << "Before\n\nAfter";
        // The outer map holds no analysis pair itself; the payload is found one level down, under
        // "data", and there is no fence around it.
        QTest::newRow("nested payload in a one-key map")
            << json(QJsonObject{{QStringLiteral("language"), QStringLiteral("en")},
                                {QStringLiteral("data"), QJsonObject{analysisMap()}}})
            << "";
        QTest::newRow("bare list of analysis maps") << json(QJsonArray{analysisMap(), analysisMap()}) << "";
        QTest::newRow("empty list stays") << "[]" << "[]";
        // One map that is not a payload keeps the whole list, including the analysis map next to
        // it.
        QTest::newRow("list with one plain map stays")
            << json(QJsonArray{analysisMap(), QJsonObject{{QStringLiteral("a"), 1}}})
            << json(QJsonArray{analysisMap(), QJsonObject{{QStringLiteral("a"), 1}}});
        QTest::newRow("ordinary JSON stays") << "{\"name\": \"x\", \"value\": 1}" << "{\"name\": \"x\", \"value\": 1}";
        QTest::newRow("invalid JSON stays") << "{entities relations" << "{entities relations";
        QTest::newRow("prose naming a tool stays") << "Use extract_relations next time."
                                                   << "Use extract_relations next time.";
        // This does not parse as JSON either, but it opens with a bracket and names a tool, so it
        // goes. The prose row above names a tool without a bracket and stays.
        QTest::newRow("JSON-like rest naming a tool") << "[call graph_neighbors" << "";
        QTest::newRow("code block stays")
            << QStringLiteral("Code:\n") + fenced(QStringLiteral("int main() {}"), QStringLiteral("cpp"))
            << QStringLiteral("Code:\n") + fenced(QStringLiteral("int main() {}"), QStringLiteral("cpp"));
        // The block is removed across a line break, and the spaces on either side both remain,
        // hence two in the result.
        QTest::newRow("xml tool calls in prose") << "Start <tool_calls>{\"a\":1}\nmore</tool_calls> end"
                                                 << "Start  end";
        QTest::newRow("dsml tool calls")
            << QStringLiteral("A<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>x\ny</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>B")
            << "AB";
        // clang-format on
        const QString sameLineClose =
            QStringLiteral("```json\n") + json(analysisMap()).trimmed() + QStringLiteral("```");
        // trimmed() drops the final newline of the JSON, so the fence follows the closing brace
        // directly and is not taken as the end of the block.
        QTest::newRow("closing fence on the content line stays") << sameLineClose << sameLineClose;
        QTest::newRow("tool name in a fenced list")
            << fenced(json(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("parse_dependencies")}}}))
            << "";
    }

    void visibleContent()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(MessageSanitizer::visibleContent(input), expected);
    }

    // The streaming form gives exactly what the whole-text form gives, after
    // every chunk, however the text is cut.
    void growingMatchesWholeText_data()
    {
        QTest::addColumn<QString>("text");
        const QString payload = fenced(json(analysisMap()));
        // clang-format off
        QTest::newRow("prose, code, payload")
            << QStringLiteral("  Intro line\n\nSome code:\n") + fenced(QStringLiteral("int x = 1;\nint y;"), "cpp")
                   + QStringLiteral("\nThen data:\n") + payload + QStringLiteral("\nClosing words.  \n\n");
        QTest::newRow("tool calls across lines")
            << QStringLiteral("Start\n<tool_calls>\n{\"a\": 1}\n</tool_calls>\nmiddle\n<\uFF5C\uFF5CDSML\uFF5C\uFF5C"
                              "tool_calls>\nx\n</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>\nend\n");
        // The fence never closes, so the payload stays an open block through every prefix up to
        // the end.
        QTest::newRow("unclosed fence") << QStringLiteral("Text\n```json\n{\"entities\": [], \"terms\": []}\nmore\n");
        // The first backticks stand in the middle of a sentence, and a growing parser must not
        // take them for the start of the block that follows.
        QTest::newRow("stray fence then block")
            << QStringLiteral("Use ``` for code.\nline\n") + payload + QStringLiteral("\nafter\n```\n");
        QTest::newRow("json answer") << json(QJsonArray{analysisMap(), analysisMap()});
        QTest::newRow("json answer that is not a payload") << QStringLiteral("{\n \"a\": 1,\n \"b\": [2]\n}\n");
        QTest::newRow("only white space") << QStringLiteral(" \n \n\t\n");
        QTest::newRow("blank lines between") << QStringLiteral("a\n\n\n") + payload + QStringLiteral("\n\n  \nb");
        QTest::newRow("prose naming a tool") << QStringLiteral("Use extract_relations next time.\nOk\n");
        // Forty lines of 21 characters make 840 inside one open fence, so even steps of 64 need
        // many updates before the closer. The ">" signs must not be read as the end of a tag.
        QTest::newRow("long open fence with arrows")
            << QStringLiteral("Code:\n```cpp\n") + QStringLiteral("if (a->b > c) x = y;\n").repeated(40)
                   + QStringLiteral("```\nDone.\n");
        // clang-format on
        // Removing the DSML block joins "</tool_" and "calls>" into a closer.
        // clang-format off
        QTest::newRow("closer formed across a removed block")
            << QStringLiteral("x\n<tool_calls>```\n</tool_<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>y\n"
                              "</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>calls> after\n");
        // clang-format on
    }

    void growingMatchesWholeText()
    {
        QFETCH(QString, text);
        // Small steps cut inside fences and tags, while large ones bring several lines at once.
        for (int step : {1, 2, 5, 13, 64}) {
            GrowingVisibleContent growing;
            QString shown;
            // The bound goes one step past the size so that the last prefix is always the whole
            // text. With 10 characters and a step of 4, end runs 4, 8, 12, and 12 is cut back to
            // 10.
            for (qsizetype end = step; end < text.size() + step; end += step) {
                const QString prefix = text.left(std::min(end, text.size()));
                shown = growing.update(prefix);
                QCOMPARE(shown, MessageSanitizer::visibleContent(prefix));
            }
            // After the full text, a prefix of three characters would show any state that reset()
            // had left behind.
            growing.reset();
            QCOMPARE(growing.update(text.left(3)), MessageSanitizer::visibleContent(text.left(3)));
        }
    }
};

APP_TEST(TestMessageSanitizer)
#include "test_message_sanitizer.moc"
