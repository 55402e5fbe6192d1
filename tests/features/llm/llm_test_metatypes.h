#pragma once

#include "features/llm/domain/models/chat/chat_message.h"

#include <QtCore/QMetaType>

// Row types several test files of this program put into data tables; declared
// once here because files compiled together may not declare one twice.
Q_DECLARE_METATYPE(ChatMessage)
Q_DECLARE_METATYPE(MessageStatus)
Q_DECLARE_METATYPE(AgentPlanStepStatus)
Q_DECLARE_METATYPE(AgentFailureInfo)
