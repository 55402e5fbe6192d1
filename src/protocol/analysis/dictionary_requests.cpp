/*
 * Builds the protobuf requests that manage analysis dictionaries, their entries and the stop
 * words, and parses entries pasted as text. The functions hold no state: each copies its arguments
 * into a fresh message and returns it by value, so nothing is sent from here. Qt strings cross
 * into protobuf as UTF-8. An import is the one case that needs several messages:
 * importDictionaryMeta fills the header, and importDictionaryStream puts it first and has
 * importDictionaryChunk wrap each piece of content after it.
 */
#include "protocol/analysis/dictionary_requests.h"

namespace analysispb = tessaramundelion::facade::analysis;

analysispb::ImportDictionaryMeta importDictionaryMeta(const QString &spaceId, const QString &dictionaryId,
                                                      const QString &name, const QString &language,
                                                      const std::optional<QString> &filePath, qint64 fileSize)
{
    analysispb::ImportDictionaryMeta meta;
    meta.set_space_id(spaceId.toStdString());
    meta.set_dictionary_id(dictionaryId.toStdString());
    meta.set_name(name.toStdString());
    meta.set_language(language.toStdString());
    meta.set_merge(true);
    if (filePath) {
        // Section -1 is the text after the last slash: "/data/lists/words.txt" gives "words.txt",
        // and a name without a slash is kept whole.
        meta.set_file_name(filePath->section(u'/', -1).toStdString());
        // fileSize counts only together with a path; without one, the value the caller passed is
        // ignored.
        meta.set_total_bytes(fileSize);
    }
    return meta;
}

std::vector<analysispb::ImportDictionaryRequest> importDictionaryStream(const analysispb::ImportDictionaryMeta &meta,
                                                                        const std::vector<QByteArray> &chunks)
{
    std::vector<analysispb::ImportDictionaryRequest> stream;
    // The meta is written before the loop, so an import without usable chunks still yields a
    // stream of one message.
    stream.emplace_back().mutable_meta()->CopyFrom(meta);
    qint64 index = 0;
    for (const QByteArray &chunk : chunks) {
        if (chunk.isEmpty())
            continue;
        // The index counts the chunks sent, not their place in the input: "ab", "", "cd" go out as
        // 0 and 1, with no gap for the empty one.
        stream.push_back(importDictionaryChunk(chunk, index++));
    }
    return stream;
}

analysispb::ImportDictionaryRequest importDictionaryChunk(const QByteArray &chunk, qint64 index)
{
    analysispb::ImportDictionaryRequest request;
    // The explicit length keeps zero bytes inside the chunk; with the pointer alone, the content
    // would end at the first of them.
    request.set_content_chunk(chunk.constData(), static_cast<size_t>(chunk.size()));
    request.set_chunk_index(index);
    return request;
}

