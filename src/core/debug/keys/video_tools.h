/*
 * Declares debug keys for the video info and video tools pages from one list, expanded once into
 * MCPDebugKeys and once into its nested namespace text. Each row gives an identifier and its
 * string, and the macro passed to the list turns the pair into a declaration.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the video_tools controls, sorted by name.
#define MCP_DEBUG_KEYS_VIDEO_TOOLS(X)                                                                                  \
    X(videoInfoLabel0, "video_info_label_0")                                                                           \
    X(videoInfoLitePage, "video_info_lite_page")                                                                       \
    X(videoInfoReselect, "video_info_reselect")                                                                        \
    X(videoInfoScroll, "video_info_scroll")                                                                            \
    X(videoInfoScrollContent, "video_info_scroll_content")                                                             \
    X(videoInfoSelectedName, "video_info_selected_name")                                                               \
    X(videoInfoValue0, "video_info_value_0")                                                                           \
    X(videoLiteInfoCard, "video_lite_info_card")                                                                       \
    X(videoLitePickFile, "video_lite_pick_file")                                                                       \
    X(videoLiteSelectedFile, "video_lite_selected_file")                                                               \
    X(videoLiteToolInfo, "video_lite_tool_info")                                                                       \
    X(videoToolsLitePage, "video_tools_lite_page")                                                                     \
    X(videoToolsLiteTitle, "video_tools_lite_title")                                                                   \
    X(videoToolsPage, "video_tools_page")                                                                              \
    /* end */

namespace MCPDebugKeys {
// A trailing digit is set off by an underscore in this list: videoInfoLabel0 goes with
// "video_info_label_0" and videoInfoValue0 with "video_info_value_0". The digit is a fixed part of
// both names, so the list covers index 0 alone and a key for another index would need its own row.
MCP_DEBUG_KEYS_VIDEO_TOOLS(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Shares the rows with the expansion above, so a corrected string takes effect in both sets. The
// nested scope keeps equal identifiers apart.
MCP_DEBUG_KEYS_VIDEO_TOOLS(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
