/*
 * Makes changed copies of a project and counts its selected knowledge-base tools.
 */
#include "features/llm/domain/models/chat/chat_project.h"

#include "features/llm/domain/models/clearable.h"

ChatProject ChatProject::copyWith(const ChatProjectChanges &c) const
{
    // Begins with a full copy, so fields that have no entry in the changes, such as id and
    // workspace, carry over. updatedAt is not refreshed by itself; the caller passes it.
    ChatProject next = *this;
    next.agentConfig = keepUnlessGiven(c.agentConfig, agentConfig);
    next.agentMode = keepUnlessGiven(c.agentMode, agentMode);
    next.approvalReviewer = keepUnlessGiven(c.approvalReviewer, approvalReviewer);
    next.isDefaultTitle = keepUnlessGiven(c.isDefaultTitle, isDefaultTitle);
    // The field is itself an optional, so keepUnlessGiven could not deduce a single type for both
    // arguments.
    if (c.lastMessageAt)
        next.lastMessageAt = c.lastMessageAt;
    next.messageCount = keepUnlessGiven(c.messageCount, messageCount);
    next.selectedSkillIds = keepUnlessGiven(c.selectedSkillIds, selectedSkillIds);
    next.selectedToolIds = keepUnlessGiven(c.selectedToolIds, selectedToolIds);
    next.settings = keepUnlessGiven(c.settings, settings);
    next.systemPrompt = keepUnlessGiven(c.systemPrompt, systemPrompt);
    next.threadId = keepUnlessGiven(c.threadId, threadId);
    next.title = keepUnlessGiven(c.title, title);
    next.totalTokens = keepUnlessGiven(c.totalTokens, totalTokens);
    next.updatedAt = keepUnlessGiven(c.updatedAt, updatedAt);
    return next;
}

int ChatProject::selectedKBToolCount() const
{
    int count = 0;
    for (const QString &id : selectedToolIds) {
        // "kb/search" counts, "KB/search" does not, and an id listed twice counts twice.
        if (id.startsWith(QLatin1String("kb/"), Qt::CaseSensitive))
            ++count;
    }
    return count;
}
