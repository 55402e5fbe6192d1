#pragma once

#include "protocol/llm/llm_messages.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

llmpb::ListConnectorActionsRequest buildListConnectorActionsRequest(const QString &runId);
// The action an approval resolution names: id, approval and digest, nothing else.
llmpb::ConnectorAction buildConnectorActionReference(const QString &actionId, const QString &approvalId,
                                                     const QByteArray &actionSha256);
llmpb::GetRunPlanGraphRequest buildRunPlanGraphRequest(const QString &runId);
llmpb::ListRunPlanRevisionsRequest buildListRunPlanRevisionsRequest(const QString &runId, const QString &pageToken);
// The pairing's lifetime is left to the service.
llmpb::CreateRemotePairingRequest buildCreateRemotePairingRequest(const QString &requestId, const QString &projectId,
                                                                  const QString &threadId, const QString &runId,
                                                                  const QString &pairingCode);

// The account state under which routes are read.
routepb::ExecutionRouteReadAuthority buildExecutionRouteReadAuthority(const QString &profileId,
                                                                      quint64 profileGeneration, const QString &spaceId,
                                                                      quint64 spaceRevision);
// `after` only for a further page.
routepb::ListExecutionRoutesForRunRequest buildListExecutionRoutesForRunRequest(
    const QString &runId, const routepb::ExecutionRouteReadAuthority &authority,
    const std::optional<routepb::ExecutionRouteRunCursor> &after);
