/*
 * Keeps the app control keys in one X-macro list and expands it twice, so the two sets of names
 * come from the same pairs of identifier and string. An entry added to or removed from the list
 * changes both namespaces together.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the app controls, sorted by name.
#define MCP_DEBUG_KEYS_APP(X)                                                                                          \
    X(aboutDialog, "about_dialog")                                                                                     \
    X(aboutLicenses, "about_licenses")                                                                                 \
    X(appMainWindow, "app_main_window")                                                                                \
    X(appMenuBar, "app_menu_bar")                                                                                      \
    X(appStartupGate, "app_startup_gate")                                                                              \
    X(menuAbout, "menu_about")                                                                                         \
    X(menuPreferences, "menu_preferences")                                                                             \
    X(menuQuit, "menu_quit")                                                                                           \
    X(orvaneApp, "orvane_app")                                                                                         \
    X(rootView, "root_view")                                                                                           \
    X(startupBrand, "startup_brand")                                                                                   \
    X(startupBrandMark, "startup_brand_mark")                                                                          \
    X(startupFailure, "startup_failure")                                                                               \
    X(startupFailureTitle, "startup_failure_title")                                                                    \
    X(startupRetry, "startup_retry")                                                                                   \
    X(startupSplash, "startup_splash")                                                                                 \
    /* end */

namespace MCPDebugKeys {
// MCP_DEBUG_KEY_LITERAL takes the place of X, so the first entry becomes
// MCP_DEBUG_KEY_LITERAL(aboutDialog, "about_dialog"). Nothing separates the entries, so that macro
// has to supply each complete declaration itself.
MCP_DEBUG_KEYS_APP(MCP_DEBUG_KEY_LITERAL)
namespace text {
// The same identifiers pass through a second macro here. The nested namespace gives this pass its
// own scope, so a name from it can't clash with the same name from the pass above.
MCP_DEBUG_KEYS_APP(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
