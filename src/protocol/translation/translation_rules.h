#pragma once

#include "tessaramundelion/facade/translation/translation.pb.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

// Batch results paired with the inputs by position; extra results or inputs stay unpaired.
struct TranslatedText
{
    QString input;
    std::optional<QString> translation;

    bool operator==(const TranslatedText &) const = default;
};

std::vector<TranslatedText> pairBatchResults(
    const QStringList &inputs, const tessaramundelion::facade::translation::TranslateBatchResponse &response);

// The name of a detected language when it has one, else its code.
QString detectedLanguageLabel(const tessaramundelion::facade::translation::DetectedLanguage &language);

// Requests of the translation facade, laid out from the service's arguments.
tessaramundelion::facade::translation::TranslateBatchRequest translateBatchRequest(const QString &requestId,
                                                                                   const QString &sourceLanguage,
                                                                                   const QString &targetLanguage,
                                                                                   const QStringList &texts);
tessaramundelion::facade::translation::TranslateWithLLMRequest translateWithLlmRequest(const QString &providerId,
                                                                                       const QString &requestId,
                                                                                       const QString &sourceLanguage,
                                                                                       const QString &targetLanguage,
                                                                                       const QString &text);
tessaramundelion::facade::translation::DetectLanguageRequest detectLanguageRequest(const QString &text);

// The arguments of both file operations; providerId only for the language-model one.
struct TranslateFileArguments
{
    QString fileName;
    QString filePath;
    QString outputDir; // empty: no folder is sent
    tessaramundelion::facade::translation::TranslateFileOutputFormat outputFormat =
        tessaramundelion::facade::translation::TRANSLATE_FILE_OUTPUT_FORMAT_SAME;
    bool preserveLayout = true;
    QString requestId;
    QString sourceLanguage;
    QString targetLanguage;
    bool translateCodeBlocks = false;
};

tessaramundelion::facade::translation::TranslateFileRequest translateFileRequest(const TranslateFileArguments &args,
                                                                                 const QString &providerId = {});
