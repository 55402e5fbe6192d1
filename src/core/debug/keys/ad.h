/*
 * Keeps the debug keys of the ad controls in one list macro and expands it twice, so both sets
 * come from the same entries. An entry pairs a camelCase identifier with its snake_case string, as
 * in adPause and "ad_pause". The macro passed as X decides what an entry turns into. A key is
 * added or removed in the list alone, and both expansions follow. The closing comment row lets
 * each entry end in a backslash, the last one included, so rows can be moved or inserted freely.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the ad controls, sorted by name.
#define MCP_DEBUG_KEYS_AD(X)                                                                                           \
    X(adDisplayHeading, "ad_display_heading")                                                                          \
    X(adPause, "ad_pause")                                                                                             \
    X(adPauseRemaining, "ad_pause_remaining")                                                                          \
    X(adPrivacyHeading, "ad_privacy_heading")                                                                          \
    X(adResume, "ad_resume")                                                                                           \
    X(adRetry, "ad_retry")                                                                                             \
    X(adSettings, "ad_settings")                                                                                       \
    X(promotionSettingsBack, "promotion_settings_back")                                                                \
    X(promotionSettingsBar, "promotion_settings_bar")                                                                  \
    X(promotionSettingsContent, "promotion_settings_content")                                                          \
    X(promotionSettingsPage, "promotion_settings_page")                                                                \
    X(promotionSettingsScroll, "promotion_settings_scroll")                                                            \
    X(promotionSettingsTitle, "promotion_settings_title")                                                              \
    X(promotionTile, "promotion_tile")                                                                                 \
    X(searchAdBand, "search_ad_band")                                                                                  \
    X(searchAdClose, "search_ad_close")                                                                                \
    X(searchAdDisclosure, "search_ad_disclosure")                                                                      \
    X(searchAdOpen, "search_ad_open")                                                                                  \
    X(searchAdOpenFailed, "search_ad_open_failed")                                                                     \
    X(searchAdPrice, "search_ad_price")                                                                                \
    X(searchAdTitle, "search_ad_title")                                                                                \
    X(searchPromotionRegion, "search_promotion_region")                                                                \
    /* end */

namespace MCPDebugKeys {
// First pass, directly in MCPDebugKeys: X becomes MCP_DEBUG_KEY_LITERAL, which receives the
// identifier and the string of each row, for example adRetry with "ad_retry".
MCP_DEBUG_KEYS_AD(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Second pass over the same rows with MCP_DEBUG_KEY_TEXT. The nested namespace keeps what it
// declares apart from the first pass, as both are given the same identifiers.
MCP_DEBUG_KEYS_AD(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
