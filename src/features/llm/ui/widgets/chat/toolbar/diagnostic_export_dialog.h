#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/diagnostic_export.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// Asks which parts a diagnostic report holds. Every opening starts with the
// messages and the execution state on and the internal trace off.
class DiagnosticExportDialog final
{
public:
    DiagnosticExportDialog() = delete;

    // The chosen parts, or none when cancelled. A press outside does not close it.
    static QCoro::Task<std::optional<DiagnosticExportOptions>> show(QWidget *parent, ProviderContainer &container);
};
