/*
 * Turns one list of name and string pairs into two sets of declarations, so the QString form and
 * the character form of a key cannot drift apart. The list macro takes another macro as X and
 * applies it to each pair; the header expands it once for functions and once for arrays. The
 * spelling is not derived from the name: personaPage gives "PersonaPage", while personaPageKey
 * gives "persona_page".
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the identity controls, sorted by name.
#define MCP_DEBUG_KEYS_IDENTITY(X)                                                                                     \
    X(personaAppBar, "persona_app_bar")                                                                                \
    X(personaCustomInstructions, "persona_custom_instructions")                                                        \
    X(personaErrorSummary, "persona_error_summary")                                                                    \
    X(personaLoadFailed, "persona_load_failed")                                                                        \
    X(personaLoading, "persona_loading")                                                                               \
    X(personaPage, "PersonaPage")                                                                                      \
    X(personaPageKey, "persona_page")                                                                                  \
    X(personaReload, "persona_reload")                                                                                 \
    X(personaReset, "persona_reset")                                                                                   \
    X(personaRetry, "persona_retry")                                                                                   \
    X(personaSave, "persona_save")                                                                                     \
    X(personaScopeCard, "persona_scope_card")                                                                          \
    X(personaTitle, "persona_title")                                                                                   \
    /* end */

namespace MCPDebugKeys {
// Each pair becomes an inline function, so several source files can include this header without a
// clash at link time; personaSave() returns "persona_save".
MCP_DEBUG_KEYS_IDENTITY(MCP_DEBUG_KEY_LITERAL)
namespace text {
// The nested namespace is needed because these arrays reuse the function names, and one scope
// cannot hold both.
MCP_DEBUG_KEYS_IDENTITY(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
