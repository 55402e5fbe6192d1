/*
 * Declares the functions that build control keys from identifiers, in two groups. The larger one
 * comes from a list macro that holds name and prefix once; it is expanded into declarations here
 * and into definitions in the .cpp, so the two cannot drift apart. Functions that join several
 * ids, end in fixed text or keep the id as given do not fit that list and are declared by hand.
 * The code that names a control and the code that looks it up must pass the same ids in the same
 * order, and a changed prefix renames every control that uses it.
 */
#pragma once

#include <QtCore/QString>

// Keys of the form prefix + slug(identifier): factory name and prefix.
#define MCP_DEBUG_KEY_PREFIXES(X)                                                                                      \
    X(completedDownload, "completed_download_")                                                                        \
    X(convertLiteTool, "convert_lite_tool_")                                                                           \
    X(documentLiteTool, "document_lite_tool_")                                                                         \
    X(fileReportEntry, "file_report_entry_")                                                                           \
    X(homeFeature, "home_feature_")                                                                                    \
    X(imageOverlayLayer, "image_overlay_layer_")                                                                       \
    X(imageToolQuickAction, "image_tool_quick_")                                                                       \
    X(knowledgeActions, "knowledge_actions_")                                                                          \
    X(knowledgeDeleteAction, "knowledge_delete_action_")                                                               \
    X(knowledgeDeleteCancel, "knowledge_delete_cancel_")                                                               \
    X(knowledgeDeleteConfirm, "knowledge_delete_confirm_")                                                             \
    X(knowledgeDeleteNameInput, "knowledge_delete_name_")                                                              \
    X(lanComputeAuditRecord, "lan_compute_audit_record_")                                                              \
    X(llmCheckpointItem, "llm_checkpoint_item_")                                                                       \
    X(llmCheckpointPreview, "llm_checkpoint_preview_")                                                                 \
    X(llmCheckpointRestore, "llm_checkpoint_restore_")                                                                 \
    X(llmCheckpointRetry, "llm_checkpoint_retry_")                                                                     \
    X(llmExecutionRouteReceipt, "llm_execution_route_receipt_")                                                        \
    X(llmForkFromMessage, "llm_fork_from_message_")                                                                    \
    X(llmGoalCriterion, "llm_goal_criterion_")                                                                         \
    X(llmGoalCriterionConfirm, "llm_goal_criterion_confirm_")                                                          \
    X(llmGoalCriterionEvidence, "llm_goal_criterion_evidence_")                                                        \
    X(llmGuideSubAgent, "llm_guide_sub_agent_")                                                                        \
    X(llmInterruptSubAgent, "llm_interrupt_sub_agent_")                                                                \
    X(llmProjectActions, "llm_project_actions_")                                                                       \
    X(llmProjectDeleteAction, "llm_project_delete_action_")                                                            \
    X(llmProjectDeleteCancel, "llm_project_delete_cancel_")                                                            \
    X(llmProjectDeleteConfirm, "llm_project_delete_confirm_")                                                          \
    X(llmProjectDeleteDisposition, "llm_project_delete_disposition_")                                                  \
    X(llmProjectDeleteExecute, "llm_project_delete_execute_")                                                          \
    X(llmProjectDeleteNameInput, "llm_project_delete_name_")                                                           \
    X(llmProjectExpand, "llm_project_expand_")                                                                         \
    X(llmProjectInboxMarkRead, "llm_project_inbox_read_")                                                              \
    X(llmProjectInboxOpen, "llm_project_inbox_open_")                                                                  \
    X(llmProjectMemoryCard, "llm_project_memory_card_")                                                                \
    X(llmProjectMemoryConfirm, "llm_project_memory_confirm_")                                                          \
    X(llmProjectMemoryCorrect, "llm_project_memory_correct_")                                                          \
    X(llmProjectMemoryForget, "llm_project_memory_forget_")                                                            \
    X(llmProjectMemoryHistoryItem, "llm_project_memory_history_item_")                                                 \
    X(llmProjectMemoryRevoke, "llm_project_memory_revoke_")                                                            \
    X(llmProjectTaskRetry, "llm_project_task_retry_")                                                                  \
    X(llmProjectTaskTree, "llm_project_task_tree_")                                                                    \
    X(llmRunApproval, "llm_run_approval_")                                                                             \
    X(llmSkillSecretInput, "llm_skill_secret_")                                                                        \
    X(llmTaskSidebarSection, "llm_task_sidebar_section_")                                                              \
    X(llmThreadCollaborationMarkRead, "llm_thread_collaboration_read_")                                                \
    X(llmThreadBranch, "llm_thread_branch_")                                                                           \
    X(llmThreadCollaborationOpen, "llm_thread_collaboration_open_")                                                    \
    X(llmThreadLifecycleFilterValue, "llm_thread_lifecycle_filter_")                                                   \
    X(loginMachineCard, "space_management_machine_")                                                                   \
    X(navRoute, "nav_")                                                                                                \
    X(p2pRelayEndpointDelete, "p2p_relay_endpoint_delete_")                                                            \
    X(p2pRelayEndpointSwitch, "p2p_relay_endpoint_switch_")                                                            \
    X(personaPreset, "persona_preset_")                                                                                \
    X(ragReferenceDownload, "rag_reference_download_")                                                                 \
    X(remoteControlDevice, "remote_control_device_")                                                                   \
    X(remoteControlRevoke, "remote_control_revoke_")                                                                   \
    X(remoteControlRevokeConfirm, "remote_control_revoke_confirm_")                                                    \
    X(spaceActions, "space_management_actions_")                                                                       \
    X(spaceCard, "space_management_card_")                                                                             \
    X(spaceDeleteAction, "space_management_delete_action_")                                                            \
    X(spaceDeleteCancel, "space_management_delete_cancel_")                                                            \
    X(spaceDeleteConfirm, "space_management_delete_confirm_")                                                          \
    X(spaceDeleteNameInput, "space_management_delete_name_")                                                           \
    X(supportCase, "support_case_")                                                                                    \
    X(taskGraphButton, "task_graph_")                                                                                  \
    X(textAnalysisAssetSyncGuideAction, "text_analysis_asset_sync_guide_")                                             \
    X(textAnalysisAssetSyncPeer, "text_analysis_asset_sync_peer_")                                                     \
    X(textAnalysisAssetSyncPull, "text_analysis_asset_sync_pull_")                                                     \
    X(textTransformCategory, "text_transform_category_")                                                               \
    X(textTransformOption, "text_transform_option_")                                                                   \
    X(userMenuDeleteProfile, "user_menu_delete_profile_")                                                              \
    X(userMenuDeleteProfileNameInput, "user_menu_delete_profile_name_")                                                \
    X(userMenuProfile, "user_menu_profile_")                                                                           \
    /* end */

