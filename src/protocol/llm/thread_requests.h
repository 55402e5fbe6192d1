#pragma once

#include "protocol/llm/llm_messages.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <variant>

// Builders of the thread service's requests. Those with rules check their
// input first and throw ArgumentError with the rule's message, building nothing.

llmpb::CreateThreadRequest buildCreateUserThreadRequest(const QString &requestId, const QString &projectId,
                                                        const QString &title);
// pageSize 100, archived threads left out; ACTIVE for the user's own threads.
llmpb::ListThreadsRequest buildListThreadsRequest(
    const QString &projectId, const QString &pageToken,
    llmpb::ThreadLifecycleFilter lifecycleFilter = llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED);
llmpb::ListThreadTreeRequest buildListThreadTreeRequest(const QString &projectId);

// "invalid Thread fork request" unless the three ids are non-blank.
llmpb::ForkThreadRequest buildForkThreadRequest(const QString &requestId, const QString &sourceThreadId,
                                                const QString &throughMessageId, const QString &title);

// An update carries exactly one change.
using ThreadChange = std::variant<QString /*title*/, llmpb::ThreadMemoryMode, llmpb::ThreadToolApprovalPolicy,
                                  llmpb::AgentPermissionProfileRef>;
llmpb::UpdateThreadRequest buildUpdateThreadRequest(const QString &threadId, const QString &requestId,
                                                    qint64 expectedVersion, const ThreadChange &change);

// "invalid Thread lifecycle mutation" for blank ids, a version of 0 or less
// or the unspecified action.
llmpb::MutateThreadLifecycleRequest buildMutateThreadLifecycleRequest(const QString &requestId, const QString &threadId,
                                                                      qint64 expectedVersion,
                                                                      llmpb::ThreadLifecycleAction action);

// Built only after the user confirmed on screen.
llmpb::PurgeThreadRequest buildPurgeThreadRequest(const QString &requestId, const QString &threadId,
                                                  qint64 expectedVersion, llmpb::ThreadPurgeScope scope);
llmpb::ClearThreadMessagesRequest buildClearThreadMessagesRequest(const QString &requestId, const QString &threadId,
                                                                  qint64 expectedVersion);

llmpb::ListThreadMessagesRequest buildListThreadMessagesRequest(const QString &threadId, const QString &pageToken);
llmpb::RateThreadMessageRequest buildRateThreadMessageRequest(const QString &threadId, const QString &messageId,
                                                              int rating);

// A blank request id is replaced by a fresh one.
llmpb::CompactThreadRequest buildCompactThreadRequest(const QString &requestId, const QString &threadId,
                                                      qint64 expectedThreadVersion);
llmpb::ListThreadCheckpointsRequest buildListThreadCheckpointsRequest(const QString &threadId,
                                                                      const QString &pageToken);
// "invalid checkpoint restore preview request"
llmpb::PreviewThreadCheckpointRestoreRequest buildPreviewThreadCheckpointRestoreRequest(const QString &threadId,
                                                                                        const QString &checkpointId);
// "invalid checkpoint restore request": ids non-blank, thread version above 0,
// history revision 0 or more.
llmpb::RestoreThreadCheckpointRequest buildRestoreThreadCheckpointRequest(const QString &requestId,
                                                                          const QString &threadId,
                                                                          const QString &checkpointId,
                                                                          qint64 expectedThreadVersion,
                                                                          qint64 expectedHistoryRevision);
// "invalid checkpoint retry request"
llmpb::RetryThreadCheckpointRequest buildRetryThreadCheckpointRequest(const QString &requestId, const QString &threadId,
                                                                      const QString &failedCheckpointId,
                                                                      qint64 expectedThreadVersion);

// "invalid collaboration activity query"
llmpb::ListThreadCollaborationRequest buildListThreadCollaborationRequest(const QString &threadId,
                                                                          llmpb::AgentMessageDirection direction,
                                                                          const QString &pageToken, bool unreadOnly,
                                                                          bool needsAttentionOnly);
// "invalid collaboration activity cursor"; always both directions.
llmpb::WatchThreadCollaborationRequest buildWatchThreadCollaborationRequest(const QString &threadId,
                                                                            qint64 afterActivitySequence);
// "invalid collaboration read request" unless 1 to 100 ids remain after
// trimming, dropping empty ones and removing duplicates.
llmpb::MarkAgentMessagesReadRequest buildMarkAgentMessagesReadRequest(const QString &threadId,
                                                                      const QStringList &messageIds);
