#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the environment controls, sorted by name.
#define MCP_DEBUG_KEYS_ENVIRONMENT(X)                                                                                  \
    X(environmentCard, "environment_card")                                                                             \
    X(environmentErrorText, "environment_error_text")                                                                  \
    X(environmentErrorView, "environment_error_view")                                                                  \
    X(environmentMemoryBar, "environment_memory_bar")                                                                  \
    X(environmentMemoryPercent, "environment_memory_percent")                                                          \
    X(environmentMessage, "environment_message")                                                                       \
    X(environmentPage, "EnvironmentPage")                                                                              \
    X(environmentPartitionsHeading, "environment_partitions_heading")                                                  \
    X(environmentRefresh, "environment_refresh")                                                                       \
    X(environmentRetry, "environment_retry")                                                                           \
    X(environmentRowValue, "environment_row_value")                                                                    \
    X(environmentSection, "environment_section")                                                                       \
    X(environmentSectionDescription, "environment_section_description")                                                \
    X(environmentSectionTitle, "environment_section_title")                                                            \
    X(environmentSoftwareAutoInstall, "environment_software_auto_install")                                             \
    X(environmentSoftwareCopyGuide, "environment_software_copy_guide")                                                 \
    X(environmentSoftwareRefresh, "environment_software_refresh")                                                      \
    X(environmentSoftwareRetry, "environment_software_retry")                                                          \
    X(environmentTabs, "environment_tabs")                                                                             \
    X(gpuCardTitle, "gpu_card_title")                                                                                  \
    X(gpuEnvPage, "GpuEnvPage")                                                                                        \
    X(gpuGuideLink, "gpu_guide_link")                                                                                  \
    X(gpuGuideText, "gpu_guide_text")                                                                                  \
    X(gpuInfoRow, "GpuInfoRow")                                                                                        \
    X(gpuInlineGuide, "gpu_inline_guide")                                                                              \
    X(gpuRowMark, "gpu_row_mark")                                                                                      \
    X(gpuRowValue, "gpu_row_value")                                                                                    \
    X(gpuStatusBanner, "GpuStatusBanner")                                                                              \
    X(gpuStatusHost, "gpu_status_host")                                                                                \
    X(gpuStatusMessage, "gpu_status_message")                                                                          \
    X(gpuStatusSummary, "gpu_status_summary")                                                                          \
    X(gpuVendorBadge, "gpu_vendor_badge")                                                                              \
    X(osEnvPage, "OsEnvPage")                                                                                          \
    X(softwareActionEntry, "software_action_entry")                                                                    \
    X(softwareActionList, "software_action_list")                                                                      \
    X(softwareCapabilities, "software_capabilities")                                                                   \
    X(softwareCapabilityChip, "software_capability_chip")                                                              \
    X(softwareCapabilityLabel, "software_capability_label")                                                            \
    X(softwareEnvPage, "SoftwareEnvPage")                                                                              \
    X(softwareInstallClose, "software_install_close")                                                                  \
    X(softwareInstallDialog, "software_install_dialog")                                                                \
    X(softwareInstallLog, "software_install_log")                                                                      \
    X(softwareInstallProgress, "software_install_progress")                                                            \
    X(softwareInstallProgressDialog, "SoftwareInstallProgressDialog")                                                  \
    X(softwareInstallStatus, "software_install_status")                                                                \
    X(softwareInstallStatusIcon, "software_install_status_icon")                                                       \
    X(softwareNotice, "software_notice")                                                                               \
    X(softwareNoticeIcon, "software_notice_icon")                                                                      \
    X(softwareNoticeMessage, "software_notice_message")                                                                \
    X(softwareSetupGuide, "SoftwareSetupGuide")                                                                        \
    /* end */

namespace MCPDebugKeys {
// A macro is looked up when it is used, not when the list that receives it is defined, so
// MCP_DEBUG_KEY_LITERAL has to be known by this line; the include at the top ensures that. The
// whole list expands on this single source line, so __LINE__ would be the same for all entries and
// can't serve to make names unique: the identifier must do that. For the same reason a compiler
// may report a faulty entry here, and the row to correct is then in the list above.
MCP_DEBUG_KEYS_ENVIRONMENT(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Near matches make exact text matter in this list. "software_install_progress",
// "software_install_dialog" and "SoftwareInstallProgressDialog" are three separate keys, and the
// last differs from the first in case and separators as well as in its ending. Likewise
// "GpuStatusBanner" stands beside "gpu_status_host" and "gpu_status_message". Lowering the case or
// assuming underscores would lose the capitalised keys, so compare the strings unchanged. Neither
// expansion ends in a semicolon, because the macro applied to each entry has to complete its own
// declaration.
MCP_DEBUG_KEYS_ENVIRONMENT(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
