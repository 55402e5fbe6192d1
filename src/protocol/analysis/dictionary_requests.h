#pragma once

#include "tessaramundelion/facade/analysis/analysis_dictionary.pb.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <optional>
#include <vector>

// The meta message of a dictionary import (merge on) into dictionaryId, which
// is empty when the facade picks the dictionary. With a known file path the
// file name is its last segment after "/" and totalBytes the file's size;
// without one both stay empty.
tessaramundelion::facade::analysis::ImportDictionaryMeta importDictionaryMeta(
    const QString &spaceId, const QString &dictionaryId, const QString &name, const QString &language,
    const std::optional<QString> &filePath, qint64 fileSize);

// One content item of the import stream.
tessaramundelion::facade::analysis::ImportDictionaryRequest importDictionaryChunk(const QByteArray &chunk,
                                                                                  qint64 index);

// The client stream of an import: meta first, then every non-empty chunk with
// its index; empty chunks are skipped and do not advance the index.
std::vector<tessaramundelion::facade::analysis::ImportDictionaryRequest> importDictionaryStream(
    const tessaramundelion::facade::analysis::ImportDictionaryMeta &meta, const std::vector<QByteArray> &chunks);

// One page of a dictionary's entries; the page size is always 50.
tessaramundelion::facade::analysis::QueryEntriesRequest queryEntriesRequest(const QString &spaceId,
                                                                            const QString &dictionaryId,
                                                                            const QString &keyword, int offset);

// Deleting one entry removes exactly that word.
tessaramundelion::facade::analysis::RemoveDictionaryEntriesRequest removeDictionaryEntryRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &word);

// A new dictionary without entries; an absent description travels as "".
tessaramundelion::facade::analysis::UpsertDictionaryRequest createDictionaryRequest(
    const QString &spaceId, const QString &name, const QString &language, const std::optional<QString> &description);
tessaramundelion::facade::analysis::DeleteDictionaryRequest deleteDictionaryRequest(const QString &spaceId,
                                                                                    const QString &dictionaryId);
tessaramundelion::facade::analysis::UpdateDictionaryEnabledRequest updateDictionaryEnabledRequest(
    const QString &spaceId, const QString &dictionaryId, bool enabled);
// One entry, existing words skipped; an absent part of speech travels as "".
tessaramundelion::facade::analysis::AddDictionaryEntriesRequest addDictionaryEntryRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &word, const std::optional<QString> &pos,
    double weight);
tessaramundelion::facade::analysis::UpdateDictionaryEntryRequest updateDictionaryEntryRequest(
    const QString &spaceId, const QString &dictionaryId, const QString &word, const std::optional<QString> &pos,
    double weight);

// A pasted batch, one entry per line: lines blank after trimming or starting
// with "#" are skipped; the first token is the word, the second (if any) the
// part of speech, the third (if any) the weight, 1.0 when it is no number;
// further tokens are ignored. A lone word leaves pos and weight unset.
// Existing words are skipped. No entries at all when nothing is kept.
tessaramundelion::facade::analysis::AddDictionaryEntriesRequest batchAddDictionaryEntriesRequest(
    const QString &spaceId, const QString &dictionaryId, QStringView text);

// A weight typed into a field: a real number, surrounding blanks allowed, else 1.0.
double parseEntryWeight(QStringView text);

tessaramundelion::facade::analysis::AddStopwordsRequest addStopwordsRequest(const QString &spaceId,
                                                                            const QString &language,
                                                                            const QStringList &words);
tessaramundelion::facade::analysis::RemoveStopwordsRequest removeStopwordsRequest(const QString &spaceId,
                                                                                  const QString &language,
                                                                                  const QStringList &words);

tessaramundelion::facade::analysis::ExportDictionaryRequest exportDictionaryRequest(const QString &spaceId,
                                                                                    const QString &dictionaryId,
                                                                                    const QString &language);
