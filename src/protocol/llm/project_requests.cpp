/*
 * Translates between project messages and the plain value structs of the client, and builds the
 * requests that change projects and their memories. The readers fill in defaults for absent parts;
 * the builders that check their input do so before they create a message, so a throw leaves
 * nothing half built. Memory mutations send the item's state as the caller holds it next to a new
 * request id. For an import, readProjectMemoryFile turns file bytes into a bundle, which then goes
 * into the preview request and the import request.
 */
#include "protocol/llm/project_requests.h"

#include "base/errors.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/validating_decoder.h"

namespace {

// An empty buffer parses as a valid message with no fields set, so the decoder alone would not
// turn an empty file away.
constexpr qsizetype kMinMemoryFileBytes = 1;
constexpr qsizetype kMaxMemoryFileBytes = 524'288;
// Counted in UTF-16 units, as QString::size() does: a character outside the basic plane takes two,
// and the UTF-8 text on the wire can be longer than 4096 bytes.
constexpr qsizetype kMaxCorrectedTextLength = 4096;

// Both ends belong to the range. NaN fails because both comparisons are false for it, and int
// arguments convert to double without loss.
void requireRange(double value, double low, double high, const char *name)
{
    requireArgument(value >= low && value <= high, name);
}

} // namespace

// The fallback is all or nothing. Once the settings message is present its fields are taken as
// they stand: a stored max_tokens of 0 comes back as 0, not 262,144, and buildProjectSettings
// would refuse it.
ProjectSettingsValues projectSettingsOf(const llmpb::Project &project)
{
    if (!project.has_settings())
        return {};
    const llmpb::ProjectSettings &settings = project.settings();
    return {.temperature = settings.temperature(),
            .maxTokens = settings.max_tokens(),
            .topP = settings.top_p(),
            .frequencyPenalty = settings.frequency_penalty(),
            .candidateMemoryTtlDays = int(settings.candidate_memory_ttl_days())};
}

AgentConfigValues agentConfigOf(const llmpb::Project &project)
{
    if (!project.has_agent_config())
        return {};
    const llmpb::AgentConfig &config = project.agent_config();
    return {.maxSteps = config.max_steps(),
            .requireStepApproval = config.require_step_approval(),
            .summaryStyle = fromWire(config.summary_style()),
            .codingEnabled = config.coding_enabled()};
}

// A project without a reviewer gets the config built for no provider, so absent and switched off
// look the same to callers.
llmpb::ApprovalReviewerConfig approvalReviewerOf(const llmpb::Project &project)
{
    if (project.has_approval_reviewer())
        return project.approval_reviewer();
    return buildApprovalReviewerConfig(std::nullopt);
}

std::optional<tessaramundelion::client::common::ErrorCode> workspaceFailureCode(const llmpb::WorkspaceInfo &workspace)
{
    namespace common = tessaramundelion::client::common;
    if (!workspace.has_failure())
        return std::nullopt;
    const common::ErrorCode code = workspace.failure().code();
    // A failure is known to be present here, so the result has to name an error: passing on
    // success or unspecified would contradict it. The validity check is needed because an enum
    // field can hold a number this build has no name for.
    if (!common::ErrorCode_IsValid(code) || code == common::ERROR_CODE_UNSPECIFIED
        || code == common::ERROR_CODE_SUCCESS)
        return common::ERROR_CODE_INTERNAL_ERROR;
    return code;
}

