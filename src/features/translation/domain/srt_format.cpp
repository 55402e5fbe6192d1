#include "features/translation/domain/srt_format.h"

#include <optional>

namespace Srt {

namespace {

// A byte-order mark counts as white space, so a file starting with one parses.
bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

bool isAllBlank(QStringView line)
{
    return trimmed(line).isEmpty();
}

// A line of nothing but spaces and tabs separates two cues.
bool isSeparator(QStringView line)
{
    for (const QChar c : line) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits.
std::optional<qint64> parseIndex(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.sliced(1);
    }
    int base = 10;
    if (text.size() > 2 && text.at(0) == QLatin1Char('0')
        && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'))) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // ASCII only: the <cctype> tests are undefined for values above a byte.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool decimal = u >= u'0' && u <= u'9';
        const bool hex = decimal || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!(base == 10 ? decimal : hex))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

void addCue(const QList<QStringView> &block, QList<SubtitleEntry> &entries)
{
    // Blank lines at either end of a block are not part of it.
    qsizetype first = 0;
    qsizetype last = block.size();
    while (first < last && isAllBlank(block.at(first)))
        ++first;
    while (last > first && isAllBlank(block.at(last - 1)))
        --last;
    if (last - first < 3)
        return;
    const std::optional<qint64> index = parseIndex(trimmed(block.at(first)));
    if (!index)
        return;
    const QStringView timing = trimmed(block.at(first + 1));
    if (!timing.contains(QLatin1String("-->")))
        return;
    QString text;
    for (qsizetype i = first + 2; i < last; ++i) {
        if (i > first + 2)
            text += QLatin1Char('\n');
        text += block.at(i);
    }
    const QString original = trimmed(text).toString();
    if (original.isEmpty())
        return;
    entries.append(SubtitleEntry{*index, timing.toString(), original, QString(), false});
}

} // namespace

QList<SubtitleEntry> parse(QStringView content)
{
    QList<SubtitleEntry> entries;
    const QStringView text = trimmed(content);
    QList<QStringView> block;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool lastLine = end < 0;
        if (lastLine)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        // Every carriage return before the line feed: a line ending in two
        // would otherwise keep one, and read back differently once written.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (isSeparator(line)) {
            addCue(block, entries);
            block.clear();
        } else {
            block.append(line);
        }
        if (lastLine)
            break;
        start = end + 1;
    }
    addCue(block, entries);
    return entries;
}

QString cueText(const SubtitleEntry &entry)
{
    return QString::number(entry.index) + QLatin1Char('\n') + entry.timeCode + QLatin1Char('\n') + entry.translatedText
           + QLatin1Char('\n');
}

QString write(const QList<SubtitleEntry> &entries)
{
    qsizetype size = 0;
    for (const SubtitleEntry &entry : entries)
        size += 24 + entry.timeCode.size() + entry.translatedText.size();
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const SubtitleEntry &entry = entries.at(i);
        if (i > 0)
            out += QLatin1Char('\n');
        out += QString::number(entry.index);
        out += QLatin1Char('\n');
        out += entry.timeCode;
        out += QLatin1Char('\n');
        out += entry.translatedText;
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace Srt
