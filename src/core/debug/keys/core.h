/*
 * Collects the keys of shared interface parts such as dialogs, empty states, feature guides, image
 * tool layouts, snack bars and shimmer placeholders, along with a few worker and theme names. They
 * are written once as pairs in a macro list, then turned into names by two expansions, one
 * directly in MCPDebugKeys and one in its nested namespace text. The namespace is reopened by the
 * other key headers, so all their identifiers share one scope. An identifier chosen here must
 * therefore be unique across those headers as well as within this list.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the core controls, sorted by name.
#define MCP_DEBUG_KEYS_CORE(X)                                                                                         \
    X(adaptiveSidePanel, "adaptive_side_panel")                                                                        \
    X(adaptiveSidePanelLayout, "adaptive_side_panel_layout")                                                           \
    X(aiCore, "ai_core")                                                                                               \
    X(aiCoreAnimation, "ai_core_animation")                                                                            \
    X(aiCoreBrandFallback, "ai_core.brand_fallback")                                                                   \
    X(aiCoreBrandImage, "ai_core.brand_image")                                                                         \
    X(aiCoreVisualSurface, "ai_core_visual_surface")                                                                   \
    X(appFeedbackListener, "app_feedback_listener")                                                                    \
    X(appSnackBar, "app_snack_bar")                                                                                    \
    X(background, "background")                                                                                        \
    X(confirm, "confirm")                                                                                              \
    X(contextMenu, "context_menu")                                                                                     \
    X(desktopFocusOutlineDecoration, "desktop_focus_outline_decoration")                                               \
    X(dialogMessage, "dialog_message")                                                                                 \
    X(dialogScrim, "dialog_scrim")                                                                                     \
    X(dialogTitle, "dialog_title")                                                                                     \
    X(emptyState, "empty_state")                                                                                       \
    X(emptyStateIcon, "empty_state_icon")                                                                              \
    X(emptyStateSubtitle, "empty_state_subtitle")                                                                      \
    X(emptyStateTitle, "empty_state_title")                                                                            \
    X(f, "f")                                                                                                          \
    X(featureCardDescription, "feature_card_description")                                                              \
    X(featureCardTitle, "feature_card_title")                                                                          \
    X(featureGuideBody, "feature_guide_body")                                                                          \
    X(featureGuideCard, "feature_guide_card")                                                                          \
    X(featureGuideDismiss, "feature_guide_dismiss")                                                                    \
    X(featureGuideStep, "feature_guide_step")                                                                          \
    X(featureGuideTitle, "feature_guide_title")                                                                        \
    X(featureGuideToggle, "feature_guide_toggle")                                                                      \
    X(imageToolAppBar, "image_tool_app_bar")                                                                           \
    X(imageToolAppBarIcon, "image_tool_app_bar_icon")                                                                  \
    X(imageToolBack, "image_tool_back")                                                                                \
    X(imageToolLayout, "image_tool_layout")                                                                            \
    X(imageToolTitle, "image_tool_title")                                                                              \
    X(logFileWorker, "logFileWorker")                                                                                  \
    X(logWriter, "log-writer")                                                                                         \
    X(nameField, "name_field")                                                                                         \
    X(nameKey, "name")                                                                                                 \
    X(ok, "ok")                                                                                                        \
    X(page, "page")                                                                                                    \
    X(pageFadeEffect, "page_fade_effect")                                                                              \
    X(permissionBlockedMessage, "permission_blocked_message")                                                          \
    X(permissionBlockedProgress, "permission_blocked_progress")                                                        \
    X(permissionBlockedRetry, "permission_blocked_retry")                                                              \
    X(permissionBlockedTitle, "permission_blocked_title")                                                              \
    X(permissionBlockedView, "permission_blocked_view")                                                                \
    X(progressRing, "progress_ring")                                                                                   \
    X(segMine, "seg_mine")                                                                                             \
    X(shimmerBox, "shimmer_box")                                                                                       \
    X(shimmerCardTile, "shimmer_card_tile")                                                                            \
    X(shimmerGridCard, "shimmer_grid_card")                                                                            \
    X(shimmerListTile, "shimmer_list_tile")                                                                            \
    X(shimmerLoading, "shimmer_loading")                                                                               \
    X(shimmerPlaceholders, "shimmer_placeholders")                                                                     \
    X(snackBarAction, "snack_bar_action")                                                                              \
    X(snackBarDiagnosticId, "snack_bar_diagnostic_id")                                                                 \
    X(snackBarGuidance, "snack_bar_guidance")                                                                          \
    X(snackBarMessage, "snack_bar_message")                                                                            \
    X(themeFusion, "theme-fusion")                                                                                     \
    X(toolCard, "tool_card")                                                                                           \
    X(toolSection, "tool_section")                                                                                     \
    /* end */

namespace MCPDebugKeys {
// Short names such as ok, page, name, confirm and background call for care. Macros ignore
// namespaces, so a macro with the same spelling as an identifier, defined before this line, could
// replace it during the expansion even though the result sits inside MCPDebugKeys. The order of
// rows follows the identifier and not the string: nameField comes before nameKey, although "name"
// would sort ahead of "name_field". Order has no effect on which keys exist, but keeping it makes
// a duplicate identifier easy to spot before the compiler meets it.
MCP_DEBUG_KEYS_CORE(MCP_DEBUG_KEY_LITERAL)
namespace text {
// The strings here don't follow one spelling rule. Most words are joined by underscores, but
// "ai_core.brand_image" has a dot, "log-writer" and "theme-fusion" have hyphens, and
// "logFileWorker" has no separator at all. Code that rebuilt a string from its identifier would
// turn logWriter into "log_writer" and miss the key, so take the text from the list. Inside this
// namespace an unqualified name such as ok finds the one declared here before the one in
// MCPDebugKeys; outside it, the qualifier text:: decides which of the two is meant.
MCP_DEBUG_KEYS_CORE(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
