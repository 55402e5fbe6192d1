#pragma once

#include "core/state/providers.h"
#include "features/llm/domain/models/chat/chat_project.h"

#include <QCoro/QCoroTask>

class QWidget;

// The items of a project that need the user: filters by kind and unread
// state, paging, marking one read and opening its thread.
class ProjectInboxDialog final
{
public:
    ProjectInboxDialog() = delete;

    // Shows the dialog above context; ends when it closes.
    static QCoro::Task<> show(QWidget *context, ProviderContainer &container, ChatProject project);
};
