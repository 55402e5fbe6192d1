/*
 * Builds a changed copy of a message field by field, leaving the original untouched.
 */
#include "features/llm/domain/models/chat/chat_message.h"

// Starts from an empty message rather than a copy of this one, so a field added to ChatMessage
// must also get a line here; without it, every copyWith would silently reset that field to its
// default.
ChatMessage ChatMessage::copyWith(const ChatMessageChanges &c) const
{
    ChatMessage next;
    next.id = keepUnlessGiven(c.id, id);
    next.role = role;
    next.content = keepUnlessGiven(c.content, content);
    next.timestamp = timestamp;
    next.providerId = keepUnlessGiven(c.providerId, providerId);
    // Clearable arguments have three outcomes. With an old value of 120, a left-out argument keeps
    // 120, std::nullopt leaves the field empty, and 150 replaces it.
    next.promptTokens = c.promptTokens.applyTo(promptTokens);
    next.completionTokens = c.completionTokens.applyTo(completionTokens);
    next.rating = c.rating.applyTo(rating);
    next.feedback = feedback;
    next.attachments = attachments;
    next.isStreaming = keepUnlessGiven(c.isStreaming, isStreaming);
    next.status = keepUnlessGiven(c.status, status);
    next.errorMessage = c.errorMessage.applyTo(errorMessage);
    next.failure = c.failure.applyTo(failure);
    next.currentPhase = c.currentPhase.applyTo(currentPhase);
    next.intentRouteResult = c.intentRouteResult.applyTo(intentRouteResult);
    next.ragResult = c.ragResult.applyTo(ragResult);
    // Lists are replaced whole, not merged: to add one tool call, pass the old list with the new
    // call appended.
    next.toolCalls = keepUnlessGiven(c.toolCalls, toolCalls);
    next.artifacts = keepUnlessGiven(c.artifacts, artifacts);
    next.subAgentTraces = keepUnlessGiven(c.subAgentTraces, subAgentTraces);
    next.agentPlan = c.agentPlan.applyTo(agentPlan);
    next.currentStep = c.currentStep.applyTo(currentStep);
    next.agentSteps = keepUnlessGiven(c.agentSteps, agentSteps);
    next.webSearchResult = c.webSearchResult.applyTo(webSearchResult);
    next.fileChangeset = c.fileChangeset.applyTo(fileChangeset);
    next.subAgentInfo = c.subAgentInfo.applyTo(subAgentInfo);
    next.userQuestion = c.userQuestion.applyTo(userQuestion);
    next.operationalNotice = c.operationalNotice.applyTo(operationalNotice);
    next.toolSourceReadiness = c.toolSourceReadiness.applyTo(toolSourceReadiness);
    next.cancellation = c.cancellation.applyTo(cancellation);
    next.usage = c.usage.applyTo(usage);
    next.thinkingContent = keepUnlessGiven(c.thinkingContent, thinkingContent);
    return next;
}