// The checks run in field order and the first one to fail throws, so with temperature 3 and topP 2
// only "temperature" is reported.
llmpb::ProjectSettings buildProjectSettings(const ProjectSettingsValues &values)
{
    requireRange(values.temperature, 0.0, 2.0, "temperature");
    requireRange(values.maxTokens, 1, 1'048'576, "maxTokens");
    requireRange(values.topP, 0.0, 1.0, "topP");
    requireRange(values.frequencyPenalty, -2.0, 2.0, "frequencyPenalty");
    requireRange(values.candidateMemoryTtlDays, 1, 365, "candidateMemoryTtlDays");
    llmpb::ProjectSettings settings;
    // Narrowed only after the check. The limits are exact in float, so rounding cannot carry an
    // accepted value past them, but 0.7 becomes about 0.699999988 and does not compare equal to
    // the double 0.7 when read back.
    settings.set_temperature(float(values.temperature));
    settings.set_max_tokens(values.maxTokens);
    settings.set_top_p(float(values.topP));
    settings.set_frequency_penalty(float(values.frequencyPenalty));
    // The cast cannot wrap a negative number, since the value was checked to be 1 to 365 above.
    settings.set_candidate_memory_ttl_days(uint32_t(values.candidateMemoryTtlDays));
    return settings;
}

// Only the step count is range checked; the summary style goes out as given.
llmpb::AgentConfig buildAgentConfig(const AgentConfigValues &values)
{
    requireRange(values.maxSteps, 1, 50, "maxSteps");
    llmpb::AgentConfig config;
    config.set_max_steps(values.maxSteps);
    config.set_planning_provider_id(std::string());
    config.set_require_step_approval(values.requireStepApproval);
    config.set_summary_style(toWire(values.summaryStyle));
    config.set_coding_enabled(values.codingEnabled);
    return config;
}

