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
