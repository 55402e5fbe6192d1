#pragma once

#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// A validation message: its translation key and built-in text (empty where
// the key has none).
struct FormMessage
{
    QString key;
    QString fallback;

    bool operator==(const FormMessage &) const = default;
};

namespace knowledge_base_form {

inline constexpr int kNameMaxLength = 50;
inline constexpr int kChunkSizeMax = 20000;
inline const QString kDefaultProfileId = QStringLiteral("spacy:default");
inline const QString kDisabledProfileId = QStringLiteral("analysis:disabled");

// The trimmed text as an integer, or none.
std::optional<int> parseInteger(const QString &text);

std::optional<FormMessage> validateName(const QString &text);
std::optional<FormMessage> validateChunkSize(const QString &text);
// The overlap rules; the size text only matters when it is an integer.
std::optional<FormMessage> validateOverlap(const QString &text, const QString &sizeText);

// Binary units with one rounded decimal; notReported for 0 or less.
QString formatModelSize(qint64 bytes, const QString &notReported);

// The analysis mode's fixed name in the locked notice.
QString analysisModeName(AnalysisEngineMode mode);

} // namespace knowledge_base_form

// What the knowledge base form edits besides its three texts.
struct KnowledgeBaseFormFields
{
    QStringList labels;
    bool enableNetworkSharing = false;
    std::optional<NetworkSharingDeclaration> networkSharingDeclaration;
    QString documentType;
    ChunkConfig chunkConfig = ChunkConfig::defaults();

    QString embeddingProviderId;
    bool ocrEnabled = false;
    OCRType ocrType = OCRType::local;
    QString vlmProviderId;
    AnalysisEngineMode analysisEngineMode = AnalysisEngineMode::spacy;
    QString analysisAIProviderId;
    QString analysisAIModelId;
    QString analysisAIModelName;
    qint64 analysisAIModelSizeBytes = 0;
    AnalysisResultConflictPolicy analysisResultConflictPolicy = AnalysisResultConflictPolicy::rejectAndRecompute;
    AnalysisCostPolicy analysisCostPolicy = AnalysisCostPolicy::balanced;

    // Empty when creating; the edited knowledge base's values otherwise.
    static KnowledgeBaseFormFields initial(const std::optional<KnowledgeBase> &knowledgeBase);

    // The trimmed text joins the labels unless it is empty or already there.
    bool addLabel(const QString &text);
    // Drops the first equal label.
    void removeLabel(const QString &label);

    bool operator==(const KnowledgeBaseFormFields &) const = default;
};

// The two locks of a knowledge base that already holds documents.
bool isEmbeddingLocked(const std::optional<KnowledgeBase> &knowledgeBase);
bool isAnalysisProfileLocked(const std::optional<KnowledgeBase> &knowledgeBase);

// The stored analysis configuration of a locked base; a base without one
// counts as the local default.
AnalysisEngineConfig lockedAnalysisEngineConfig(const KnowledgeBase &knowledgeBase);

AnalysisEngineConfig buildAnalysisEngineConfig(const KnowledgeBaseFormFields &fields,
                                               const std::optional<KnowledgeBase> &knowledgeBase);

// The values a save hands to its opener; name and description are trimmed.
KnowledgeBaseFormValues assembleFormValues(const KnowledgeBaseFormFields &fields, const QString &name,
                                           const QString &description,
                                           const std::optional<KnowledgeBase> &knowledgeBase);
