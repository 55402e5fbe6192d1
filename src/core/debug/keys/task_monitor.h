/*
 * Declares the debug keys for the task graph dialog and the task monitor page from one list of
 * identifier and string pairs. The list macro is expanded twice with different per-key macros,
 * once in MCPDebugKeys and once in its nested namespace text, which keeps the two sets in step.
 * The include guard matters because a second pass through the header in the same source file would
 * repeat the declarations.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the task_monitor controls, sorted by name.
#define MCP_DEBUG_KEYS_TASK_MONITOR(X)                                                                                 \
    X(taskGraphClose, "task_graph_close")                                                                              \
    X(taskGraphDialog, "task_graph_dialog")                                                                            \
    X(taskGraphDialogWindow, "task_graph_dialog_window")                                                               \
    X(taskGraphError, "task_graph_error")                                                                              \
    X(taskGraphSpace, "task_graph_space")                                                                              \
    X(taskGraphT, "task_graph_t")                                                                                      \
    X(taskGraphTree, "task_graph_tree")                                                                                \
    X(taskMonitorActiveEmpty, "task_monitor_active_empty")                                                             \
    X(taskMonitorActivePanel, "task_monitor_active_panel")                                                             \
    X(taskMonitorCategoryFilter, "task_monitor_category_filter")                                                       \
    X(taskMonitorClearDisplay, "task_monitor_clear_display")                                                           \
    X(taskMonitorClearFilter, "task_monitor_clear_filter")                                                             \
    X(taskMonitorClearHistory, "task_monitor_clear_history")                                                           \
    X(taskMonitorCompletedPanel, "task_monitor_completed_panel")                                                       \
    X(taskMonitorConfirmClear, "task_monitor_confirm_clear")                                                           \
    X(taskMonitorDeleteDialog, "task_monitor_delete_dialog")                                                           \
    X(taskMonitorErrorDialog, "task_monitor_error_dialog")                                                             \
    X(taskMonitorFilterLine, "task_monitor_filter_line")                                                               \
    X(taskMonitorHistoryEmpty, "task_monitor_history_empty")                                                           \
    X(taskMonitorHistoryHeader, "task_monitor_history_header")                                                         \
    X(taskMonitorKbGroup, "task_monitor_kb_group")                                                                     \
    X(taskMonitorPage, "task_monitor_page")                                                                            \
    X(taskMonitorPeerGroup, "task_monitor_peer_group")                                                                 \
    X(taskMonitorPurgeDialog, "task_monitor_purge_dialog")                                                             \
    X(taskMonitorRefresh, "task_monitor_refresh")                                                                      \
    X(taskMonitorSubAgentGroup, "task_monitor_sub_agent_group")                                                        \
    X(taskMonitorTabs, "task_monitor_tabs")                                                                            \
    X(taskMonitorTitle, "task_monitor_title")                                                                          \
    X(taskMonitorWindowNotice, "task_monitor_window_notice")                                                           \
    /* end */

namespace MCPDebugKeys {
// Every row ends in a backslash, so the whole list is one logical line and expands at this single
// point. A blank line between rows would cut the macro short, and a // comment inside a row would
// swallow all the rows after it, because lines are joined before comments are removed. The closing
// block comment lets the last real row keep its backslash like the others, so rows can be appended
// without editing their neighbour.
MCP_DEBUG_KEYS_TASK_MONITOR(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Both expansions see the same rows in the same order, so taskGraphT reaches this macro with
// "task_graph_t" just as it reached the first one. Removing a row takes its declarations out of
// both namespaces, and code that still uses the identifier stops compiling. A copy of the string
// typed elsewhere gives no such signal.
MCP_DEBUG_KEYS_TASK_MONITOR(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
