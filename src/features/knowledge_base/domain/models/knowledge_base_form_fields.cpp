/*
 * Checks the text inputs of the knowledge base form and converts between a stored knowledge base
 * and the form's editable fields. The fields are filled from the base when the form opens and
 * later assembled, with the separately passed name and description, into the values for a save.
 * The base is needed again at that point, because its two locks decide whether the embedding and
 * the analysis profile come from the form. Assembling does not run the validators; that is left to
 * the caller.
 */
#include "features/knowledge_base/domain/models/knowledge_base_form_fields.h"

#include "core/utils/format_utils.h"

namespace knowledge_base_form {

std::optional<int> parseInteger(const QString &text)
{
    bool ok = false;
    // Text that is not a whole number fails, and so does a number outside the range of int: " 500
    // " gives 500, while "12.5" and "3000000000" give none.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<FormMessage> validateName(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return FormMessage{QStringLiteral("knowledge.base_name.required"), QStringLiteral("请输入知识库名称")};
    // The size counts UTF-16 units, so a character outside the basic plane, such as many emoji,
    // uses two of the 50. Blanks at the ends are already gone and do not count.
    if (trimmed.size() > kNameMaxLength)
        return FormMessage{QStringLiteral("knowledge.base_name.too_long"), QStringLiteral("名称不能超过 50 个字符")};
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (QChar c : trimmed) {
        if (forbidden.contains(c))
            return FormMessage{QStringLiteral("knowledge.base_name.invalid_char"), QStringLiteral("名称包含无效字符")};
    }
    return std::nullopt;
}

std::optional<FormMessage> validateChunkSize(const QString &text)
{
    const std::optional<int> size = parseInteger(text);
    if (!size)
        return FormMessage{QStringLiteral("kb.chunk_config.size_required"), {}};
    if (*size < 1)
        return FormMessage{QStringLiteral("kb.chunk_config.size_positive"), {}};
    if (*size > kChunkSizeMax)
        return FormMessage{QStringLiteral("kb.chunk_config.size_too_large"), {}};
    return std::nullopt;
}

std::optional<FormMessage> validateOverlap(const QString &text, const QString &sizeText)
{
    const std::optional<int> overlap = parseInteger(text);
    if (!overlap)
        return FormMessage{QStringLiteral("kb.chunk_config.overlap_required"), {}};
    if (*overlap < 0)
        return FormMessage{QStringLiteral("kb.chunk_config.overlap_non_negative"), {}};
    const std::optional<int> size = parseInteger(sizeText);
    // An unreadable size skips the comparison, since validateChunkSize reports it for its own
    // field. With size 500, an overlap of 499 passes and 500 fails.
    if (size && *overlap >= *size)
        return FormMessage{QStringLiteral("kb.chunk_config.overlap_less_than_size"), {}};
    return std::nullopt;
}

QString formatModelSize(qint64 bytes, const QString &notReported)
{
    return bytes <= 0 ? notReported : formatBytes(bytes, byte_sizes::tenths);
}

QString analysisModeName(AnalysisEngineMode mode)
{
    switch (mode) {
    case AnalysisEngineMode::ai:
        return QStringLiteral("AI 模型抽取");
    case AnalysisEngineMode::spacy:
        return QStringLiteral("spaCy 规则分析");
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumerators.
    case AnalysisEngineMode::disabled:
        break;
    }
    return QStringLiteral("关闭增强分析");
}

} // namespace knowledge_base_form

KnowledgeBaseFormFields KnowledgeBaseFormFields::initial(const std::optional<KnowledgeBase> &knowledgeBase)
{
    KnowledgeBaseFormFields fields;
    // Without a base the member initialisers stand: spaCy mode, balanced cost and paragraph chunks
    // of 500 with an overlap of 100.
    if (!knowledgeBase)
        return fields;
    const KnowledgeBase &base = *knowledgeBase;
    fields.labels = base.labels;
    fields.enableNetworkSharing = base.enableNetworkSharing;
    fields.networkSharingDeclaration = base.networkSharingDeclaration;
    fields.documentType = base.documentType.value_or(QString());
    fields.chunkConfig = base.chunkConfig.value_or(ChunkConfig::defaults());
    if (base.embeddingConfig)
        fields.embeddingProviderId = base.embeddingConfig->providerId;
    if (base.ocrConfig) {
        // A stored OCR setting whose type is unspecified shows as switched off.
        fields.ocrEnabled = base.ocrConfig->type != OCRType::unspecified;
        fields.ocrType = base.ocrConfig->type;
        if (base.ocrConfig->vlm)
            fields.vlmProviderId = base.ocrConfig->vlm->providerId;
    }
    // The stored profileId has no field here; buildAnalysisEngineConfig derives it from the mode
    // or takes it from a locked base. A base without this configuration keeps the field defaults.
    if (base.analysisEngineConfig) {
        const AnalysisEngineConfig &analysis = *base.analysisEngineConfig;
        fields.analysisEngineMode = analysis.mode;
        fields.analysisAIProviderId = analysis.aiProviderId;
        fields.analysisAIModelId = analysis.aiModelId;
        fields.analysisAIModelName = analysis.aiModelName;
        fields.analysisAIModelSizeBytes = analysis.aiModelSizeBytes;
        fields.analysisResultConflictPolicy = analysis.resultConflictPolicy;
        fields.analysisCostPolicy = analysis.costPolicy;
    }
    return fields;
}

