#pragma once

#include <QtCore/QString>

// Why the node agent could not take a document in, as it classifies it.
// The order is the node agent's; a value past the last known one reads as
// the last.
enum class DocumentFailureReason {
    unspecified,
    emptyFile,
    corruptFile,
    encryptedFile,
    unsupportedFormat,
    noExtractableContent,
};

// The translation key of a classified reason ("task_monitor.document_failure.…");
// empty for unspecified, which has no text of its own.
QString documentFailureReasonKey(DocumentFailureReason reason);
// The reason of a wire number: unknown numbers past the last give the last,
// negative ones unspecified.
DocumentFailureReason documentFailureReasonFromValue(int value);