analysispb::QueryEntriesRequest queryEntriesRequest(const QString &spaceId, const QString &dictionaryId,
                                                    const QString &keyword, int offset)
{
    analysispb::QueryEntriesRequest request;
    request.set_space_id(spaceId.toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.set_keyword(keyword.toStdString());
    request.set_offset(offset);
    // The caller does the paging by moving the offset in steps of this limit: 0, 50, 100 and so
    // on.
    request.set_limit(50);
    return request;
}

analysispb::RemoveDictionaryEntriesRequest removeDictionaryEntryRequest(const QString &spaceId,
                                                                        const QString &dictionaryId,
                                                                        const QString &word)
{
    analysispb::RemoveDictionaryEntriesRequest request;
    request.set_space_id(spaceId.toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.add_words(word.toStdString());
    return request;
}

namespace {

// Takes a view so that the batch parser can convert a slice of the pasted text without making a
// QString first; a whole QString converts to a view by itself.
std::string utf8(QStringView text)
{
    return text.toUtf8().toStdString();
}

// QChar::isSpace follows Unicode, so tabs, no-break spaces and the ideographic space separate
// tokens just as a plain blank does.
bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

analysispb::UpsertDictionaryRequest createDictionaryRequest(const QString &spaceId, const QString &name,
                                                            const QString &language,
                                                            const std::optional<QString> &description)
{
    analysispb::UpsertDictionaryRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_name(utf8(name));
    request.set_language(utf8(language));
    // Once converted, an absent description can no longer be told from an empty one.
    request.set_description(utf8(description.value_or(QString())));
    return request;
}

analysispb::DeleteDictionaryRequest deleteDictionaryRequest(const QString &spaceId, const QString &dictionaryId)
{
    analysispb::DeleteDictionaryRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_dictionary_id(utf8(dictionaryId));
    return request;
}

analysispb::UpdateDictionaryEnabledRequest updateDictionaryEnabledRequest(const QString &spaceId,
                                                                          const QString &dictionaryId, bool enabled)
{
    analysispb::UpdateDictionaryEnabledRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_dictionary_id(utf8(dictionaryId));
    request.set_enabled(enabled);
    return request;
}

analysispb::AddDictionaryEntriesRequest addDictionaryEntryRequest(const QString &spaceId, const QString &dictionaryId,
                                                                  const QString &word,
                                                                  const std::optional<QString> &pos, double weight)
{
    analysispb::AddDictionaryEntriesRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_dictionary_id(utf8(dictionaryId));
    request.set_skip_existing(true);
    analysispb::DictionaryEntry *entry = request.add_entries();
    entry->set_word(utf8(word));
    entry->set_weight(weight);
    entry->set_pos(utf8(pos.value_or(QString())));
    return request;
}

// Unlike the add requests, this one holds a single entry and sets no skip flag. It carries no old
// spelling beside the word, so a rename cannot be expressed with it.
analysispb::UpdateDictionaryEntryRequest updateDictionaryEntryRequest(const QString &spaceId,
                                                                      const QString &dictionaryId, const QString &word,
                                                                      const std::optional<QString> &pos, double weight)
{
    analysispb::UpdateDictionaryEntryRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_dictionary_id(utf8(dictionaryId));
    analysispb::DictionaryEntry *entry = request.mutable_entry();
    entry->set_word(utf8(word));
    entry->set_pos(utf8(pos.value_or(QString())));
    entry->set_weight(weight);
    return request;
}

double parseEntryWeight(QStringView text)
{
    bool ok = false;
    const double weight = text.trimmed().toDouble(&ok);
    // The flag has to decide, not the value: unreadable text also yields 0.0, which would look
    // like a typed zero.
    return ok ? weight : 1.0;
}

// Cuts each line into at most three views and copies text only when it enters the message. From "#
// nouns", "river n 2.5" and "lake" on three lines, the first is dropped, "river" gets pos "n" and
// weight 2.5, and "lake" gets its word alone.
analysispb::AddDictionaryEntriesRequest batchAddDictionaryEntriesRequest(const QString &spaceId,
                                                                         const QString &dictionaryId, QStringView text)
{
    analysispb::AddDictionaryEntriesRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_dictionary_id(utf8(dictionaryId));
    request.set_skip_existing(true);
    // One pass over the text with views: no string per line or token.
    qsizetype lineStart = 0;
    // The bound includes text.size(), so empty text and text ending in a line break give one last
    // empty line, which is skipped. lineStart then becomes size + 1 and ends the loop.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        // Trimming also removes the "\r" of Windows line ends and any indentation, so an indented
        // "#" still starts a comment.
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart).trimmed();
        // Must move on before the skip test below, or continue would read the same line for ever.
        lineStart = lineEnd + 1;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QStringView tokens[3];
        int count = 0;
        qsizetype i = 0;
        // Each pass skips a run of blanks and then takes the run up to the next one, so repeated
        // blanks make no empty token.
        while (i < line.size() && count < 3) {
            while (i < line.size() && isBlank(line[i]))
                ++i;
            const qsizetype start = i;
            while (i < line.size() && !isBlank(line[i]))
                ++i;
            if (i > start)
                tokens[count++] = line.sliced(start, i - start);
        }
        // The line is trimmed and not empty here, so tokens[0] always holds a word.
        analysispb::DictionaryEntry *entry = request.add_entries();
        entry->set_word(utf8(tokens[0]));
        if (count >= 2)
            entry->set_pos(utf8(tokens[1]));
        // "lake n heavy" gets an explicit 1.0 from the parser, whereas "lake n" leaves the weight
        // unset.
        if (count >= 3)
            entry->set_weight(parseEntryWeight(tokens[2]));
    }
    return request;
}

namespace {

// Both stop-word requests carry the same three fields.
template <typename Request>
Request stopwordsRequest(const QString &spaceId, const QString &language, const QStringList &words)
{
    // The two request types are unrelated classes, so the template relies on matching setter
    // names; a type lacking one of them does not compile.
    Request request;
    request.set_space_id(utf8(spaceId));
    request.set_language(utf8(language));
    // Words go out in list order without trimming or removal of duplicates, so any tidying is up
    // to the caller.
    for (const QString &word : words)
        request.add_words(utf8(word));
    return request;
}

} // namespace

analysispb::AddStopwordsRequest addStopwordsRequest(const QString &spaceId, const QString &language,
                                                    const QStringList &words)
{
    return stopwordsRequest<analysispb::AddStopwordsRequest>(spaceId, language, words);
}

analysispb::RemoveStopwordsRequest removeStopwordsRequest(const QString &spaceId, const QString &language,
                                                          const QStringList &words)
{
    return stopwordsRequest<analysispb::RemoveStopwordsRequest>(spaceId, language, words);
}

analysispb::ExportDictionaryRequest exportDictionaryRequest(const QString &spaceId, const QString &dictionaryId,
                                                            const QString &language)
{
    analysispb::ExportDictionaryRequest request;
    request.set_space_id(utf8(spaceId));
    request.set_dictionary_id(utf8(dictionaryId));
    request.set_language(utf8(language));
    return request;
}
