/*
 * Builds the request messages for connector actions, run plans, remote pairing and execution
 * routes. Texts pass through toWire, while numbers are copied as they are; no argument is checked
 * here. For routes, buildExecutionRouteReadAuthority is called first and its result is handed to
 * buildListExecutionRoutesForRunRequest.
 */
#include "protocol/llm/connector_requests.h"

#include "protocol/llm/wire_text.h"

namespace {

// Shared by the connector action list and the execution route list. The plan revision list sets
// its own size, so a change here does not reach it.
constexpr int kConnectorPageSize = 100;

} // namespace

llmpb::ListConnectorActionsRequest buildListConnectorActionsRequest(const QString &runId)
{
    llmpb::ListConnectorActionsRequest request;
    request.set_run_id(toWire(runId));
    request.set_page_size(kConnectorPageSize);
    return request;
}

llmpb::ConnectorAction buildConnectorActionReference(const QString &actionId, const QString &approvalId,
                                                     const QByteArray &actionSha256)
{
    llmpb::ConnectorAction action;
    action.set_action_id(toWire(actionId));
    action.set_approval_id(toWire(approvalId));
    // The digest is raw bytes, not text. Passing the length keeps zero bytes inside it, where a
    // plain C string would end at the first one.
    action.set_action_sha256(actionSha256.constData(), size_t(actionSha256.size()));
    return action;
}

llmpb::GetRunPlanGraphRequest buildRunPlanGraphRequest(const QString &runId)
{
    llmpb::GetRunPlanGraphRequest request;
    request.set_run_id(toWire(runId));
    return request;
}

llmpb::ListRunPlanRevisionsRequest buildListRunPlanRevisionsRequest(const QString &runId, const QString &pageToken)
{
    llmpb::ListRunPlanRevisionsRequest request;
    request.set_run_id(toWire(runId));
    request.set_page_size(100);
    // The token goes in as given, unlike the route list below, which continues from a cursor
    // message.
    request.set_page_token(toWire(pageToken));
    return request;
}

llmpb::CreateRemotePairingRequest buildCreateRemotePairingRequest(const QString &requestId, const QString &projectId,
                                                                  const QString &threadId, const QString &runId,
                                                                  const QString &pairingCode)
{
    llmpb::CreateRemotePairingRequest request;
    request.set_request_id(toWire(requestId));
    request.set_project_id(toWire(projectId));
    request.set_thread_id(toWire(threadId));
    request.set_run_id(toWire(runId));
    request.set_pairing_code(toWire(pairingCode));
    return request;
}

routepb::ExecutionRouteReadAuthority buildExecutionRouteReadAuthority(const QString &profileId,
                                                                      quint64 profileGeneration, const QString &spaceId,
                                                                      quint64 spaceRevision)
{
    routepb::ExecutionRouteReadAuthority authority;
    // The profile and space are each named by an id plus a number, the generation or the revision,
    // so all four values should come from the same account state.
    authority.set_expected_profile_id(toWire(profileId));
    authority.set_expected_profile_generation(profileGeneration);
    authority.set_expected_space_id(toWire(spaceId));
    authority.set_expected_space_revision(spaceRevision);
    return authority;
}

routepb::ListExecutionRoutesForRunRequest buildListExecutionRoutesForRunRequest(
    const QString &runId, const routepb::ExecutionRouteReadAuthority &authority,
    const std::optional<routepb::ExecutionRouteRunCursor> &after)
{
    routepb::ListExecutionRoutesForRunRequest request;
    request.set_run_id(toWire(runId));
    *request.mutable_authority() = authority;
    request.set_page_size(kConnectorPageSize);
    // Calling mutable_after would mark the field as present even with an empty cursor, so it is
    // left untouched for the first page.
    if (after)
        *request.mutable_after() = *after;
    return request;
}
