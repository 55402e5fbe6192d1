/*
 * Declares the enums that messages, projects and workspaces use, each with its text form. No
 * enumerator has an explicit value, so they count up from 0 and the name lists rely on that order:
 * change both together.
 */
#pragma once

#include <QtCore/QString>

enum class MessageRole { system, user, assistant, tool };
QString enumName(MessageRole value);

enum class MessageStatus {
    pending,
    streaming,
    completed,
    error,
    cancelled,
    awaitingApproval,
    awaitingUserInput,
    connectionInterrupted,
};
QString enumName(MessageStatus value);

enum class ProjectKind { standard, voiceInteraction };
QString enumName(ProjectKind value);

enum class AgentMode { chat, agent };
QString enumName(AgentMode value);

enum class WorkspaceGitState { unknown, disabled, ready, dirty, error };
QString enumName(WorkspaceGitState value);

enum class WorkspaceOwnership { unknown, managed, userSelected };
QString enumName(WorkspaceOwnership value);

enum class ApprovalReviewerMode { disabled, loopbackOllama };
QString enumName(ApprovalReviewerMode value);
