/*
 * Keeps the debug keys for support pages, file reports and completed downloads in a single list
 * and expands it into two namespaces. Each row pairs a C++ identifier with the string for that
 * key, and the list hands the pair to whichever macro it is given. The first expansion goes into
 * MCPDebugKeys and the second into its nested namespace text, so the two sets cover the same keys.
 * Strings are spelled out in full because they don't all follow one pattern.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the support controls, sorted by name.
#define MCP_DEBUG_KEYS_SUPPORT(X)                                                                                      \
    X(completedDownloadT1, "completed_download_t1")                                                                    \
    X(fileReportCancel, "file_report_cancel")                                                                          \
    X(fileReportDetails, "file_report_details")                                                                        \
    X(fileReportDialog, "file_report_dialog")                                                                          \
    X(fileReportEntryD1, "file_report_entry_d1")                                                                       \
    X(fileReportEntryT1, "file_report_entry_t1")                                                                       \
    X(fileReportProvider, "file_report_provider")                                                                      \
    X(fileReportReason, "file_report_reason")                                                                          \
    X(fileReportSubmit, "file_report_submit")                                                                          \
    X(supportBack, "support_back")                                                                                     \
    X(supportCaseDetail, "support_case_detail")                                                                        \
    X(supportCaseDetailClose, "support_case_detail_close")                                                             \
    X(supportCaseDetailResolution, "support_case_detail_resolution")                                                   \
    X(supportCaseDetailStatus, "support_case_detail_status")                                                           \
    X(supportCaseM1, "support_case_m1")                                                                                \
    X(supportCaseM2, "support_case_m2")                                                                                \
    X(supportDiagnosticOperationId, "support-diagnostic-operation-id")                                                 \
    X(supportDiagnosticOperationKind, "support-diagnostic-operation-kind")                                             \
    X(supportDownloadsEmpty, "support_downloads_empty")                                                                \
    X(supportDownloadsRefresh, "support_downloads_refresh")                                                            \
    X(supportDownloadsRetry, "support_downloads_retry")                                                                \
    X(supportDownloadsTab, "support_downloads_tab")                                                                    \
    X(supportFeedbackCategory, "support_feedback_category")                                                            \
    X(supportFeedbackContent, "support_feedback_content")                                                              \
    X(supportFeedbackDiagnostics, "support_feedback_diagnostics")                                                      \
    X(supportFeedbackEmail, "support_feedback_email")                                                                  \
    X(supportFeedbackForm, "support_feedback_form")                                                                    \
    X(supportFeedbackSubject, "support_feedback_subject")                                                              \
    X(supportFeedbackSubjectCounter, "support_feedback_subject_counter")                                               \
    X(supportFeedbackSubmit, "support_feedback_submit")                                                                \
    X(supportPage, "support_page")                                                                                     \
    X(supportRefresh, "support_refresh")                                                                               \
    X(supportSearchQualityDiagnostics, "support_search_quality_diagnostics")                                           \
    X(supportTabs, "support_tabs")                                                                                     \
    /* end */

namespace MCPDebugKeys {
// The strings can't be worked out from the identifiers. supportCaseDetail maps to
// "support_case_detail" with underscores, while supportDiagnosticOperationId maps to
// "support-diagnostic-operation-id" with hyphens. Whatever looks a key up by its text must use the
// exact spelling in the list, and changing a hyphen to an underscore for consistency would change
// the key. A digit suffix stays attached to its letter here, as in "support_case_m1".
MCP_DEBUG_KEYS_SUPPORT(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Uses the list again instead of a second hand-written table, so the hyphenated strings reach both
// macros with identical spelling. A row that appears twice would produce the same declaration
// twice in each namespace. Two rows with different identifiers but the same string are not caught
// by the list, which passes strings on without comparing them, so uniqueness of the strings is up
// to whoever edits it.
MCP_DEBUG_KEYS_SUPPORT(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
