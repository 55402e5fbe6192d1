#pragma once

#include "features/llm/domain/models/chat/chat_message.h"
#include "features/llm/domain/models/runtime/runtime_models.h"

// What the message views show of a message's run.
LLMRunLifecycle resolveLifecycle(const ChatMessage &message);
// The run is still going or waits for the user.
bool isLiveLifecycle(LLMRunLifecycle lifecycle);
// Copy, rate and regenerate are offered; the waiting states included.
bool canShowAssistantActions(LLMRunLifecycle lifecycle);
