#include "protocol/analysis/dictionary_requests.h"

using namespace tessaramundelion::facade::analysis;

ImportDictionaryMeta importDictionaryMeta(const QString &spaceId, const QString &dictionaryId, const QString &name,
    const QString &language, const std::optional<QString> &filePath, qint64 fileSize)
{
    ImportDictionaryMeta meta;
    meta.set_space_id(spaceId.toStdString());
    meta.set_dictionary_id(dictionaryId.toStdString());
    meta.set_name(name.toStdString());
    meta.set_language(language.toStdString());
    meta.set_merge(true);
    if (filePath) {
        meta.set_file_name(filePath->section(u'/', -1).toStdString());
        meta.set_total_bytes(fileSize);
    }
    return meta;
}

std::vector<ImportDictionaryRequest> importDictionaryStream(
    const ImportDictionaryMeta &meta, const std::vector<QByteArray> &chunks)
{
    std::vector<ImportDictionaryRequest> stream;
    stream.emplace_back().mutable_meta()->CopyFrom(meta);
    qint64 index = 0;
    for (const QByteArray &chunk : chunks) {
        if (chunk.isEmpty())
            continue;
        stream.push_back(importDictionaryChunk(chunk, index++));
    }
    return stream;
}

ImportDictionaryRequest importDictionaryChunk(const QByteArray &chunk, qint64 index)
{
    ImportDictionaryRequest request;
    request.set_content_chunk(chunk.constData(), static_cast<size_t>(chunk.size()));
    request.set_chunk_index(index);
    return request;
}

QueryEntriesRequest queryEntriesRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &keyword, int offset)
{
    QueryEntriesRequest request;
    request.set_space_id(spaceId.toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.set_keyword(keyword.toStdString());
    request.set_offset(offset);
    request.set_limit(50);
    return request;
}

RemoveDictionaryEntriesRequest removeDictionaryEntryRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &word)
{
    RemoveDictionaryEntriesRequest request;
    request.set_space_id(spaceId.toStdString());
    request.set_dictionary_id(dictionaryId.toStdString());
    request.add_words(word.toStdString());
    return request;
}