// Whether the optional holds a value picks the mode, not the text in it: an engaged but empty id
// still selects the loopback mode.
llmpb::ApprovalReviewerConfig buildApprovalReviewerConfig(const std::optional<QString> &providerId)
{
    llmpb::ApprovalReviewerConfig config;
    if (providerId) {
        config.set_mode(llmpb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
        config.set_provider_id(toWire(*providerId));
    } else {
        config.set_mode(llmpb::APPROVAL_REVIEWER_MODE_DISABLED);
    }
    return config;
}

// Each member is tested for presence, not content, so an engaged empty title is sent as an empty
// title. An update holding only a title yields a request with the project id and that title.
llmpb::UpdateProjectRequest buildUpdateProjectRequest(const QString &projectId, const ProjectUpdate &update)
{
    llmpb::UpdateProjectRequest request;
    request.set_project_id(toWire(projectId));
    if (update.title)
        request.set_title(toWire(*update.title));
    if (update.providerId)
        request.set_provider_id(toWire(*update.providerId));
    if (update.systemPrompt)
        request.set_system_prompt(toWire(*update.systemPrompt));
    // The message is copied whole, so the caller has to fill in all settings and not just the one
    // that changed. The same goes for the agent config and the reviewer below.
    if (update.settings)
        *request.mutable_settings() = *update.settings;
    if (update.agentMode)
        request.set_agent_mode(*update.agentMode);
    if (update.agentConfig)
        *request.mutable_agent_config() = *update.agentConfig;
    if (update.approvalReviewer)
        *request.mutable_approval_reviewer() = *update.approvalReviewer;
    // An empty list on the wire leaves the selection unchanged; only the flag empties it.
    if (update.selectedToolIds) {
        // Three cases: no list sets neither field, an empty list sets only the flag, and a list of
        // two ids appends both and leaves the flag alone.
        if (update.selectedToolIds->isEmpty())
            request.set_clear_selected_tool_ids(true);
        else
            appendWire(request.mutable_selected_tool_ids(), *update.selectedToolIds);
    }
    // Skills follow the same three cases with a flag of their own, so one selection can be emptied
    // while the other is replaced.
    if (update.selectedSkillIds) {
        if (update.selectedSkillIds->isEmpty())
            request.set_clear_selected_skill_ids(true);
        else
            appendWire(request.mutable_selected_skill_ids(), *update.selectedSkillIds);
    }
    return request;
}

llmpb::ListProjectsRequest buildListProjectsRequest(const QString &pageToken)
{
    llmpb::ListProjectsRequest request;
    request.set_page_size(50);
    request.set_page_token(toWire(pageToken));
    request.set_include_archived(false);
    return request;
}

// Spaces around the id are dropped here, whereas buildApprovalReviewerConfig sends the id as it
// receives it.
llmpb::ValidateApprovalReviewerRequest buildValidateApprovalReviewerRequest(const QString &providerId)
{
    llmpb::ValidateApprovalReviewerRequest request;
    request.set_provider_id(toWire(providerId.trimmed()));
    return request;
}

// The request id comes from the caller, unlike in the memory mutations below, so the caller
// decides whether a repeated attempt carries the same id.
llmpb::DeleteProjectRequest buildDeleteProjectRequest(const QString &requestId, const QString &projectId,
                                                      llmpb::ProjectWorkspaceDisposition disposition)
{
    llmpb::DeleteProjectRequest request;
    request.set_request_id(toWire(requestId));
    request.set_project_id(toWire(projectId));
    request.set_workspace_disposition(disposition);
    // Set without asking anyone: the user's consent has to be obtained before this request is
    // built.
    request.set_confirmed(true);
    return request;
}

llmpb::GetProjectConceptGraphRequest buildProjectConceptGraphRequest(const QString &projectId)
{
    llmpb::GetProjectConceptGraphRequest request;
    request.set_project_id(toWire(projectId));
    // Fixed limits: callers cannot ask for a larger graph through this function.
    request.set_max_nodes(40);
    request.set_max_edges(80);
    return request;
}

// Both filters are copied in the given order with duplicates kept, and an empty list adds no
// entries. Paging works with a cursor message handed back whole, not with a page token as in
// buildListProjectsRequest.
llmpb::ListProjectMemoriesRequest buildListProjectMemoriesRequest(
    const QString &projectId, const QList<llmpb::WorkspaceMemoryTrustLevel> &trustLevels,
    const QList<llmpb::WorkspaceMemoryStatus> &statuses, int pageSize, bool includeExpired,
    const std::optional<llmpb::ProjectMemoryCursor> &cursor)
{
    requireArgument(pageSize >= 1 && pageSize <= 200, "pageSize");
    llmpb::ListProjectMemoriesRequest request;
    request.set_project_id(toWire(projectId));
    for (llmpb::WorkspaceMemoryTrustLevel level : trustLevels)
        request.add_trust_levels(level);
    request.set_page_size(pageSize);
    for (llmpb::WorkspaceMemoryStatus status : statuses)
        request.add_statuses(status);
    request.set_include_expired(includeExpired);
    if (cursor)
        *request.mutable_cursor() = *cursor;
    return request;
}

// Confirming means raising the trust level to verified. The id is taken from freshRequestId() on
// each build, so a retry that should keep its id has to reuse the built message. The item's status
// is not looked at.
llmpb::SetProjectMemoryTrustRequest buildConfirmProjectMemoryRequest(const QString &projectId,
                                                                     const ProjectMemoryItemState &item)
{
    llmpb::SetProjectMemoryTrustRequest request;
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    request.set_item_id(toWire(item.itemId));
    // The level the caller last saw, not the new one, which is set separately below.
    request.set_expected_trust_level(item.trustLevel);
    request.set_expected_updated_at(item.updatedAt);
    request.set_trust_level(llmpb::WORKSPACE_MEMORY_TRUST_LEVEL_VERIFIED);
    return request;
}

llmpb::RevokeProjectMemoryRequest buildRevokeProjectMemoryRequest(const QString &projectId,
                                                                  const ProjectMemoryItemState &item)
{
    // Thrown before an id is taken. The check also makes the constant expected status below agree
    // with the item.
    if (item.status != llmpb::WORKSPACE_MEMORY_STATUS_ACTIVE)
        throw StateError(QStringLiteral("Only active memory can be revoked"));
    llmpb::RevokeProjectMemoryRequest request;
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    request.set_item_id(toWire(item.itemId));
    request.set_expected_trust_level(item.trustLevel);
    request.set_expected_updated_at(item.updatedAt);
    request.set_expected_status(llmpb::WORKSPACE_MEMORY_STATUS_ACTIVE);
    request.set_reason(llmpb::WORKSPACE_MEMORY_REVOCATION_REASON_USER_REQUEST);
    return request;
}

llmpb::CorrectProjectMemoryRequest buildCorrectProjectMemoryRequest(const QString &projectId,
                                                                    const ProjectMemoryItemState &item,
                                                                    const QString &correctedText)
{
    // The trimmed text is both measured and sent, so blank input is refused and 4096 letters
    // followed by a newline are accepted.
    const QString text = correctedText.trimmed();
    // One message covers all three failures, so a caller cannot tell an inactive item from an
    // empty or overlong text.
    requireArgument(item.status == llmpb::WORKSPACE_MEMORY_STATUS_ACTIVE && !text.isEmpty()
                        && text.size() <= kMaxCorrectedTextLength,
                    "Active memory and corrected text are required");
    llmpb::CorrectProjectMemoryRequest request;
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    request.set_item_id(toWire(item.itemId));
    request.set_expected_trust_level(item.trustLevel);
    request.set_expected_updated_at(item.updatedAt);
    request.set_expected_status(llmpb::WORKSPACE_MEMORY_STATUS_ACTIVE);
    request.set_corrected_text(toWire(text));
    // The target text is the item's own, passed through unchanged; only the corrected text comes
    // from the user.
    request.set_corrected_target_text(toWire(item.targetText));
    return request;
}

// Neither checks nor sends the status, so an item that can no longer be revoked or corrected can
// still be forgotten.
llmpb::ForgetProjectMemoryRequest buildForgetProjectMemoryRequest(const QString &projectId,
                                                                  const ProjectMemoryItemState &item)
{
    llmpb::ForgetProjectMemoryRequest request;
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    request.set_item_id(toWire(item.itemId));
    request.set_expected_trust_level(item.trustLevel);
    request.set_expected_updated_at(item.updatedAt);
    return request;
}

llmpb::RebuildProjectMemoryIndexRequest buildRebuildProjectMemoryIndexRequest(const QString &projectId)
{
    llmpb::RebuildProjectMemoryIndexRequest request;
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    request.set_confirmed(true);
    return request;
}

llmpb::ProjectMemoryImportBundle readProjectMemoryFile(QByteArrayView bytes)
{
    // Tested before the bytes are copied for the decoder, so an oversized file costs neither the
    // copy nor the parse.
    requireArgument(bytes.size() >= kMinMemoryFileBytes && bytes.size() <= kMaxMemoryFileBytes,
                    "Invalid project memory import file size");
    // Checked against the schema: the stock parser files a mistyped field among the unknown ones.
    std::optional<llmpb::ProjectMemoryImportBundle> bundle =
        decodeAs<llmpb::ProjectMemoryImportBundle>(QByteArray(bytes.data(), bytes.size()));
    if (!bundle)
        throw FormatError(QStringLiteral("Invalid project memory protobuf bundle"));
    // Dereferencing the moved optional gives an rvalue, so the bundle is moved out and not copied.
    return *std::move(bundle);
}

// Carries no request id and no confirmation, unlike the import request below. The bundle is not
// checked again here.
llmpb::PreviewProjectMemoryImportRequest buildPreviewProjectMemoryImportRequest(
    const QString &projectId, const llmpb::ProjectMemoryImportBundle &bundle)
{
    llmpb::PreviewProjectMemoryImportRequest request;
    request.set_project_id(toWire(projectId));
    *request.mutable_bundle() = bundle;
    return request;
}

llmpb::ImportProjectMemoriesRequest buildImportProjectMemoriesRequest(const QString &projectId,
                                                                      const llmpb::ProjectMemoryImportBundle &bundle,
                                                                      const QString &expectedPlanSha256)
{
    llmpb::ImportProjectMemoriesRequest request;
    request.set_request_id(toWire(freshRequestId()));
    request.set_project_id(toWire(projectId));
    *request.mutable_bundle() = bundle;
    // The hash is passed on as given; it is neither computed from the bundle nor compared with it
    // here.
    request.set_expected_plan_sha256(toWire(expectedPlanSha256));
    request.set_confirmed(true);
    return request;
}
