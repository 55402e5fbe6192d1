/*
 * Generates the debug key declarations for voice production pages and the novel project dialog
 * from a single macro list. Each row holds an identifier and a string, and the list passes them to
 * the macro it receives as its argument. Two expansions follow, one in MCPDebugKeys and one in the
 * nested namespace text, with a different per-key macro for each. The identifiers therefore match
 * across the two namespaces by construction.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the voice_production controls, sorted by name.
#define MCP_DEBUG_KEYS_VOICE_PRODUCTION(X)                                                                             \
    X(novelAutoSplit, "novel_auto_split")                                                                              \
    X(novelCreateCancel, "novel_create_cancel")                                                                        \
    X(novelCreateConfirm, "novel_create_confirm")                                                                      \
    X(novelCreateProject, "novel_create_project")                                                                      \
    X(novelCreateProjectDialog, "novel_create_project_dialog")                                                         \
    X(novelImportSection, "novel_import_section")                                                                      \
    X(novelManualNote, "novel_manual_note")                                                                            \
    X(novelModeSwitch, "novel_mode_switch")                                                                            \
    X(novelOutputDir, "novel_output_dir")                                                                              \
    X(novelPickOutput, "novel_pick_output")                                                                            \
    X(novelPickSource, "novel_pick_source")                                                                            \
    X(novelProjectName, "novel_project_name")                                                                          \
    X(novelProviderBox, "novel_provider_box")                                                                          \
    X(novelProviderMessage, "novel_provider_message")                                                                  \
    X(novelProviderSelector, "novel_provider_selector")                                                                \
    X(novelSourcePath, "novel_source_path")                                                                            \
    X(voiceProductionEmpty, "voice_production_empty")                                                                  \
    X(voiceProductionError, "voice_production_error")                                                                  \
    X(voiceProductionErrorText, "voice_production_error_text")                                                         \
    X(voiceProductionList, "voice_production_list")                                                                    \
    X(voiceProductionLoading, "voice_production_loading")                                                              \
    X(voiceProductionNewProject, "voice_production_new_project")                                                       \
    X(voiceProductionPage, "voice_production_page")                                                                    \
    X(voiceProductionRefresh, "voice_production_refresh")                                                              \
    X(voiceProductionRetry, "voice_production_retry")                                                                  \
    X(voiceProjectCard, "voice_project_card")                                                                          \
    X(voiceProjectDelete, "voice_project_delete")                                                                      \
    X(voiceProjectName, "voice_project_name")                                                                          \
    /* end */

namespace MCPDebugKeys {
// The keys fall into three prefixes, novel, voiceProduction and voiceProject, and all of them land
// in the same namespace. MCPDebugKeys is reopened by each header that holds such a list, so an
// identifier must be unique across the lists and not just within this one. A row repeated in
// another header would yield the same declaration twice in a source file that includes both. The
// distinct prefixes keep similar controls apart, as with novelProjectName and voiceProjectName.
MCP_DEBUG_KEYS_VOICE_PRODUCTION(MCP_DEBUG_KEY_LITERAL)
namespace text {
// To add a key, add one row to the list and leave these two expansions alone. A row such as
// X(voiceProjectCard, "voice_project_card") is enough for both namespaces. The list macro stays
// defined after this point, so a source file that includes the header can expand it again with its
// own two-argument macro, for example to build a table of the keys. Such a macro must accept the
// identifier first and the string second, and must supply any commas or semicolons it needs.
MCP_DEBUG_KEYS_VOICE_PRODUCTION(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
