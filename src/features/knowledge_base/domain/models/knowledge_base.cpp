/*
 * Derives changed copies of knowledge base records and leaves the source object untouched. Form
 * values are first turned into a Changes set and run through the general copy, which can replace a
 * field but not clear it on request. The fields a form may also clear are then assigned directly.
 */
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include "core/utils/format_utils.h"

ChunkConfig ChunkConfig::copyWith(const Changes &changes) const
{
    ChunkConfig next = *this;
    if (changes.mode)
        next.mode = *changes.mode;
    if (changes.chunkSize)
        next.chunkSize = *changes.chunkSize;
    if (changes.chunkOverlap)
        next.chunkOverlap = *changes.chunkOverlap;
    return next;
}

KnowledgeBase KnowledgeBase::copyWith(const Changes &changes) const
{
    KnowledgeBase next = *this;
    if (changes.analysisEngineConfig)
        next.analysisEngineConfig = changes.analysisEngineConfig;
    if (changes.chunkConfig)
        next.chunkConfig = changes.chunkConfig;
    if (changes.description)
        next.description = *changes.description;
    if (changes.documentType)
        next.documentType = changes.documentType;
    if (changes.embeddingConfig)
        next.embeddingConfig = changes.embeddingConfig;
    if (changes.enableNetworkSharing)
        next.enableNetworkSharing = *changes.enableNetworkSharing;
    if (changes.labels)
        next.labels = *changes.labels;
    if (changes.name)
        next.name = *changes.name;
    if (changes.ocrConfig)
        next.ocrConfig = changes.ocrConfig;
    // Tested on next, after the new sharing flag is in place, so switching sharing off drops the
    // stored declaration even when the same change brings a new one.
    if (!next.enableNetworkSharing)
        next.networkSharingDeclaration.reset();
    else if (changes.networkSharingDeclaration)
        next.networkSharingDeclaration = changes.networkSharingDeclaration;
    return next;
}

KnowledgeBase KnowledgeBase::copyWithFormValues(const KnowledgeBaseFormValues &values) const
{
    Changes changes;
    changes.name = values.name;
    changes.description = values.description;
    changes.labels = values.labels;
    changes.enableNetworkSharing = values.enableNetworkSharing;
    // An absent declaration leaves the current one in place as long as sharing stays on.
    changes.networkSharingDeclaration = values.networkSharingDeclaration;
    changes.chunkConfig = values.chunkConfig;
    changes.analysisEngineConfig = values.analysisEngineConfig;
    KnowledgeBase next = copyWith(changes);
    // Assigned outside Changes because there an absent value means keep, while an absent OCR
    // setting or document type from the form has to clear the stored one.
    next.ocrConfig = values.ocrConfig;
    next.documentType = values.documentType;
    if (!isEmbeddingLocked)
        next.embeddingConfig = values.embeddingConfig;
    return next;
}

QString KnowledgeBase::formattedSize() const
{
    return formatBytes(totalSizeBytes, byte_sizes::tenths);
}
