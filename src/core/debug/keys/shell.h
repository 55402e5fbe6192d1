/*
 * Names the controls of the application frame, such as the top bar, sidebar, status bar, user
 * menu, home page and error pages, and makes each key available as a QString function and as a
 * character array. One list macro feeds two expansions, so an entry is written once and appears in
 * both forms. The table also holds settingsThemeModeDropdown, although its name begins like those
 * in the settings table. Since both tables declare into MCPDebugKeys, entering that name there too
 * would be a redefinition in a source file that includes both headers.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the shell controls, sorted by name.
#define MCP_DEBUG_KEYS_SHELL(X)                                                                                        \
    X(appRouterView, "app_router_view")                                                                                \
    X(appStatusBar, "app_status_bar")                                                                                  \
    X(appTopBar, "app_top_bar")                                                                                        \
    X(homeEmptyIcon, "home_empty_icon")                                                                                \
    X(homeEmptyState, "home_empty_state")                                                                              \
    X(homeEmptySubtitle, "home_empty_subtitle")                                                                        \
    X(homeEmptyTitle, "home_empty_title")                                                                              \
    X(homeFeatureConvert, "home_feature_convert")                                                                      \
    X(homeFeatureDocumentTools, "home_feature_document_tools")                                                         \
    X(homeFeatureGrid, "home_feature_grid")                                                                            \
    X(homeFeatureImageTools, "home_feature_image_tools")                                                               \
    X(homeFeatureSettings, "home_feature_settings")                                                                    \
    X(homePage, "home_page")                                                                                           \
    X(homeScroll, "home_scroll")                                                                                       \
    X(homeSearchClear, "home_search_clear")                                                                            \
    X(homeSearchField, "home_search_field")                                                                            \
    X(homeSectionTitle, "home_section_title")                                                                          \
    X(homeWelcomeBand, "home_welcome_band")                                                                            \
    X(homeWelcomeDesc, "home_welcome_desc")                                                                            \
    X(homeWelcomeIcon, "home_welcome_icon")                                                                            \
    X(homeWelcomeTitle, "home_welcome_title")                                                                          \
    X(navImageTools, "nav_image_tools")                                                                                \
    X(navRoot, "nav_root")                                                                                             \
    X(navigationBrand, "navigation_brand")                                                                             \
    X(navigationBrandIcon, "navigation_brand_icon")                                                                    \
    X(navigationBrandSlogan, "navigation_brand_slogan")                                                                \
    X(navigationBrandTitle, "navigation_brand_title")                                                                  \
    X(navigationList, "navigation_list")                                                                               \
    X(navigationShell, "navigation_shell")                                                                             \
    X(navigationSidebar, "navigation_sidebar")                                                                         \
    X(notFoundBackHome, "not_found_back_home")                                                                         \
    X(notFoundLocation, "not_found_location")                                                                          \
    X(notFoundPage, "not_found_page")                                                                                  \
    X(notFoundTitle, "not_found_title")                                                                                \
    X(pageErrorMessage, "page_error_message")                                                                          \
    X(pageErrorPanel, "page_error_panel")                                                                              \
    X(pageErrorTitle, "page_error_title")                                                                              \
    X(placeholderPageArguments, "placeholder_page_arguments")                                                          \
    X(placeholderPageName, "placeholder_page_name")                                                                    \
    X(pushedDetail, "pushed_detail")                                                                                   \
    X(settingsThemeModeDropdown, "settings_theme_mode_dropdown")                                                       \
    X(shellContentColumn, "shell_content_column")                                                                      \
    X(shellContentPanel, "shell_content_panel")                                                                        \
    X(shellDividerLine, "shell_divider_line")                                                                          \
    X(shellPage, "shell_page")                                                                                         \
    X(sidebarCollapseToggle, "sidebar_collapse_toggle")                                                                \
    X(sidebarGroupDivider, "sidebar_group_divider")                                                                    \
    X(sidebarResizeHandle, "sidebar_resize_handle")                                                                    \
    X(statusBarTicker, "status_bar_ticker")                                                                            \
    X(statusBarVersion, "status_bar_version")                                                                          \
    X(topBarPageTitle, "top_bar_page_title")                                                                           \
    X(userMenu, "user_menu")                                                                                           \
    X(userMenuButton, "user_menu_button")                                                                              \
    X(userMenuHeaderName, "user_menu_header_name")                                                                     \
    X(userMenuHeaderSecondary, "user_menu_header_secondary")                                                           \
    X(userMenuItemSettings, "user_menu_item_settings")                                                                 \
    X(userMenuItemSwitchProfileRowSubtitle, "user_menu_item_switch_profile_row_subtitle")                              \
    X(userMenuItemSyncCerts, "user_menu_item_sync_certs")                                                              \
    X(userMenuProfileManager, "user_menu_profile_manager")                                                             \
    X(userMenuProfileManagerClose, "user_menu_profile_manager_close")                                                  \
    X(userMenuProfilesEmpty, "user_menu_profiles_empty")                                                               \
    X(userMenuTrustBadge, "user_menu_trust_badge")                                                                     \
    X(userMenuTrustIcon, "user_menu_trust_icon")                                                                       \
    /* end */

namespace MCPDebugKeys {
// Defines a function for each entry, so the parentheses matter at the call: homePage() yields the
// key, whereas homePage alone names the function. A call returns a QString by value over static
// text; changing that copy detaches it first and leaves the key intact for later callers. The
// functions are emitted in table order, but callers do not depend on it, so sorting only helps
// people find entries and spot duplicates. The order in use puts capitals before small letters,
// which is why navRoot comes before navigationBrand and userMenuProfileManager before
// userMenuProfilesEmpty.
MCP_DEBUG_KEYS_SHELL(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Emits the arrays for places that need a constant expression or a const char *, for example a
// static table initialised with text::navRoot, which is used without parentheses. The storage
// lasts for the whole program, so keeping a pointer to it needs no copy and no release. This and
// the function expansion must go on using the same list: a hand-written entry in just one of them
// would give a key that exists in one form only. Both expansions sit after the list and the
// include, because a macro has to be defined before the line that uses it.
MCP_DEBUG_KEYS_SHELL(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
