#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/runtime/run_info.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// What the diagnostic report holds besides its header; at least one is set.
struct DiagnosticExportOptions
{
    bool includeVisibleMessages = false;
    bool includeExecutionState = false;
    bool includeInternalTrace = false;

    bool any() const { return includeVisibleMessages || includeExecutionState || includeInternalTrace; }
    bool operator==(const DiagnosticExportOptions &) const = default;
};

// Masks credentials, secret values and folder names of one text; masking
// cannot be switched off.
QString diagnosticText(const QString &text);

// The report as Markdown; exportedAt is written in local ISO form.
QString buildDiagnosticExport(const std::optional<RunCostSummary> &costSummary,
                              const std::optional<RunExecutionTiming> &executionTiming,
                              const QList<ChatMessage> &messages, const DiagnosticExportOptions &options,
                              const QString &projectId, const QString &projectTitle,
                              const std::optional<RunRuntimeMetricsSummary> &runtimeMetrics,
                              const QDateTime &exportedAt = QDateTime::currentDateTime());

// The usage record's total when there is one, else prompt plus completion
// tokens (absent counts as 0); both exports write it.
qint64 exportTokenCount(const ChatMessage &message);

// The title with / \ : * ? " < > | replaced by "_", then the suffix.
QString exportFileName(const QString &title, const QString &suffix);
