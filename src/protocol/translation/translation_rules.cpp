/*
 * Fills translation requests from Qt strings and turns answers back into text for the caller. The
 * functions keep no state and do not validate their arguments, so empty texts and language codes
 * go out as given. A batch answer is matched to its inputs by position alone, so the caller must
 * pass the same list, in the same order, that it sent.
 */
#include "protocol/translation/translation_rules.h"

namespace translationpb = tessaramundelion::facade::translation;

// Without an error there is one entry per input, in input order; an error gives an empty list, not
// entries without a translation. With inputs a, b, c and two results, c keeps nullopt, and a
// fourth result would not be read.
std::vector<TranslatedText> pairBatchResults(const QStringList &inputs,
                                             const translationpb::TranslateBatchResponse &response)
{
    std::vector<TranslatedText> paired;
    if (response.has_error())
        return paired;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        TranslatedText entry{inputs.at(i), std::nullopt};
        // The index must be tested first because results() needs one in range. A result with empty
        // text still sets the translation, which keeps it apart from a missing result.
        if (i < response.results_size())
            entry.translation = QString::fromStdString(response.results(static_cast<int>(i)).translated_text());
        paired.push_back(entry);
    }
    return paired;
}

QString detectedLanguageLabel(const translationpb::DetectedLanguage &language)
{
    // When both are empty the label is empty too.
    return language.name().empty() ? QString::fromStdString(language.language_code())
                                   : QString::fromStdString(language.name());
}

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

translationpb::TranslateBatchRequest translateBatchRequest(const QString &requestId, const QString &sourceLanguage,
                                                           const QString &targetLanguage, const QStringList &texts)
{
    translationpb::TranslateBatchRequest request;
    request.set_request_id(utf8(requestId));
    request.set_source_language(utf8(sourceLanguage));
    request.set_target_language(utf8(targetLanguage));
    // Empty and repeated texts are added as well: dropping one would shift the positions
    // pairBatchResults relies on.
    for (const QString &text : texts)
        request.add_texts(utf8(text));
    return request;
}

translationpb::TranslateWithLLMRequest translateWithLlmRequest(const QString &providerId, const QString &requestId,
                                                               const QString &sourceLanguage,
                                                               const QString &targetLanguage, const QString &text)
{
    translationpb::TranslateWithLLMRequest request;
    request.set_provider_id(utf8(providerId));
    request.set_request_id(utf8(requestId));
    request.set_source_language(utf8(sourceLanguage));
    request.set_target_language(utf8(targetLanguage));
    request.set_text(utf8(text));
    return request;
}

translationpb::DetectLanguageRequest detectLanguageRequest(const QString &text)
{
    translationpb::DetectLanguageRequest request;
    request.set_text(utf8(text));
    return request;
}

translationpb::TranslateFileRequest translateFileRequest(const TranslateFileArguments &args, const QString &providerId)
{
    translationpb::TranslateFileRequest request;
    request.set_file_name(utf8(args.fileName));
    request.set_file_path(utf8(args.filePath));
    if (!args.outputDir.isEmpty())
        request.set_output_dir(utf8(args.outputDir));
    request.set_output_format(args.outputFormat);
    request.set_preserve_layout(args.preserveLayout);
    // Set even when the caller left the default empty id, unlike the output folder.
    request.set_provider_id(utf8(providerId));
    request.set_request_id(utf8(args.requestId));
    request.set_source_language(utf8(args.sourceLanguage));
    request.set_target_language(utf8(args.targetLanguage));
    request.set_translate_code_blocks(args.translateCodeBlocks);
    return request;
}
