#include "fuzz/fuzz_targets.h"

#include "base/errors.h"
#include "features/plugin_manager/presentation/analysis/dictionary_import_formats.h"
#include "fuzz/fuzz_support.h"

namespace {

using Fuzz::FileOf;
using Fuzz::require;

// A stop-word file: every word is one trimmed line, not a comment.
void stopwords(QByteArrayView bytes)
{
    const FileOf file(bytes, "txt");
    const QString text = readImportText(file.path());
    for (const QString &word : parsePlainWords(text))
        require(!word.isEmpty() && !word.startsWith(u'#') && !word.contains(u'\n') && trimImportLine(word) == word,
                "a stop word is one trimmed line");
}

// A synonym file: the groups written one a line, words joined by a space,
// read back the same.
void synonyms(QByteArrayView bytes)
{
    const FileOf file(bytes, "txt");
    const QString text = readImportText(file.path());
    const ParsedSynonyms parsed = parseSynonymLines(text);
    QStringList lines;
    for (qsizetype g = 0; g < parsed.size(); ++g) {
        require(parsed.synonymsEnd(g) - parsed.synonymsBegin(g) >= 1, "a group has a synonym");
        QStringList words{parsed.mainWord(g).toString()};
        for (qsizetype w = parsed.synonymsBegin(g); w < parsed.synonymsEnd(g); ++w)
            words << parsed.words[w].toString();
        lines << words.join(u' ');
    }
    const QString written = lines.join(u'\n');
    require(parseSynonymLines(written).groups() == parsed.groups(), "synonym groups read back as written");
}

// A custom dictionary, streamed: the block check agrees with the whole read,
// and the blocks put together are the file.
void customDictionary(QByteArrayView bytes)
{
    const FileOf file(bytes, "dic");
    bool wholeValid = true;
    try {
        readImportText(file.path());
    } catch (const FormatError &) {
        wholeValid = false;
    }
    bool streamedValid = true;
    try {
        checkImportFileUtf8(file.path());
    } catch (const FormatError &) {
        streamedValid = false;
    }
    require(wholeValid == streamedValid, "the streamed check agrees with the whole read");
    ImportChunkReader reader(file.path());
    QByteArray joined;
    while (const std::optional<QByteArray> block = reader.next()) {
        require(block->size() <= kImportChunkSize, "a block is at most one chunk");
        joined += *block;
    }
    require(joined == bytes, "the blocks are the file");
}

} // namespace

namespace Fuzz {

const std::vector<Target> &dictionaryTargets()
{
    static const std::vector<Target> all{
        {"stopwords", stopwords}, {"synonyms", synonyms}, {"custom_dictionary", customDictionary}};
    return all;
}

} // namespace Fuzz