// Stable keys (objectNames) that UI automation finds controls by. A key is
// built from a fixed prefix and the slug of an item's identifier, so an item
// keeps its key whatever its display name or language.
// The keys that are one fixed text live in the tables of core/debug/keys/,
// one header per area, so a new key rebuilds only the files of its area.
namespace MCPDebugKeys {

// Lower-case ASCII letters, digits and single underscores; "root" when empty.
QString slug(const QString &identifier);

// The prefix goes unused here, but the parameter must stay, because each list entry passes two
// arguments. The .cpp hands the same list a macro that uses both.
#define MCP_DEBUG_KEY_DECLARE(name, prefix) QString name(const QString &id);
// X(navRoute, "nav_") becomes QString navRoute(const QString &id); and its definition turns "Home
// Page" into "nav_home_page". A new key of this form needs only a new list entry. The list macro
// itself stays defined after this point, since the .cpp expands it again.
MCP_DEBUG_KEY_PREFIXES(MCP_DEBUG_KEY_DECLARE)
#undef MCP_DEBUG_KEY_DECLARE

QString llmThreadLifecycleAction(const QString &a, const QString &b);
// The word "retry" in the prefix sets this apart from llmThreadLifecycleAction for the same pair:
// ("T1", "Stop") gives "llm_thread_lifecycle_retry_t1_stop" here and
// "llm_thread_lifecycle_t1_stop" there.
QString llmThreadLifecycleRetry(const QString &a, const QString &b);
// Uses the same prefix as llmRunApproval, so the key is that function's key for a, followed by "_"
// and the slug of b: ("Run 7", "Yes") gives "llm_run_approval_run_7_yes".
QString llmRunApprovalDecision(const QString &a, const QString &b);
// An empty id is not dropped but becomes "root": ("Mail", "") gives
// "plugin_notice_open_mail_root". Swapping a and b gives another key.
QString pluginNoticeOpen(const QString &a, const QString &b);
// The fixed word between the two slugs tells actions from fields: ("Split PDF", "Run") gives
// "document_tool_split_pdf_action_run".
QString documentToolAction(const QString &tool, const QString &action);
// Built like documentToolAction but with "_field_" in the middle, so an action and a field of the
// same name on one tool keep different keys.
QString documentToolField(const QString &tool, const QString &field);
// The ids are joined in the order given: ("Work", "P 1", "T-2") gives
// "llm_task_sidebar_work_p_1_t_2". The underscores between ids look like those inside a slug, so a
// key is for comparing, not for splitting back into its ids.
QString llmTaskSidebarThread(const QString &a, const QString &b, const QString &c);
// For the same three ids this differs from llmTaskSidebarThread only by "menu_" after the common
// start, so a thread and its menu can be named from the same values.
QString llmTaskSidebarThreadMenu(const QString &a, const QString &b, const QString &c);
// The id sits in the middle and the operation at the end: "U-12" gives
// "meeting_utterance_u_12_edit". The tail is fixed text and is not slugged.
QString meetingUtteranceEdit(const QString &a);
// Shares its start with the edit key of the same utterance; only the tail "_copy" tells them
// apart.
QString meetingUtteranceCopy(const QString &a);
// Begins with the whole key of meetingUtteranceEdit: "U-12" gives
// "meeting_utterance_u_12_edit_cancel". A lookup has to compare complete keys, as a match on the
// beginning would find this one too.
QString meetingUtteranceEditCancel(const QString &a);
// Also extends the edit key, here by "_confirm", so the same need for a complete comparison holds.
QString meetingUtteranceEditConfirm(const QString &a);
// The prefix is added even when the id repeats its words: "Speaker 2" gives
// "meeting_speaker_speaker_2_merge".
QString meetingSpeakerMerge(const QString &a);
// Ends in "_edit" like meetingUtteranceEdit; the prefix keeps a speaker and an utterance with
// equal ids apart.
QString meetingSpeakerEdit(const QString &a);
// Has the plain prefix and slug form of the list but is written by hand, so a change of its
// signature must be made here and in the .cpp. "Trim/Cut" gives "video_lite_tool_trim_cut".
QString videoLiteTool(const QString &tool);
// These three keep the identifier unchanged.
QString analysisRuleAdd(const QString &a);
// "Rule A/1" gives "analysis-rule-save-Rule A/1", with hyphens in the prefix and the id's case and
// signs kept. A lookup must therefore use the exact spelling of the id, where slugged keys would
// accept "rule a 1" as well.
QString analysisRuleSave(const QString &a);
// The prefix has underscores like the slugged keys, yet the id is raw: "docs/Guide.md" gives
// "llm_run_instruction_source_docs/Guide.md". An empty id leaves the prefix alone, not "root".
QString llmRunInstructionSource(const QString &a);

} // namespace MCPDebugKeys
