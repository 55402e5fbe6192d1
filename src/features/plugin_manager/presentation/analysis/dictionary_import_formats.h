#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// One synonym group: views into the parsed text, valid while it lives.
struct ParsedSynonymGroup
{
    QStringView mainWord;
    QList<QStringView> synonyms;

    bool operator==(const ParsedSynonymGroup &other) const
    {
        return mainWord == other.mainWord && synonyms == other.synonyms;
    }
};

// Every group of a synonym file, flat: the words of all groups in order (each
// group's main word first) and where each group starts, so a large file
// parses without an allocation per word or per group. Views into the parsed
// text: keep it alive while they are used.
struct ParsedSynonyms
{
    QList<QStringView> words;
    QList<qsizetype> groupStarts;

    qsizetype size() const { return groupStarts.size(); }
    QStringView mainWord(qsizetype group) const { return words[groupStarts[group]]; }
    // The group's synonyms are words[first, end).
    qsizetype synonymsBegin(qsizetype group) const { return groupStarts[group] + 1; }
    qsizetype synonymsEnd(qsizetype group) const
    {
        return group + 1 < groupStarts.size() ? groupStarts[group + 1] : words.size();
    }
    QList<ParsedSynonymGroup> groups() const;
};

inline constexpr qint64 kImportChunkSize = 262144;

// Trims Unicode blanks, also U+FEFF and U+3000, which QString::trimmed keeps.
QString trimImportLine(const QString &line);

// One stop word per kept line; empty lines and lines starting with "#" are dropped.
QStringList parsePlainWords(const QString &text);
// Tokens split at runs of whitespace; the first is the main word. Lines of
// fewer than two tokens and lines whose first token starts with "#" are
// skipped. The groups view `text`: keep it alive while they are used.
ParsedSynonyms parseSynonymLines(const QString &text);

// The whole file as strict UTF-8 ("" for an empty path). Blocks: call on a
// worker. A file that cannot be read or is malformed throws; a folder, an
// undecodable name or more than FileReadBudget::textBytes throws
// FileRefusedError before anything is read.
QString readImportText(const QString &path);
// The same check without keeping the text: the file is read in blocks of
// kImportChunkSize, so memory stays bounded whatever its size.
void checkImportFileUtf8(const QString &path);

// Reads a file lazily in blocks of kImportChunkSize (the last holds the
// rest); an empty path reads as one empty block. Blocks: use on a worker.
class ImportChunkReader final
{
public:
    explicit ImportChunkReader(const QString &path);
    Q_DISABLE_COPY_MOVE(ImportChunkReader)

    // The next block, or none after the last.
    std::optional<QByteArray> next();

private:
    QFile m_file;
    bool m_open = false;
    bool m_emptyPathDone = false;
};
