#pragma once

#include "tessaramundelion/facade/analysis/analysis_dictionary.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

// The meta message of a dictionary import (merge on) into dictionaryId, which
// is empty when the facade picks the dictionary. With a known file path the
// file name is its last segment after "/" and totalBytes the file's size;
// without one both stay empty.
tessaramundelion::facade::analysis::ImportDictionaryMeta importDictionaryMeta(const QString &spaceId,
    const QString &dictionaryId, const QString &name, const QString &language,
    const std::optional<QString> &filePath, qint64 fileSize);

// One content item of the import stream.
tessaramundelion::facade::analysis::ImportDictionaryRequest importDictionaryChunk(
    const QByteArray &chunk, qint64 index);

// The client stream of an import: meta first, then every non-empty chunk with
// its index; empty chunks are skipped and do not advance the index.
std::vector<tessaramundelion::facade::analysis::ImportDictionaryRequest> importDictionaryStream(
    const tessaramundelion::facade::analysis::ImportDictionaryMeta &meta, const std::vector<QByteArray> &chunks);

// One page of a dictionary's entries; the page size is always 50.
tessaramundelion::facade::analysis::QueryEntriesRequest queryEntriesRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &keyword, int offset);

// Deleting one entry removes exactly that word.
tessaramundelion::facade::analysis::RemoveDictionaryEntriesRequest removeDictionaryEntryRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &word);
