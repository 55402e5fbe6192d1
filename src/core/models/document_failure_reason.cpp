/*
 * Turns a document failure reason into its text key, with a null string for unspecified, and maps
 * any integer to one of the reasons.
 */
#include "core/models/document_failure_reason.h"

QString documentFailureReasonKey(DocumentFailureReason reason)
{
    switch (reason) {
    case DocumentFailureReason::unspecified:
        return {};
    case DocumentFailureReason::emptyFile:
        return QStringLiteral("task_monitor.document_failure.empty_file");
    case DocumentFailureReason::corruptFile:
        return QStringLiteral("task_monitor.document_failure.corrupt_file");
    case DocumentFailureReason::encryptedFile:
        return QStringLiteral("task_monitor.document_failure.encrypted_file");
    case DocumentFailureReason::unsupportedFormat:
        return QStringLiteral("task_monitor.document_failure.unsupported_format");
    case DocumentFailureReason::noExtractableContent:
        // Shares the final return with values outside the enum.
        break;
    }
    return QStringLiteral("task_monitor.document_failure.no_extractable_content");
}

DocumentFailureReason documentFailureReasonFromValue(int value)
{
    if (value <= 0)
        return DocumentFailureReason::unspecified;
    // Higher numbers fall back to the last reason. The cast below relies on the reasons being
    // numbered without gaps and on noExtractableContent staying the highest.
    if (value > static_cast<int>(DocumentFailureReason::noExtractableContent))
        return DocumentFailureReason::noExtractableContent;
    return static_cast<DocumentFailureReason>(value);
}
