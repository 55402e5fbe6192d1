/*
 * Turns import files into stop words or synonym groups, and hands large files out in blocks. Small
 * text targets pass through readImportText, which returns the whole decoded file, and then through
 * parsePlainWords, which copies its words, or parseSynonymLines, which returns views into the text
 * it was given. A file that is to be streamed is checked block by block by checkImportFileUtf8 and
 * then read a second time by ImportChunkReader, which delivers raw bytes and decodes nothing.
 * Failures leave as exceptions, while an empty path counts as empty input.
 */
#include "features/plugin_manager/presentation/analysis/dictionary_import_formats.h"

#include "base/errors.h"
#include "core/file/file_read_budget.h"

#include <QtCore/QStringDecoder>

#include <limits>

namespace {

// Unicode whitespace as "\\s" reads it, plus the byte-order mark.
inline bool isImportBlank(QChar c)
{
    const char16_t u = c.unicode();
    // The ASCII range 0x09 to 0x0D includes the carriage return, so CRLF files need no extra step.
    // It also includes the line feed, so a caller that cares about line ends must test for it
    // before asking here.
    if (u < 0x80)
        return u == ' ' || (u >= '\t' && u <= '\r');
    // The White_Space characters above ASCII, tested without a table lookup.
    if (u >= 0x2000)
        return u <= 0x200A || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
    return u == 0x85 || u == 0xA0 || u == 0x1680;
}

QStringView trimmedView(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isImportBlank(line[begin]))
        ++begin;
    while (end > begin && isImportBlank(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

// Calls fn(line) for every line of text, without the line feed.
template <typename Fn>
void forEachLine(const QString &text, Fn fn)
{
    const QStringView all(text);
    qsizetype from = 0;
    // With <= the piece after a final line feed is visited too: "a\n" gives "a" and then "", and
    // an empty text gives one empty line. Callers have to drop empty lines themselves.
    while (from <= all.size()) {
        qsizetype to = all.indexOf(u'\n', from);
        if (to < 0)
            to = all.size();
        fn(all.sliced(from, to - from));
        from = to + 1;
    }
}

} // namespace

QString trimImportLine(const QString &line)
{
    return trimmedView(line).toString();
}

QStringList parsePlainWords(const QString &text)
{
    QStringList words;
    forEachLine(text, [&words](QStringView raw) {
        // Trimming comes before the "#" test, so an indented "  # note" is dropped as well.
        const QStringView line = trimmedView(raw);
        if (!line.isEmpty() && !line.startsWith(u'#'))
            words.append(line.toString());
    });
    return words;
}

QList<ParsedSynonymGroup> ParsedSynonyms::groups() const
{
    QList<ParsedSynonymGroup> all;
    all.reserve(size());
    for (qsizetype g = 0; g < size(); ++g)
        all.append({mainWord(g), QList<QStringView>(words.begin() + synonymsBegin(g), words.begin() + synonymsEnd(g))});
    return all;
}

ParsedSynonyms parseSynonymLines(const QString &text)
{
    ParsedSynonyms parsed;
    // A guess of about one word in twelve characters spares most regrowth.
    parsed.words.reserve(text.size() / 12);
    parsed.groupStarts.reserve(text.size() / 64);
    // One pass over the text: words end at blanks, groups at line feeds.
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    while (true) {
        // Where this line's words begin, and the size to fall back to if the line is skipped. For
        // "a b\n#x y\nc\nd e f" the second and third lines are cut off again at 2, which leaves
        // words a b d e f and groupStarts 0 and 2.
        const qsizetype start = parsed.words.size();
        while (p < end && *p != u'\n') {
            if (isImportBlank(*p)) {
                ++p;
                continue;
            }
            const QChar *word = p;
            while (p < end && *p != u'\n' && !isImportBlank(*p))
                ++p;
            parsed.words.append(QStringView(word, p));
        }
        if (parsed.words.size() - start < 2 || parsed.words[start].startsWith(u'#'))
            parsed.words.resize(start);
        else
            parsed.groupStarts.append(start);
        if (p == end)
            break;
        ++p; // the line feed
    }
    return parsed;
}

QString readImportText(const QString &path)
{
    if (path.isEmpty())
        return {};
    QByteArray bytes = FileReadBudget::readWhole(path, FileReadBudget::textBytes);
    // Stateless makes a sequence cut off at the end of the data an error, which is right here
    // because the whole file is decoded in one call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    bytes = QByteArray();
    if (decoder.hasError())
        throw FormatError(QStringLiteral("%1 is not valid UTF-8").arg(path));
    return text;
}

void checkImportFileUtf8(const QString &path)
{
    if (path.isEmpty())
        return;
    // Read in blocks, so only a folder or an undecodable name is refused.
    FileReadBudget::check(path, std::numeric_limits<qint64>::max());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the import file"), path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray block;
    while (!(block = file.read(kImportChunkSize)).isEmpty()) {
        // The stateful decoder carries a sequence split between blocks over.
        const QString ignored = decoder.decode(block);
        // decode() returns a lazy result; only its conversion to a QString runs the decoder and
        // sets hasError().
        Q_UNUSED(ignored)
        if (decoder.hasError())
            throw FormatError(QStringLiteral("%1 is not valid UTF-8").arg(path));
    }
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Cannot read the import file"), path);
    // A sequence cut off at the end makes the closing line feed invalid.
    const QString rest = decoder.decode(QByteArray("\n"));
    Q_UNUSED(rest)
    if (decoder.hasError())
        throw FormatError(QStringLiteral("%1 is not valid UTF-8").arg(path));
}

ImportChunkReader::ImportChunkReader(const QString &path)
    : m_file(path)
{
    if (path.isEmpty())
        return;
    if (!m_file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the import file"), path);
    m_open = true;
}

std::optional<QByteArray> ImportChunkReader::next()
{
    if (!m_open) {
        if (m_emptyPathDone)
            return std::nullopt;
        m_emptyPathDone = true;
        return QByteArray();
    }
    QByteArray block = m_file.read(kImportChunkSize);
    // A failed read also returns an empty block, so the error is tested before emptiness is taken
    // as the end of the file.
    if (m_file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Cannot read the import file"), m_file.fileName());
    if (block.isEmpty())
        return std::nullopt;
    return block;
}
