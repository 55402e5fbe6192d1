#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

class QWidget;

// Sends a collaboration message from the project's current thread to another
// of its threads, and shows the current thread's collaboration activity.
class ThreadCollaborationDialog final
{
public:
    ThreadCollaborationDialog() = delete;

    // Shows the dialog above context; ends when it closes.
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container, ChatProject project);
};
