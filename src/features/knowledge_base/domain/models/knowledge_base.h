#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// How content is made searchable.
struct EmbeddingConfig
{
    QString providerId;
    int dimensions = 0;

    bool operator==(const EmbeddingConfig &) const = default;
};

enum class OCRType { unspecified, local, vlm };

// The vision-model provider of OCRType::vlm.
struct VLMOCRConfig
{
    QString providerId;

    bool operator==(const VLMOCRConfig &) const = default;
};

// Text recognition in images and scanned documents.
struct OCRConfig
{
    OCRType type = OCRType::unspecified;
    // Always empty from the form; nothing here reads it.
    QStringList items;
    std::optional<VLMOCRConfig> vlm;

    bool operator==(const OCRConfig &) const = default;
};

enum class AnalysisEngineMode { disabled, spacy, ai };
enum class AnalysisResultConflictPolicy { rejectAndRecompute, preferNewest, preferHighestConfidence };
enum class AnalysisCostPolicy { minimizeCost, balanced, preferQuality, localOnly };

struct AnalysisEngineConfig
{
    AnalysisEngineMode mode = AnalysisEngineMode::disabled;
    QString profileId;
    QString aiProviderId;
    QString aiModelId;
    QString aiModelName;
    qint64 aiModelSizeBytes = 0;
    AnalysisResultConflictPolicy resultConflictPolicy = AnalysisResultConflictPolicy::rejectAndRecompute;
    AnalysisCostPolicy costPolicy = AnalysisCostPolicy::minimizeCost;

    bool operator==(const AnalysisEngineConfig &) const = default;
};

enum class ChunkSplitMode { unspecified, paragraph, sentence, fixedSize };

struct ChunkConfig
{
    ChunkSplitMode mode = ChunkSplitMode::paragraph;
    int chunkSize = 500;
    int chunkOverlap = 100;

    struct Changes
    {
        std::optional<ChunkSplitMode> mode;
        std::optional<int> chunkSize;
        std::optional<int> chunkOverlap;
    };
    // Given values replace, omitted ones keep.
    ChunkConfig copyWith(const Changes &changes) const;

    // paragraph, 500, 100: for a knowledge base without one and when creating.
    static ChunkConfig defaults() { return {}; }

    bool operator==(const ChunkConfig &) const = default;
};

// One approval of the public-network sharing declaration.
struct NetworkSharingDeclaration
{
    QString localeTag;
    QDateTime approvedAt;

    bool operator==(const NetworkSharingDeclaration &) const = default;
};

// The values the knowledge base form submits for a create or an update.
struct KnowledgeBaseFormValues
{
    QString name;
    QString description;
    QStringList labels;
    bool enableNetworkSharing = false;
    std::optional<NetworkSharingDeclaration> networkSharingDeclaration;
    std::optional<EmbeddingConfig> embeddingConfig;
    std::optional<OCRConfig> ocrConfig;
    std::optional<QString> documentType;
    std::optional<ChunkConfig> chunkConfig;
    std::optional<AnalysisEngineConfig> analysisEngineConfig;

    bool operator==(const KnowledgeBaseFormValues &) const = default;
};

// One knowledge base as every knowledge screen shows it.
struct KnowledgeBase
{
    QString id;
    QString name;
    QString description;
    bool isDefault = false;
    QStringList labels;
    bool enableNetworkSharing = false;
    // Present only while enableNetworkSharing is set.
    std::optional<NetworkSharingDeclaration> networkSharingDeclaration;
    std::optional<EmbeddingConfig> embeddingConfig;
    std::optional<OCRConfig> ocrConfig;
    QDateTime createdAt;
    bool isIndexed = false;
    bool isEmbeddingLocked = false;
    std::optional<QString> documentType;
    std::optional<AnalysisEngineConfig> analysisEngineConfig;
    int documentCount = 0;
    qint64 totalSizeBytes = 0;
    std::optional<ChunkConfig> chunkConfig;

    // Each given value replaces its field, an omitted one keeps it.
    struct Changes
    {
        std::optional<AnalysisEngineConfig> analysisEngineConfig;
        std::optional<ChunkConfig> chunkConfig;
        std::optional<QString> description;
        std::optional<QString> documentType;
        std::optional<EmbeddingConfig> embeddingConfig;
        std::optional<bool> enableNetworkSharing;
        std::optional<QStringList> labels;
        std::optional<QString> name;
        std::optional<NetworkSharingDeclaration> networkSharingDeclaration;
        std::optional<OCRConfig> ocrConfig;
    };
    // id, isDefault, createdAt, isIndexed, isEmbeddingLocked, documentCount
    // and totalSizeBytes are always kept; without sharing there is no
    // declaration, with sharing the given one or else the current one.
    KnowledgeBase copyWith(const Changes &changes) const;
    // The edit form's values as given: no OCR or no document type clears
    // that field, no embedding clears it unless the embedding is locked
    // (then the stored one stays); an absent chunk or engine setting keeps
    // the current one.
    KnowledgeBase copyWithFormValues(const KnowledgeBaseFormValues &values) const;

    // totalSizeBytes in binary units with one rounded decimal ("1.5 KB").
    QString formattedSize() const;

    bool operator==(const KnowledgeBase &) const = default;
};

// One page of analysis-result conflicts of a knowledge base; the conflicts
// dialog passes it on as it is.
struct AnalysisResultConflictPage
{
    QStringList conflictIds;
    std::optional<QString> nextPageToken;

    bool operator==(const AnalysisResultConflictPage &) const = default;
};
