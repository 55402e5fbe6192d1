#include "protocol/translation/translation_rules.h"

using namespace tessaramundelion::facade::translation;

std::vector<TranslatedText> pairBatchResults(const QStringList &inputs, const TranslateBatchResponse &response)
{
    std::vector<TranslatedText> paired;
    if (response.has_error())
        return paired;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        TranslatedText entry { inputs.at(i), std::nullopt };
        if (i < response.results_size())
            entry.translation = QString::fromStdString(response.results(static_cast<int>(i)).translated_text());
        paired.push_back(entry);
    }
    return paired;
}

QString detectedLanguageLabel(const DetectedLanguage &language)
{
    return language.name().empty() ? QString::fromStdString(language.language_code())
                                   : QString::fromStdString(language.name());
}
