#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

class QWidget;

// The restore points of a project's current thread: compaction, a preview
// before a restore, and a retry of a failed checkpoint.
class ThreadCheckpointDialog final
{
public:
    ThreadCheckpointDialog() = delete;

    // Shows the dialog above context; ends when it closes.
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container, ChatProject project);
};
