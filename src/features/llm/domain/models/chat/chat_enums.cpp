/*
 * Turns the chat enums into "Type.value" text by position. Each overload casts its value to int
 * and uses it as an index into its name list, so a list must follow the declaration order in the
 * header; a swapped pair still compiles and prints the wrong name.
 */
#include "features/llm/domain/models/chat/chat_enums.h"

#include "features/llm/domain/models/enum_text.h"

QString enumName(MessageRole value)
{
    return qualifiedEnumText("MessageRole", {"system", "user", "assistant", "tool"}, static_cast<int>(value));
}

QString enumName(MessageStatus value)
{
    // connectionInterrupted is index 7, the last name. A ninth enumerator without a name here
    // would print as "MessageStatus.8".
    return qualifiedEnumText("MessageStatus",
                             {"pending", "streaming", "completed", "error", "cancelled", "awaitingApproval",
                              "awaitingUserInput", "connectionInterrupted"},
                             static_cast<int>(value));
}

QString enumName(ProjectKind value)
{
    return qualifiedEnumText("ProjectKind", {"standard", "voiceInteraction"}, static_cast<int>(value));
}

QString enumName(AgentMode value)
{
    return qualifiedEnumText("AgentMode", {"chat", "agent"}, static_cast<int>(value));
}

QString enumName(WorkspaceGitState value)
{
    return qualifiedEnumText("WorkspaceGitState", {"unknown", "disabled", "ready", "dirty", "error"},
                             static_cast<int>(value));
}

QString enumName(WorkspaceOwnership value)
{
    return qualifiedEnumText("WorkspaceOwnership", {"unknown", "managed", "userSelected"}, static_cast<int>(value));
}

QString enumName(ApprovalReviewerMode value)
{
    return qualifiedEnumText("ApprovalReviewerMode", {"disabled", "loopbackOllama"}, static_cast<int>(value));
}
