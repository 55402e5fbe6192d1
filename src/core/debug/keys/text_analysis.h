/*
 * Builds two parallel sets of debug key declarations for the text analysis page, most of them for
 * its asset sync controls. A single macro list holds the identifier and string of each key and
 * applies a caller-chosen macro to every pair. One expansion fills MCPDebugKeys and the other
 * fills the nested namespace text, so an edit to a row reaches both.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the text_analysis controls, sorted by name.
#define MCP_DEBUG_KEYS_TEXT_ANALYSIS(X)                                                                                \
    X(textAnalysisAssetSync, "text_analysis_asset_sync")                                                               \
    X(textAnalysisAssetSyncAssetName, "text_analysis_asset_sync_asset_name")                                           \
    X(textAnalysisAssetSyncChip, "text_analysis_asset_sync_chip")                                                      \
    X(textAnalysisAssetSyncChipText, "text_analysis_asset_sync_chip_text")                                             \
    X(textAnalysisAssetSyncDetail, "text_analysis_asset_sync_detail")                                                  \
    X(textAnalysisAssetSyncDetailFrame, "text_analysis_asset_sync_detail_frame")                                       \
    X(textAnalysisAssetSyncDiff, "text_analysis_asset_sync_diff")                                                      \
    X(textAnalysisAssetSyncDiffLoading, "text_analysis_asset_sync_diff_loading")                                       \
    X(textAnalysisAssetSyncLoading, "text_analysis_asset_sync_loading")                                                \
    X(textAnalysisAssetSyncPeerLabel, "text_analysis_asset_sync_peer_label")                                           \
    X(textAnalysisAssetSyncPeerList, "text_analysis_asset_sync_peer_list")                                             \
    X(textAnalysisAssetSyncPeerName, "text_analysis_asset_sync_peer_name")                                             \
    X(textAnalysisAssetSyncPeerSearch, "text_analysis_asset_sync_peer_search")                                         \
    X(textAnalysisAssetSyncPeerSearchClear, "text_analysis_asset_sync_peer_search_clear")                              \
    X(textAnalysisAssetSyncPeerStatus, "text_analysis_asset_sync_peer_status")                                         \
    X(textAnalysisAssetSyncPeerTitle, "text_analysis_asset_sync_peer_title")                                           \
    X(textAnalysisAssetSyncProgressBar, "text_analysis_asset_sync_progress_bar")                                       \
    X(textAnalysisAssetSyncProgressTitle, "text_analysis_asset_sync_progress_title")                                   \
    X(textAnalysisAssetSyncPullAll, "text_analysis_asset_sync_pull_all")                                               \
    X(textAnalysisAssetSyncPullSelected, "text_analysis_asset_sync_pull_selected")                                     \
    X(textAnalysisAssetSyncRefresh, "text_analysis_asset_sync_refresh")                                                \
    X(textAnalysisBadge, "text_analysis_badge")                                                                        \
    X(textAnalysisPage, "text_analysis_page")                                                                          \
    X(textAnalysisTabs, "text-analysis-tabs")                                                                          \
    X(textAnalysisTitle, "text_analysis_title")                                                                        \
    /* end */

namespace MCPDebugKeys {
// Take each string from its row and don't rebuild it from the identifier. textAnalysisTitle goes
// with "text_analysis_title", but textAnalysisTabs goes with "text-analysis-tabs", the one row in
// this list with hyphens. The per-key macro receives the string as a literal, so a typing mistake
// in a row is carried into the declaration without an error.
MCP_DEBUG_KEYS_TEXT_ANALYSIS(MCP_DEBUG_KEY_LITERAL)
namespace text {
// The list macro itself belongs to no namespace, since the preprocessor ignores them. Only the
// place of expansion decides where the declarations land, which is why this line has to stay
// inside the braces of text. Moving it out would put both sets in MCPDebugKeys, where equal names
// from the two macros would clash.
MCP_DEBUG_KEYS_TEXT_ANALYSIS(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
