/*
 * Pins the text of the debug keys that MCPDebugKeys builds from runtime identifiers. One table
 * feeds raw identifiers to slug() and fixes its normalisation rules; the other wraps each key
 * factory, with its arguments, in a callable taking no arguments, so that factories of one, two or
 * three parameters can share a single test body. Most factory rows expect a fixed prefix followed
 * by the slug of the argument, while the last few expect the argument unchanged. The expected
 * strings are mostly written out in full, so changing a prefix, a suffix or the slug rules fails
 * the rows concerned.
 */
#include "core/debug/keys/shell.h"
#include "core/debug/keys/video_tools.h"
#include "core/debug/mcp_debug_keys.h"
#include "support/app_test.h"

#include <QtTest/QTest>

#include <functional>

using KeyFn = std::function<QString()>;
// Test data columns are stored through Qt's meta-type system, which has to know KeyFn before
// addColumn and QFETCH can use it. The macro must sit at global scope, which is why it and the
// alias stay outside the unnamed namespace below.
Q_DECLARE_METATYPE(KeyFn)

namespace {

// Binds one argument to a factory and postpones the call until the test body runs. The pointer
// type is exact, so a factory whose return type or parameter list changes no longer compiles here.
KeyFn key1(QString (*fn)(const QString &), QString a)
{
    // Captured by value because the callable is stored in the table and invoked after this
    // function has returned; a reference to the parameter would dangle by then.
    return [fn, a] { return fn(a); };
}

// Same deferral for two-part keys. The arguments are passed on in the order given, and that order
// decides where each part lands in the key.
KeyFn key2(QString (*fn)(const QString &, const QString &), QString a, QString b)
{
    return [fn, a, b] { return fn(a, b); };
}

// Three-part variant, again holding its own copies of the strings so the row does not depend on
// the temporaries that created it.
KeyFn key3(QString (*fn)(const QString &, const QString &, const QString &), QString a, QString b, QString c)
{
    return [fn, a, b, c] { return fn(a, b, c); };
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data fills the table for
// the slot with the same base name and runs before it. Renaming one of a pair without the other
// breaks that link.
class TestMcpDebugKeys final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slug_data();
    void slug();
    void factories_data();
    void factories();
};

void TestMcpDebugKeys::slug_data()
{
    // Column names and types must agree with the QFETCH calls in slug(). The plain literals below
    // are converted from UTF-8 to QString, which suits these columns and lets Chinese text be
    // written directly.
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("words") << "Hello World!" << "hello_world";
    // Runs of separators collapse to one underscore and those at either end disappear: the leading
    // pair goes, A becomes a, the middle pair becomes a single underscore, and the trailing pair
    // goes.
    QTest::newRow("underscores") << "__A__b__" << "a_b";
    // Nothing here survives as an ASCII letter or digit, so the result would be empty and the
    // fallback "root" is expected instead. The slash and empty rows below reach the same fallback.
    QTest::newRow("chinese only") << "图片工具" << "root";
    QTest::newRow("slash") << "/" << "root";
    QTest::newRow("empty") << "" << "root";
    // The leading slash leaves no underscore at the front, while the hyphen between the words
    // becomes one.
    QTest::newRow("route") << "/image-tools" << "image_tools";
    QTest::newRow("punctuation and case") << "A-B" << "a_b";
    // A character outside ASCII acts as a separator rather than vanishing: the first one is
    // trimmed at the edge, but the one between A and b leaves an underscore, giving a_b and not
    // ab.
    QTest::newRow("mixed scripts") << "图A片b" << "a_b";
    // Being a letter is not enough to be kept. The accented capital is neither lowercased nor
    // reduced to a plain a; it counts as a leading separator and is trimmed, leaving b.
    QTest::newRow("non-ascii letter") << "Äb" << "b";
    // clang-format on
}

void TestMcpDebugKeys::slug()
{
    QFETCH(QString, identifier);
    QFETCH(QString, expected);
    QCOMPARE(MCPDebugKeys::slug(identifier), expected);
}

// Builds the callables without running them; the factory under test is called later in
// factories(). The exceptions are the few rows whose expected value itself comes from another
// MCPDebugKeys function, which is evaluated here.
void TestMcpDebugKeys::factories_data()
{
    QTest::addColumn<KeyFn>("key");
    QTest::addColumn<QString>("expected");
    // The expected side is the dedicated constant rather than a literal, so this row and the next
    // prove that the generic route factory agrees with the named keys, whatever their text is. The
    // literal nav_ prefix is pinned by the plain navRoute row further down.
    QTest::newRow("navRoute root") << key1(&MCPDebugKeys::navRoute, QStringLiteral("/")) << MCPDebugKeys::navRoot();
    QTest::newRow("navRoute image tools")
        << key1(&MCPDebugKeys::navRoute, QStringLiteral("/image-tools")) << MCPDebugKeys::navImageTools();
    QTest::newRow("completedDownload") << key1(&MCPDebugKeys::completedDownload, QStringLiteral("Item-1.A"))
                                       << QStringLiteral("completed_download_item_1_a");
    QTest::newRow("convertLiteTool") << key1(&MCPDebugKeys::convertLiteTool, QStringLiteral("Item-1.A"))
                                     << QStringLiteral("convert_lite_tool_item_1_a");
    QTest::newRow("documentLiteTool") << key1(&MCPDebugKeys::documentLiteTool, QStringLiteral("Item-1.A"))
                                      << QStringLiteral("document_lite_tool_item_1_a");
    QTest::newRow("fileReportEntry") << key1(&MCPDebugKeys::fileReportEntry, QStringLiteral("Item-1.A"))
                                     << QStringLiteral("file_report_entry_item_1_a");
    QTest::newRow("homeFeature") << key1(&MCPDebugKeys::homeFeature, QStringLiteral("Item-1.A"))
                                 << QStringLiteral("home_feature_item_1_a");
    QTest::newRow("imageOverlayLayer") << key1(&MCPDebugKeys::imageOverlayLayer, QStringLiteral("Item-1.A"))
                                       << QStringLiteral("image_overlay_layer_item_1_a");
    // The prefix is not always the function name in snake case: here it ends at quick, without
    // action. Read the expected literal, not the function name, when searching for a key.
    QTest::newRow("imageToolQuickAction") << key1(&MCPDebugKeys::imageToolQuickAction, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("image_tool_quick_item_1_a");
    QTest::newRow("knowledgeActions") << key1(&MCPDebugKeys::knowledgeActions, QStringLiteral("Item-1.A"))
                                      << QStringLiteral("knowledge_actions_item_1_a");
    QTest::newRow("knowledgeDeleteAction") << key1(&MCPDebugKeys::knowledgeDeleteAction, QStringLiteral("Item-1.A"))
                                           << QStringLiteral("knowledge_delete_action_item_1_a");
    QTest::newRow("knowledgeDeleteCancel") << key1(&MCPDebugKeys::knowledgeDeleteCancel, QStringLiteral("Item-1.A"))
                                           << QStringLiteral("knowledge_delete_cancel_item_1_a");
    QTest::newRow("knowledgeDeleteConfirm") << key1(&MCPDebugKeys::knowledgeDeleteConfirm, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("knowledge_delete_confirm_item_1_a");
    // The key says name where the function says NameInput; the project, space and user menu name
    // inputs below follow the same pattern.
    QTest::newRow("knowledgeDeleteNameInput")
        << key1(&MCPDebugKeys::knowledgeDeleteNameInput, QStringLiteral("Item-1.A"))
        << QStringLiteral("knowledge_delete_name_item_1_a");
    QTest::newRow("lanComputeAuditRecord") << key1(&MCPDebugKeys::lanComputeAuditRecord, QStringLiteral("Item-1.A"))
                                           << QStringLiteral("lan_compute_audit_record_item_1_a");
    // The doubled item is intended by the expectation: the first belongs to the prefix
    // llm_checkpoint_item_ and the second starts the slug of Item-1.A.
    QTest::newRow("llmCheckpointItem") << key1(&MCPDebugKeys::llmCheckpointItem, QStringLiteral("Item-1.A"))
                                       << QStringLiteral("llm_checkpoint_item_item_1_a");
    QTest::newRow("llmCheckpointPreview") << key1(&MCPDebugKeys::llmCheckpointPreview, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("llm_checkpoint_preview_item_1_a");
    QTest::newRow("llmCheckpointRestore") << key1(&MCPDebugKeys::llmCheckpointRestore, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("llm_checkpoint_restore_item_1_a");
    QTest::newRow("llmCheckpointRetry") << key1(&MCPDebugKeys::llmCheckpointRetry, QStringLiteral("Item-1.A"))
                                        << QStringLiteral("llm_checkpoint_retry_item_1_a");
    QTest::newRow("llmExecutionRouteReceipt")
        << key1(&MCPDebugKeys::llmExecutionRouteReceipt, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_execution_route_receipt_item_1_a");
    QTest::newRow("llmForkFromMessage") << key1(&MCPDebugKeys::llmForkFromMessage, QStringLiteral("Item-1.A"))
                                        << QStringLiteral("llm_fork_from_message_item_1_a");
    QTest::newRow("llmGoalCriterion") << key1(&MCPDebugKeys::llmGoalCriterion, QStringLiteral("Item-1.A"))
                                      << QStringLiteral("llm_goal_criterion_item_1_a");
    // Extends the llmGoalCriterion prefix with confirm, placed before the identifier. The
    // sub-action comes ahead of the slug in this family, unlike the meeting keys near the end,
    // where it follows.
    QTest::newRow("llmGoalCriterionConfirm") << key1(&MCPDebugKeys::llmGoalCriterionConfirm, QStringLiteral("Item-1.A"))
                                             << QStringLiteral("llm_goal_criterion_confirm_item_1_a");
    QTest::newRow("llmGoalCriterionEvidence")
        << key1(&MCPDebugKeys::llmGoalCriterionEvidence, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_goal_criterion_evidence_item_1_a");
    QTest::newRow("llmGuideSubAgent") << key1(&MCPDebugKeys::llmGuideSubAgent, QStringLiteral("Item-1.A"))
                                      << QStringLiteral("llm_guide_sub_agent_item_1_a");
    QTest::newRow("llmInterruptSubAgent") << key1(&MCPDebugKeys::llmInterruptSubAgent, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("llm_interrupt_sub_agent_item_1_a");
    QTest::newRow("llmProjectActions") << key1(&MCPDebugKeys::llmProjectActions, QStringLiteral("Item-1.A"))
                                       << QStringLiteral("llm_project_actions_item_1_a");
    QTest::newRow("llmProjectDeleteAction") << key1(&MCPDebugKeys::llmProjectDeleteAction, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("llm_project_delete_action_item_1_a");
    QTest::newRow("llmProjectDeleteCancel") << key1(&MCPDebugKeys::llmProjectDeleteCancel, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("llm_project_delete_cancel_item_1_a");
    QTest::newRow("llmProjectDeleteConfirm") << key1(&MCPDebugKeys::llmProjectDeleteConfirm, QStringLiteral("Item-1.A"))
                                             << QStringLiteral("llm_project_delete_confirm_item_1_a");
    QTest::newRow("llmProjectDeleteDisposition")
        << key1(&MCPDebugKeys::llmProjectDeleteDisposition, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_project_delete_disposition_item_1_a");
    QTest::newRow("llmProjectDeleteExecute") << key1(&MCPDebugKeys::llmProjectDeleteExecute, QStringLiteral("Item-1.A"))
                                             << QStringLiteral("llm_project_delete_execute_item_1_a");
    QTest::newRow("llmProjectDeleteNameInput")
        << key1(&MCPDebugKeys::llmProjectDeleteNameInput, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_project_delete_name_item_1_a");
    QTest::newRow("llmProjectExpand") << key1(&MCPDebugKeys::llmProjectExpand, QStringLiteral("Item-1.A"))
                                      << QStringLiteral("llm_project_expand_item_1_a");
    // MarkRead is shortened to read in the key, parallel to the open key in the next row. The
    // thread collaboration pair below does the same.
    QTest::newRow("llmProjectInboxMarkRead") << key1(&MCPDebugKeys::llmProjectInboxMarkRead, QStringLiteral("Item-1.A"))
                                             << QStringLiteral("llm_project_inbox_read_item_1_a");
    QTest::newRow("llmProjectInboxOpen") << key1(&MCPDebugKeys::llmProjectInboxOpen, QStringLiteral("Item-1.A"))
                                         << QStringLiteral("llm_project_inbox_open_item_1_a");
    QTest::newRow("llmProjectMemoryCard") << key1(&MCPDebugKeys::llmProjectMemoryCard, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("llm_project_memory_card_item_1_a");
    QTest::newRow("llmProjectMemoryConfirm") << key1(&MCPDebugKeys::llmProjectMemoryConfirm, QStringLiteral("Item-1.A"))
                                             << QStringLiteral("llm_project_memory_confirm_item_1_a");
    QTest::newRow("llmProjectMemoryCorrect") << key1(&MCPDebugKeys::llmProjectMemoryCorrect, QStringLiteral("Item-1.A"))
                                             << QStringLiteral("llm_project_memory_correct_item_1_a");
    QTest::newRow("llmProjectMemoryForget") << key1(&MCPDebugKeys::llmProjectMemoryForget, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("llm_project_memory_forget_item_1_a");
    // Another prefix that itself ends in item, so the word appears twice, once from the prefix and
    // once from the sample identifier.
    QTest::newRow("llmProjectMemoryHistoryItem")
        << key1(&MCPDebugKeys::llmProjectMemoryHistoryItem, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_project_memory_history_item_item_1_a");
    QTest::newRow("llmProjectMemoryRevoke") << key1(&MCPDebugKeys::llmProjectMemoryRevoke, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("llm_project_memory_revoke_item_1_a");
    QTest::newRow("llmProjectTaskRetry") << key1(&MCPDebugKeys::llmProjectTaskRetry, QStringLiteral("Item-1.A"))
                                         << QStringLiteral("llm_project_task_retry_item_1_a");
    QTest::newRow("llmProjectTaskTree") << key1(&MCPDebugKeys::llmProjectTaskTree, QStringLiteral("Item-1.A"))
                                        << QStringLiteral("llm_project_task_tree_item_1_a");
    QTest::newRow("llmRunApproval") << key1(&MCPDebugKeys::llmRunApproval, QStringLiteral("Item-1.A"))
                                    << QStringLiteral("llm_run_approval_item_1_a");
    // The prefix stops at secret and does not mention input.
    QTest::newRow("llmSkillSecretInput") << key1(&MCPDebugKeys::llmSkillSecretInput, QStringLiteral("Item-1.A"))
                                         << QStringLiteral("llm_skill_secret_item_1_a");
    QTest::newRow("llmTaskSidebarSection") << key1(&MCPDebugKeys::llmTaskSidebarSection, QStringLiteral("Item-1.A"))
                                           << QStringLiteral("llm_task_sidebar_section_item_1_a");
    QTest::newRow("llmThreadCollaborationMarkRead")
        << key1(&MCPDebugKeys::llmThreadCollaborationMarkRead, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_thread_collaboration_read_item_1_a");
    QTest::newRow("llmThreadCollaborationOpen")
        << key1(&MCPDebugKeys::llmThreadCollaborationOpen, QStringLiteral("Item-1.A"))
        << QStringLiteral("llm_thread_collaboration_open_item_1_a");
    // Uses a state name instead of the shared sample. Archived is lowercased by the slug step, and
    // the word value from the function name does not appear in the key.
    QTest::newRow("llmThreadLifecycleFilterValue")
        << key1(&MCPDebugKeys::llmThreadLifecycleFilterValue, QStringLiteral("Archived"))
        << QStringLiteral("llm_thread_lifecycle_filter_archived");
    // This key lives under space_management_, the same prefix the space rows below use, even
    // though the function name begins with login. Only the following word, machine, separates it
    // from those keys.
    QTest::newRow("loginMachineCard") << key1(&MCPDebugKeys::loginMachineCard, QStringLiteral("Item-1.A"))
                                      << QStringLiteral("space_management_machine_item_1_a");
    QTest::newRow("navRoute") << key1(&MCPDebugKeys::navRoute, QStringLiteral("Item-1.A"))
                              << QStringLiteral("nav_item_1_a");
    QTest::newRow("p2pRelayEndpointDelete") << key1(&MCPDebugKeys::p2pRelayEndpointDelete, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("p2p_relay_endpoint_delete_item_1_a");
    QTest::newRow("p2pRelayEndpointSwitch") << key1(&MCPDebugKeys::p2pRelayEndpointSwitch, QStringLiteral("Item-1.A"))
                                            << QStringLiteral("p2p_relay_endpoint_switch_item_1_a");
    QTest::newRow("personaPreset") << key1(&MCPDebugKeys::personaPreset, QStringLiteral("Item-1.A"))
                                   << QStringLiteral("persona_preset_item_1_a");
    QTest::newRow("ragReferenceDownload") << key1(&MCPDebugKeys::ragReferenceDownload, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("rag_reference_download_item_1_a");
    QTest::newRow("remoteControlDevice") << key1(&MCPDebugKeys::remoteControlDevice, QStringLiteral("Item-1.A"))
                                         << QStringLiteral("remote_control_device_item_1_a");
    QTest::newRow("remoteControlRevoke") << key1(&MCPDebugKeys::remoteControlRevoke, QStringLiteral("Item-1.A"))
                                         << QStringLiteral("remote_control_revoke_item_1_a");
    QTest::newRow("remoteControlRevokeConfirm")
        << key1(&MCPDebugKeys::remoteControlRevokeConfirm, QStringLiteral("Item-1.A"))
        << QStringLiteral("remote_control_revoke_confirm_item_1_a");
    // The space functions expand to the longer space_management_ prefix, followed by the part,
    // here actions, and then the slug.
    QTest::newRow("spaceActions") << key1(&MCPDebugKeys::spaceActions, QStringLiteral("Item-1.A"))
                                  << QStringLiteral("space_management_actions_item_1_a");
    QTest::newRow("spaceCard") << key1(&MCPDebugKeys::spaceCard, QStringLiteral("Item-1.A"))
                               << QStringLiteral("space_management_card_item_1_a");
    QTest::newRow("spaceDeleteAction") << key1(&MCPDebugKeys::spaceDeleteAction, QStringLiteral("Item-1.A"))
                                       << QStringLiteral("space_management_delete_action_item_1_a");
    QTest::newRow("spaceDeleteCancel") << key1(&MCPDebugKeys::spaceDeleteCancel, QStringLiteral("Item-1.A"))
                                       << QStringLiteral("space_management_delete_cancel_item_1_a");
    QTest::newRow("spaceDeleteConfirm") << key1(&MCPDebugKeys::spaceDeleteConfirm, QStringLiteral("Item-1.A"))
                                        << QStringLiteral("space_management_delete_confirm_item_1_a");
    QTest::newRow("spaceDeleteNameInput") << key1(&MCPDebugKeys::spaceDeleteNameInput, QStringLiteral("Item-1.A"))
                                          << QStringLiteral("space_management_delete_name_item_1_a");
    QTest::newRow("supportCase") << key1(&MCPDebugKeys::supportCase, QStringLiteral("Item-1.A"))
                                 << QStringLiteral("support_case_item_1_a");
    // Only task_graph_ precedes the slug; the word button is absent.
    QTest::newRow("taskGraphButton") << key1(&MCPDebugKeys::taskGraphButton, QStringLiteral("Item-1.A"))
                                     << QStringLiteral("task_graph_item_1_a");
    QTest::newRow("textAnalysisAssetSyncGuideAction")
        << key1(&MCPDebugKeys::textAnalysisAssetSyncGuideAction, QStringLiteral("Item-1.A"))
        << QStringLiteral("text_analysis_asset_sync_guide_item_1_a");
    QTest::newRow("textAnalysisAssetSyncPeer")
        << key1(&MCPDebugKeys::textAnalysisAssetSyncPeer, QStringLiteral("Item-1.A"))
        << QStringLiteral("text_analysis_asset_sync_peer_item_1_a");
    QTest::newRow("textAnalysisAssetSyncPull")
        << key1(&MCPDebugKeys::textAnalysisAssetSyncPull, QStringLiteral("Item-1.A"))
        << QStringLiteral("text_analysis_asset_sync_pull_item_1_a");
    QTest::newRow("textTransformCategory") << key1(&MCPDebugKeys::textTransformCategory, QStringLiteral("Item-1.A"))
                                           << QStringLiteral("text_transform_category_item_1_a");
    QTest::newRow("textTransformOption") << key1(&MCPDebugKeys::textTransformOption, QStringLiteral("Item-1.A"))
                                         << QStringLiteral("text_transform_option_item_1_a");
    QTest::newRow("userMenuDeleteProfile") << key1(&MCPDebugKeys::userMenuDeleteProfile, QStringLiteral("Item-1.A"))
                                           << QStringLiteral("user_menu_delete_profile_item_1_a");
    QTest::newRow("userMenuDeleteProfileNameInput")
        << key1(&MCPDebugKeys::userMenuDeleteProfileNameInput, QStringLiteral("Item-1.A"))
        << QStringLiteral("user_menu_delete_profile_name_item_1_a");
    QTest::newRow("userMenuProfile") << key1(&MCPDebugKeys::userMenuProfile, QStringLiteral("Item-1.A"))
                                     << QStringLiteral("user_menu_profile_item_1_a");
    // Each argument is slugged and the results are joined by an underscore: T 1 becomes t_1 and
    // Archive becomes archive. Swapping the arguments would give archive_t_1 and fail.
    QTest::newRow("llmThreadLifecycleAction")
        << key2(&MCPDebugKeys::llmThreadLifecycleAction, QStringLiteral("T 1"), QStringLiteral("Archive"))
        << QStringLiteral("llm_thread_lifecycle_t_1_archive");
    // Retry is part of the prefix and comes before both arguments, whereas in the row above the
    // action is the last part.
    QTest::newRow("llmThreadLifecycleRetry")
        << key2(&MCPDebugKeys::llmThreadLifecycleRetry, QStringLiteral("t1"), QStringLiteral("x"))
        << QStringLiteral("llm_thread_lifecycle_retry_t1_x");
    // Shares the llm_run_approval_ prefix with the one-argument llmRunApproval key and appends the
    // decision, so a-1 with APPROVE yields a_1_approve after it.
    QTest::newRow("llmRunApprovalDecision")
        << key2(&MCPDebugKeys::llmRunApprovalDecision, QStringLiteral("a-1"), QStringLiteral("APPROVE"))
        << QStringLiteral("llm_run_approval_a_1_approve");
    // The dot of a file name becomes an underscore like other punctuation, so LICENSE.txt ends the
    // key as license_txt.
    QTest::newRow("pluginNoticeOpen") << key2(&MCPDebugKeys::pluginNoticeOpen, QStringLiteral("b"),
                                              QStringLiteral("LICENSE.txt"))
                                      << QStringLiteral("plugin_notice_open_b_license_txt");
    // A fixed word sits between the two arguments: document_tool_, then pdf_merge, then _action_,
    // then start. The field row below differs only in using _field_ there, which keeps an action
    // and a field with equal names apart.
    QTest::newRow("documentToolAction") << key2(&MCPDebugKeys::documentToolAction, QStringLiteral("pdf-merge"),
                                                QStringLiteral("start"))
                                        << QStringLiteral("document_tool_pdf_merge_action_start");
    // The single underscore inside output_name passes through the slug unchanged.
    QTest::newRow("documentToolField") << key2(&MCPDebugKeys::documentToolField, QStringLiteral("pdf-merge"),
                                               QStringLiteral("output_name"))
                                       << QStringLiteral("document_tool_pdf_merge_field_output_name");
    // Three slugs joined in argument order: p, then S lowered to s, then t/1 turned into t_1. The
    // word thread is not part of the key.
    QTest::newRow("llmTaskSidebarThread")
        << key3(&MCPDebugKeys::llmTaskSidebarThread, QStringLiteral("p"), QStringLiteral("S"), QStringLiteral("t/1"))
        << QStringLiteral("llm_task_sidebar_p_s_t_1");
    // Same layout as the row above with menu_ added after the sidebar prefix, so a row and its
    // menu get different keys for equal arguments.
    QTest::newRow("llmTaskSidebarThreadMenu")
        << key3(&MCPDebugKeys::llmTaskSidebarThreadMenu, QStringLiteral("p"), QStringLiteral("s"), QStringLiteral("t"))
        << QStringLiteral("llm_task_sidebar_menu_p_s_t");
    // In the meeting keys the identifier sits in the middle and the action is a suffix:
    // meeting_utterance_, then u_9 from U-9, then _edit.
    QTest::newRow("meetingUtteranceEdit") << key1(&MCPDebugKeys::meetingUtteranceEdit, QStringLiteral("U-9"))
                                          << QStringLiteral("meeting_utterance_u_9_edit");
    QTest::newRow("meetingUtteranceCopy") << key1(&MCPDebugKeys::meetingUtteranceCopy, QStringLiteral("u9"))
                                          << QStringLiteral("meeting_utterance_u9_copy");
    // The suffix has two words, extending the plain edit key of the same utterance with cancel;
    // the confirm row below works alike.
    QTest::newRow("meetingUtteranceEditCancel") << key1(&MCPDebugKeys::meetingUtteranceEditCancel, QStringLiteral("u9"))
                                                << QStringLiteral("meeting_utterance_u9_edit_cancel");
    QTest::newRow("meetingUtteranceEditConfirm")
        << key1(&MCPDebugKeys::meetingUtteranceEditConfirm, QStringLiteral("u9"))
        << QStringLiteral("meeting_utterance_u9_edit_confirm");
    // Speaker keys use the same middle position for the identifier: S 2 becomes s_2 and merge
    // follows it.
    QTest::newRow("meetingSpeakerMerge") << key1(&MCPDebugKeys::meetingSpeakerMerge, QStringLiteral("S 2"))
                                         << QStringLiteral("meeting_speaker_s_2_merge");
    QTest::newRow("meetingSpeakerEdit") << key1(&MCPDebugKeys::meetingSpeakerEdit, QStringLiteral("s2"))
                                        << QStringLiteral("meeting_speaker_s2_edit");
    // Checks agreement between the generic factory and the named info key, as the navRoute rows at
    // the top do. The row fixes no literal text, so it would still pass if both changed together.
    QTest::newRow("videoLiteTool") << key1(&MCPDebugKeys::videoLiteTool, QStringLiteral("info"))
                                   << MCPDebugKeys::videoLiteToolInfo();
    // From here on the argument is expected verbatim. My Rule keeps its capitals and its space,
    // where slugging would have produced my_rule, and the prefix is joined with hyphens instead of
    // underscores.
    QTest::newRow("analysisRuleAdd keeps text") << key1(&MCPDebugKeys::analysisRuleAdd, QStringLiteral("My Rule"))
                                                << QStringLiteral("analysis-rule-add-My Rule");
    // The capital R shows that no slugging takes place, since R_1 would otherwise become r_1.
    QTest::newRow("analysisRuleSave keeps text")
        << key1(&MCPDebugKeys::analysisRuleSave, QStringLiteral("R_1")) << QStringLiteral("analysis-rule-save-R_1");
    // Mixes both styles: an underscore prefix as in the slugged keys, but the file name left as it
    // is. Routing it through slug() would give agents_md and break the row.
    QTest::newRow("llmRunInstructionSource keeps text")
        << key1(&MCPDebugKeys::llmRunInstructionSource, QStringLiteral("AGENTS.md"))
        << QStringLiteral("llm_run_instruction_source_AGENTS.md");
}

// Runs once per row. The factory is called only at the comparison, through the stored callable, so
// this body needs no knowledge of how many arguments the factory takes.
void TestMcpDebugKeys::factories()
{
    // QFETCH looks the column up by this variable name and needs the same type as addColumn
    // declared, so both must change together.
    QFETCH(KeyFn, key);
    QFETCH(QString, expected);
    QCOMPARE(key(), expected);
}

// The moc include after this line supplies the meta-object code that Q_OBJECT requires for a class
// declared in a .cpp file, and it must come after the class definition.
APP_TEST(TestMcpDebugKeys)
#include "test_mcp_debug_keys.moc"
