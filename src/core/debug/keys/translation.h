/*
 * Supplies the debug keys for the translation page, covering its text, file, subtitle and language
 * detection tabs as well as history, provider and output settings. One macro list pairs each C++
 * identifier with its string, and whichever macro is passed in decides what a pair becomes. Data
 * flows only at compile time: the list is expanded into MCPDebugKeys with one per-key macro, then
 * into the nested namespace text with another. Because both expansions read the same rows, a key
 * can't be present in one set and absent from the other.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the translation controls, sorted by name.
#define MCP_DEBUG_KEYS_TRANSLATION(X)                                                                                  \
    X(translationAddText, "translation_add_text")                                                                      \
    X(translationCardCopy, "translation_card_copy")                                                                    \
    X(translationCardResult, "translation_card_result")                                                                \
    X(translationConnectionChip, "translation_connection_chip")                                                        \
    X(translationConnectionIcon, "translation_connection_icon")                                                        \
    X(translationCopyAll, "translation_copy_all")                                                                      \
    X(translationDetectBar, "translation_detect_bar")                                                                  \
    X(translationDetectBarValue, "translation_detect_bar_value")                                                       \
    X(translationDetectBusy, "translation_detect_busy")                                                                \
    X(translationDetectButton, "translation_detect_button")                                                            \
    X(translationDetectClear, "translation_detect_clear")                                                              \
    X(translationDetectGoTranslate, "translation_detect_go_translate")                                                 \
    X(translationDetectInput, "translation_detect_input")                                                              \
    X(translationDetectPaste, "translation_detect_paste")                                                              \
    X(translationDetectPlaceholder, "translation_detect_placeholder")                                                  \
    X(translationDetectResults, "translation_detect_results")                                                          \
    X(translationDetectTab, "translation_detect_tab")                                                                  \
    X(translationDetectTop, "translation_detect_top")                                                                  \
    X(translationDetectTopConfidence, "translation_detect_top_confidence")                                             \
    X(translationDetectTopName, "translation_detect_top_name")                                                         \
    X(translationDetectedLanguage, "translation_detected_language")                                                    \
    X(translationDropBox, "translation_drop_box")                                                                      \
    X(translationDropPick, "translation_drop_pick")                                                                    \
    X(translationDropTitle, "translation_drop_title")                                                                  \
    X(translationDropZone, "translation_drop_zone")                                                                    \
    X(translationErrorBar, "translation_error_bar")                                                                    \
    X(translationErrorText, "translation_error_text")                                                                  \
    X(translationFileCard, "translation_file_card")                                                                    \
    X(translationFileClear, "translation_file_clear")                                                                  \
    X(translationFileContent, "translation_file_content")                                                              \
    X(translationFileExpand, "translation_file_expand")                                                                \
    X(translationFileList, "translation_file_list")                                                                    \
    X(translationFileName, "translation_file_name")                                                                    \
    X(translationFileStats, "translation_file_stats")                                                                  \
    X(translationFileStatus, "translation_file_status")                                                                \
    X(translationFileTab, "translation_file_tab")                                                                      \
    X(translationFileTranslateAll, "translation_file_translate_all")                                                   \
    X(translationHistoryCard, "translation_history_card")                                                              \
    X(translationHistoryClear, "translation_history_clear")                                                            \
    X(translationHistoryCopy, "translation_history_copy")                                                              \
    X(translationHistoryDuration, "translation_history_duration")                                                      \
    X(translationHistoryEmpty, "translation_history_empty")                                                            \
    X(translationHistoryHeader, "translation_history_header")                                                          \
    X(translationHistoryPanel, "translation_history_panel")                                                            \
    X(translationHistoryTile, "translation_history_tile")                                                              \
    X(translationHistoryTitle, "translation_history_title")                                                            \
    X(translationLanguageBar, "translation_language_bar")                                                              \
    X(translationLanguagePair, "translation_language_pair")                                                            \
    X(translationLlmProvider, "translation_llm_provider")                                                              \
    X(translationLlmProviderEmpty, "translation_llm_provider_empty")                                                   \
    X(translationLlmProviderError, "translation_llm_provider_error")                                                   \
    X(translationLlmProviderLoading, "translation_llm_provider_loading")                                               \
    X(translationLlmProviderPicker, "translation_llm_provider_picker")                                                 \
    X(translationMode, "translation_mode")                                                                             \
    X(translationModeBar, "translation_mode_bar")                                                                      \
    X(translationModeSelector, "translation_mode_selector")                                                            \
    X(translationOutputConfig, "translation_output_config")                                                            \
    X(translationOutputConfigToggle, "translation_output_config_toggle")                                               \
    X(translationOutputDir, "translation_output_dir")                                                                  \
    X(translationOutputDirDefault, "translation_output_dir_default")                                                   \
    X(translationOutputFormat, "translation_output_format")                                                            \
    X(translationPage, "translation_page")                                                                             \
    X(translationPreserveLayout, "translation_preserve_layout")                                                        \
    X(translationResultBusy, "translation_result_busy")                                                                \
    X(translationResultCard, "translation_result_card")                                                                \
    X(translationResultColumn, "translation_result_column")                                                            \
    X(translationResultCount, "translation_result_count")                                                              \
    X(translationResultsPlaceholder, "translation_results_placeholder")                                                \
    X(translationSourceCount, "translation_source_count")                                                              \
    X(translationSourceLanguage, "translation_source_language")                                                        \
    X(translationSubtitleExport, "translation_subtitle_export")                                                        \
    X(translationSubtitleFile, "translation_subtitle_file")                                                            \
    X(translationSubtitleList, "translation_subtitle_list")                                                            \
    X(translationSubtitleProgress, "translation_subtitle_progress")                                                    \
    X(translationSubtitleTab, "translation_subtitle_tab")                                                              \
    X(translationSwapLanguages, "translation_swap_languages")                                                          \
    X(translationTabs, "translation_tabs")                                                                             \
    X(translationTargetLanguage, "translation_target_language")                                                        \
    X(translationTextCard, "translation_text_card")                                                                    \
    X(translationTextDelete, "translation_text_delete")                                                                \
    X(translationTextInput, "translation_text_input")                                                                  \
    X(translationTextList, "translation_text_list")                                                                    \
    X(translationTextTab, "translation_text_tab")                                                                      \
    X(translationTitle, "translation_title")                                                                           \
    X(translationTranslateAll, "translation_translate_all")                                                            \
    X(translationTranslateCodeBlocks, "translation_translate_code_blocks")                                             \
    /* end */

namespace MCPDebugKeys {
// The preprocessor replaces X throughout the list with the macro named here, then expands each
// result. translationDetectTopName, for example, becomes
// MCP_DEBUG_KEY_LITERAL(translationDetectTopName, "translation_detect_top_name"). Since the list
// is joined into one logical line, all its declarations share the line number of this call, so a
// per-key macro could not rely on __LINE__ to make names unique. The sort order of the rows is
// case-sensitive with capitals first: translationDetectTopName stands before
// translationDetectedLanguage because T sorts before e. A new row should follow the same order,
// though the expansion itself would work with any order.
MCP_DEBUG_KEYS_TRANSLATION(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Repeats the expansion with the text variant of the per-key macro, in a scope of its own because
// the identifiers are the same as above. Code inside this namespace that uses a name declared in
// both places gets the inner one, since the nested scope hides the outer, so the qualifier matters
// when the two kinds are mixed. Several identifiers here are prefixes of others, such as
// translationMode, translationModeBar and translationModeSelector. They are separate keys with
// separate strings, and a search for "translation_mode" by prefix instead of by full match would
// also hit "translation_mode_bar" and "translation_mode_selector".
MCP_DEBUG_KEYS_TRANSLATION(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
