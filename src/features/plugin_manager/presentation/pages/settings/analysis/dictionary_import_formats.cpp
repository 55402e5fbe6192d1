/*
 * Reads dictionary import files and turns their text into word lists or synonym groups.
 * readImportText loads a whole file as text, checkImportFileUtf8 tests the encoding block by block
 * without keeping the content, and ImportChunkReader hands out raw bytes without looking at their
 * encoding. An empty path counts as an empty import in all three, while a file that cannot be read
 * raises FileSystemError.
 */
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_import_formats.h"

#include "core/utils/errors.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace {

bool isImportBlank(QChar c)
{
    // isSpace is false for U+FEFF, so it needs its own test; left in place, the mark would become
    // part of a word.
    return c.isSpace() || c == QChar(0xFEFF) || c == QChar(0x3000);
}

} // namespace

QString trimImportLine(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isImportBlank(line.at(begin)))
        ++begin;
    while (end > begin && isImportBlank(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

QStringList parsePlainWords(const QString &text)
{
    QStringList words;
    // Splitting on the line feed alone also handles CRLF, because trimming removes the carriage
    // return: "foo\r\n#bar\r\n" gives just "foo". Spaces inside a line stay, and duplicates are
    // kept.
    for (const QString &raw : text.split(u'\n')) {
        const QString line = trimImportLine(raw);
        if (!line.isEmpty() && !line.startsWith(u'#'))
            words.append(line);
    }
    return words;
}

QList<ParsedSynonymGroup> parseSynonymLines(const QString &text)
{
    // The Unicode option lets \s match wide spaces such as U+3000; U+FEFF is still not among them
    // and is listed separately.
    static const QRegularExpression whitespace(QStringLiteral("[\\s\\x{FEFF}]+"),
        QRegularExpression::UseUnicodePropertiesOption);
    QList<ParsedSynonymGroup> groups;
    for (const QString &raw : text.split(u'\n')) {
        const QStringList tokens = trimImportLine(raw).split(whitespace, Qt::SkipEmptyParts);
        // A group needs a head and at least one synonym: "car auto vehicle" gives car with [auto,
        // vehicle], while "car" alone is dropped silently.
        if (tokens.size() < 2 || tokens.first().startsWith(u'#'))
            continue;
        groups.append(ParsedSynonymGroup{tokens.first(), tokens.mid(1)});
    }
    return groups;
}

QString readImportText(const QString &path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the import file"), path);
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so only error() tells a broken read from a short
    // file.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Cannot read the import file"), path);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs when the result becomes a QString, so hasError is meaningful only after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("%1 is not valid UTF-8").arg(path));
    return text;
}

void checkImportFileUtf8(const QString &path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the import file"), path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray block;
    while (!(block = file.read(kImportChunkSize)).isEmpty()) {
        // The stateful decoder carries a sequence split between blocks over.
        const QString ignored = decoder.decode(block);
        Q_UNUSED(ignored)
        if (decoder.hasError())
            throw FormatError(QStringLiteral("%1 is not valid UTF-8").arg(path));
    }
    // read gives an empty block both at the end and on failure. Testing this before the closing
    // line feed keeps a read error from being reported as bad UTF-8.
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

// An empty path yields one empty block and then nullopt, whereas an existing file of zero bytes
// yields nullopt at once. A block may end inside a UTF-8 sequence, so the consumer must join
// blocks or decode them with state.
std::optional<QByteArray> ImportChunkReader::next()
{
    if (!m_open) {
        if (m_emptyPathDone)
            return std::nullopt;
        m_emptyPathDone = true;
        return QByteArray();
    }
    QByteArray block = m_file.read(kImportChunkSize);
    if (m_file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Cannot read the import file"), m_file.fileName());
    if (block.isEmpty())
        return std::nullopt;
    return block;
}