bool KnowledgeBaseFormFields::addLabel(const QString &text)
{
    const QString label = text.trimmed();
    // The comparison is case sensitive, so "Law" and "law" can stand side by side.
    if (label.isEmpty() || labels.contains(label))
        return false;
    labels.append(label);
    return true;
}

void KnowledgeBaseFormFields::removeLabel(const QString &label)
{
    labels.removeOne(label);
}

bool isEmbeddingLocked(const std::optional<KnowledgeBase> &knowledgeBase)
{
    return knowledgeBase && knowledgeBase->isEmbeddingLocked;
}

bool isAnalysisProfileLocked(const std::optional<KnowledgeBase> &knowledgeBase)
{
    // Depends on the document count and not on the isEmbeddingLocked flag, so either lock can hold
    // without the other.
    return knowledgeBase && knowledgeBase->documentCount > 0;
}

AnalysisEngineConfig lockedAnalysisEngineConfig(const KnowledgeBase &knowledgeBase)
{
    if (knowledgeBase.analysisEngineConfig)
        return *knowledgeBase.analysisEngineConfig;
    // The policies stay at the struct's defaults here; buildAnalysisEngineConfig overwrites them
    // with the form's.
    AnalysisEngineConfig stored;
    stored.mode = AnalysisEngineMode::spacy;
    stored.profileId = knowledge_base_form::kDefaultProfileId;
    return stored;
}

AnalysisEngineConfig buildAnalysisEngineConfig(const KnowledgeBaseFormFields &fields,
                                               const std::optional<KnowledgeBase> &knowledgeBase)
{
    AnalysisEngineConfig config;
    // The lock implies that a base is present, which makes the dereference below valid.
    if (isAnalysisProfileLocked(knowledgeBase)) {
        // The stored mode, profile and model; the policies below are the form's.
        config = lockedAnalysisEngineConfig(*knowledgeBase);
    } else {
        config.mode = fields.analysisEngineMode;
        switch (fields.analysisEngineMode) {
        case AnalysisEngineMode::ai:
            config.profileId = knowledge_base_form::kDefaultProfileId;
            config.aiProviderId = fields.analysisAIProviderId;
            // A model without an id is stored under its name: with the id field empty and the name
            // "m1", aiModelId becomes "m1".
            config.aiModelId = fields.analysisAIModelId.isEmpty() ? fields.analysisAIModelName
                                                                  : fields.analysisAIModelId;
            config.aiModelName = fields.analysisAIModelName;
            config.aiModelSizeBytes = fields.analysisAIModelSizeBytes;
            break;
        // The AI fields stay empty here and in disabled mode, even if the form still holds an
        // earlier model choice.
        case AnalysisEngineMode::spacy:
            config.profileId = knowledge_base_form::kDefaultProfileId;
            break;
        case AnalysisEngineMode::disabled:
            config.profileId = knowledge_base_form::kDisabledProfileId;
            break;
        }
    }
    config.resultConflictPolicy = fields.analysisResultConflictPolicy;
    config.costPolicy = fields.analysisCostPolicy;
    return config;
}

KnowledgeBaseFormValues assembleFormValues(const KnowledgeBaseFormFields &fields, const QString &name,
                                           const QString &description,
                                           const std::optional<KnowledgeBase> &knowledgeBase)
{
    KnowledgeBaseFormValues values;
    // A locked embedding is left out, and copyWithFormValues then keeps the stored one; on an
    // unlocked base an absent value clears it. Only the provider comes from the form, and the
    // dimensions are submitted as 0.
    if (!isEmbeddingLocked(knowledgeBase) && !fields.embeddingProviderId.isEmpty())
        values.embeddingConfig = EmbeddingConfig{fields.embeddingProviderId, 0};
    if (fields.ocrEnabled) {
        OCRConfig ocr;
        ocr.type = fields.ocrType;
        // The vlm type without a chosen provider is still submitted, with the vlm part absent.
        if (fields.ocrType == OCRType::vlm && !fields.vlmProviderId.isEmpty())
            ocr.vlm = VLMOCRConfig{fields.vlmProviderId};
        values.ocrConfig = ocr;
    }
    values.name = name.trimmed();
    values.description = description.trimmed();
    values.labels = fields.labels;
    values.enableNetworkSharing = fields.enableNetworkSharing;
    // Passed on even with sharing off; KnowledgeBase::copyWith drops it in that case.
    values.networkSharingDeclaration = fields.networkSharingDeclaration;
    if (!fields.documentType.isEmpty())
        values.documentType = fields.documentType;
    values.chunkConfig = fields.chunkConfig;
    values.analysisEngineConfig = buildAnalysisEngineConfig(fields, knowledgeBase);
    return values;
}
