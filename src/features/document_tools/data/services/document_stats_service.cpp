#include "features/document_tools/data/services/document_stats_service.h"

#include "features/document_tools/data/services/text_rules.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <functional>

using TextRules::isAsciiDigit;
using TextRules::isAsciiLetter;
using TextRules::isWhitespace;

namespace {

bool isCountedPunctuation(char32_t codePoint)
{
    static constexpr char32_t marks[] = {
        U',', U'.', U';', U':', U'!', U'?', U'，', U'。', U'；', U'：', U'！', U'？', U'、',
        U'"', U'\'', U'「', U'」', U'【', U'】', U'《', U'》', U'（', U'）', U'-', U'—', U'…',
    };
    return std::find(std::begin(marks), std::end(marks), codePoint) != std::end(marks);
}

bool isSentenceEnd(char16_t unit)
{
    return unit == u'.' || unit == u'。' || unit == u'!' || unit == u'！' || unit == u'?' || unit == u'？';
}

// English words: a run of ASCII letters, optionally an apostrophe and a further run.
void forEachEnglishWord(const QString &text, const std::function<void(QStringView)> &visit)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (!isAsciiLetter(text.at(i).unicode())) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < size && isAsciiLetter(text.at(i).unicode()))
            ++i;
        if (i + 1 < size && text.at(i) == u'\'' && isAsciiLetter(text.at(i + 1).unicode())) {
            i += 1;
            while (i < size && isAsciiLetter(text.at(i).unicode()))
                ++i;
        }
        visit(QStringView(text).mid(start, i - start));
    }
}

// Parts of the text between matches of "\n\s*\n".
int countParagraphs(const QString &text)
{
    int count = 0;
    qsizetype partStart = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    auto finishPart = [&](qsizetype end) {
        if (!TextRules::isBlank(text.mid(partStart, end - partStart)))
            ++count;
    };
    while (i < size) {
        if (text.at(i) != u'\n') {
            ++i;
            continue;
        }
        qsizetype lastBreak = -1;
        for (qsizetype j = i + 1; j < size && isWhitespace(text.at(j).unicode()); ++j) {
            if (text.at(j) == u'\n')
                lastBreak = j;
        }
        if (lastBreak < 0) {
            ++i;
            continue;
        }
        finishPart(i);
        partStart = lastBreak + 1;
        i = lastBreak + 1;
    }
    finishPart(size);
    return count;
}

} // namespace

const DocumentStatsService &DocumentStatsService::instance()
{
    static const DocumentStatsService service;
    return service;
}

DocumentStats DocumentStatsService::analyzeText(const QString &text) const
{
    DocumentStats stats;
    if (text.isEmpty())
        return stats;

    stats.charCount = int(text.size());
    for (const QChar c : text) {
        if (!isWhitespace(c.unicode()))
            ++stats.charCountNoSpaces;
    }

    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (codePoint >= 0x4E00 && codePoint <= 0x9FFF)
            ++stats.chineseChars;
        else if (codePoint < 0x80 && isAsciiLetter(char16_t(codePoint)))
            ++stats.englishChars;
        else if (codePoint < 0x80 && isAsciiDigit(char16_t(codePoint)))
            ++stats.digitChars;
        else if (isCountedPunctuation(codePoint))
            ++stats.punctuationChars;
    }

    int englishWords = 0;
    forEachEnglishWord(text, [&](QStringView) { ++englishWords; });
    stats.wordCount = englishWords + stats.chineseChars;

    const QStringList lines = text.split(QLatin1Char('\n'));
    stats.lineCount = int(lines.size());
    qint64 totalLength = 0;
    for (const QString &line : lines) {
        stats.longestLine = std::max(stats.longestLine, int(line.size()));
        totalLength += line.size();
    }
    stats.averageLineLength = double(totalLength) / double(stats.lineCount);

    stats.paragraphCount = countParagraphs(text);

    int sentenceEnds = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSentenceEnd(text.at(i).unicode()) && (i == 0 || !isSentenceEnd(text.at(i - 1).unicode())))
            ++sentenceEnds;
    }
    stats.sentenceCount = std::max(sentenceEnds, 1);

    stats.readingTimeMinutes = stats.chineseChars / 400.0 + englishWords / 200.0;
    return stats;
}

QList<WordFrequency> DocumentStatsService::getWordFrequency(const QString &text) const
{
    QHash<QString, int> counts;
    QStringList order; // first appearance, for a stable order among equal counts
    auto add = [&](const QString &word) {
        auto it = counts.find(word);
        if (it == counts.end()) {
            counts.insert(word, 1);
            order.append(word);
        } else {
            ++it.value();
        }
    };

    forEachEnglishWord(text, [&](QStringView word) {
        if (word.size() >= 2)
            add(word.toString().toLower());
    });

    QString chinese;
    for (const QChar c : text) {
        if (TextRules::isCjkBasic(c.unicode()))
            chinese.append(c);
    }
    for (qsizetype length = 2; length <= 4; ++length) {
        for (qsizetype start = 0; start + length <= chinese.size(); ++start)
            add(chinese.mid(start, length));
    }

    QList<WordFrequency> entries;
    qint64 total = 0;
    for (const QString &word : std::as_const(order)) {
        const int count = counts.value(word);
        if (count >= 2) {
            entries.append({word, count, 0.0});
            total += count;
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const WordFrequency &a, const WordFrequency &b) { return a.count > b.count; });
    if (entries.size() > 15)
        entries.resize(15);
    for (WordFrequency &entry : entries)
        entry.percentage = total > 0 ? double(entry.count) / double(total) * 100.0 : 0.0;
    return entries;
}
