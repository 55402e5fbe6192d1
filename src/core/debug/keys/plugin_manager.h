/*
 * Declares hyphenated keys for dictionary, stopword, synonym and rule asset controls, each as a
 * function returning a QString and as a constant character array. Both come from a single list
 * macro, which holds no code itself: it calls whatever macro is passed as X with an identifier and
 * a string literal. The key_literal.h include has to come before the expansions at the bottom,
 * since it defines the two macros passed in. The identifiers share the MCPDebugKeys namespace with
 * the other key tables, so a name used here must not appear in another table included by the same
 * source file.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the plugin_manager controls, sorted by name.
#define MCP_DEBUG_KEYS_PLUGIN_MANAGER(X)                                                                               \
    X(analysisAssetAddButton, "analysis-asset-add-button")                                                             \
    X(analysisAssetContentInput, "analysis-asset-content-input")                                                       \
    X(analysisAssetDeleteButton, "analysis-asset-delete-button")                                                       \
    X(analysisAssetDeleteConfirm, "analysis-asset-delete-confirm")                                                     \
    X(analysisAssetDeleteDialog, "analysis-asset-delete-dialog")                                                       \
    X(analysisAssetDialog, "analysis-asset-dialog")                                                                    \
    X(analysisAssetEditButton, "analysis-asset-edit-button")                                                           \
    X(analysisAssetEmptyAddButton, "analysis-asset-empty-add-button")                                                  \
    X(analysisAssetFact, "analysis-asset-fact")                                                                        \
    X(analysisAssetFileNameInput, "analysis-asset-file-name-input")                                                    \
    X(analysisAssetIdInput, "analysis-asset-id-input")                                                                 \
    X(analysisAssetNameInput, "analysis-asset-name-input")                                                             \
    X(analysisAssetSaveButton, "analysis-asset-save-button")                                                           \
    X(analysisAssetTile, "analysis-asset-tile")                                                                        \
    X(analysisCustomDictionaryView, "analysis-custom-dictionary-view")                                                 \
    X(analysisDictionariesEmpty, "analysis-dictionaries-empty")                                                        \
    X(analysisDictionariesError, "analysis-dictionaries-error")                                                        \
    X(analysisDictionaryBack, "analysis-dictionary-back")                                                              \
    X(analysisDictionaryCard, "analysis-dictionary-card")                                                              \
    X(analysisDictionaryCreateButton, "analysis-dictionary-create-button")                                             \
    X(analysisDictionaryDeleteAction, "analysis-dictionary-delete-action")                                             \
    X(analysisDictionaryDescription, "analysis-dictionary-description")                                                \
    X(analysisDictionaryDescriptionInput, "analysis-dictionary-description-input")                                     \
    X(analysisDictionaryDisabledBadge, "analysis-dictionary-disabled-badge")                                           \
    X(analysisDictionaryEditor, "analysis-dictionary-editor")                                                          \
    X(analysisDictionaryEditorCount, "analysis-dictionary-editor-count")                                               \
    X(analysisDictionaryEditorName, "analysis-dictionary-editor-name")                                                 \
    X(analysisDictionaryEnabledSwitch, "analysis-dictionary-enabled-switch")                                           \
    X(analysisDictionaryExportAction, "analysis-dictionary-export-action")                                             \
    X(analysisDictionaryExportCount, "analysis-dictionary-export-count")                                               \
    X(analysisDictionaryFacts, "analysis-dictionary-facts")                                                            \
    X(analysisDictionaryImportButton, "analysis-dictionary-import-button")                                             \
    X(analysisDictionaryImportInfo, "analysis-dictionary-import-info")                                                 \
    X(analysisDictionaryImportName, "analysis-dictionary-import-name")                                                 \
    X(analysisDictionaryMenu, "analysis-dictionary-menu")                                                              \
    X(analysisDictionaryName, "analysis-dictionary-name")                                                              \
    X(analysisDictionaryNameInput, "analysis-dictionary-name-input")                                                   \
    X(analysisDictionaryTemplateButton, "analysis-dictionary-template-button")                                         \
    X(analysisDictionaryToolbar, "analysis-dictionary-toolbar")                                                        \
    X(analysisEntriesEmpty, "analysis-entries-empty")                                                                  \
    X(analysisEntriesNext, "analysis-entries-next")                                                                    \
    X(analysisEntriesPage, "analysis-entries-page")                                                                    \
    X(analysisEntriesPrevious, "analysis-entries-previous")                                                            \
    X(analysisEntriesSummary, "analysis-entries-summary")                                                              \
    X(analysisEntriesTable, "analysis-entries-table")                                                                  \
    X(analysisEntryAddButton, "analysis-entry-add-button")                                                             \
    X(analysisEntryBatchButton, "analysis-entry-batch-button")                                                         \
    X(analysisEntryBatchInput, "analysis-entry-batch-input")                                                           \
    X(analysisEntryDeleteButton, "analysis-entry-delete-button")                                                       \
    X(analysisEntryEditButton, "analysis-entry-edit-button")                                                           \
    X(analysisEntryEditDialog, "analysis-entry-edit-dialog")                                                           \
    X(analysisEntryPosInput, "analysis-entry-pos-input")                                                               \
    X(analysisEntrySearch, "analysis-entry-search")                                                                    \
    X(analysisEntryWeightInput, "analysis-entry-weight-input")                                                         \
    X(analysisEntryWordInput, "analysis-entry-word-input")                                                             \
    X(analysisRuleAssetIdInput, "analysis-rule-asset-id-input")                                                        \
    X(analysisRuleAssetsView, "analysis-rule-assets-view")                                                             \
    X(analysisRuleDialog, "analysis-rule-dialog")                                                                      \
    X(analysisRuleFileNameInput, "analysis-rule-file-name-input")                                                      \
    X(analysisRuleNameInput, "analysis-rule-name-input")                                                               \
    X(analysisStopwordAddButton, "analysis-stopword-add-button")                                                       \
    X(analysisStopwordAddConfirm, "analysis-stopword-add-confirm")                                                     \
    X(analysisStopwordAddInput, "analysis-stopword-add-input")                                                         \
    X(analysisStopwordCount, "analysis-stopword-count")                                                                \
    X(analysisStopwordEmpty, "analysis-stopword-empty")                                                                \
    X(analysisStopwordFilter, "analysis-stopword-filter")                                                              \
    X(analysisStopwordImportButton, "analysis-stopword-import-button")                                                 \
    X(analysisStopwordList, "analysis-stopword-list")                                                                  \
    X(analysisStopwordsError, "analysis-stopwords-error")                                                              \
    X(analysisStopwordsView, "analysis-stopwords-view")                                                                \
    X(analysisSynonymAddButton, "analysis-synonym-add-button")                                                         \
    X(analysisSynonymCard, "analysis-synonym-card")                                                                    \
    X(analysisSynonymCount, "analysis-synonym-count")                                                                  \
    X(analysisSynonymDeleteButton, "analysis-synonym-delete-button")                                                   \
    X(analysisSynonymEditButton, "analysis-synonym-edit-button")                                                       \
    X(analysisSynonymImportButton, "analysis-synonym-import-button")                                                   \
    X(analysisSynonymMainWordInput, "analysis-synonym-main-word-input")                                                \
    X(analysisSynonymSynonymsInput, "analysis-synonym-synonyms-input")                                                 \
    X(analysisSynonymsError, "analysis-synonyms-error")                                                                \
    X(analysisSynonymsView, "analysis-synonyms-view")                                                                  \
    X(analysisTemplateBox, "analysis-template-box")                                                                    \
    X(analysisTemplateClose, "analysis-template-close")                                                                \
    X(analysisTemplateText, "analysis-template-text")                                                                  \
    X(analysisTextAssetsView, "analysis-text-assets-view")                                                             \
    X(dictionaryLanguageError, "dictionary-language-error")                                                            \
    X(dictionaryLanguageLoading, "dictionary-language-loading")                                                        \
    X(dictionaryLanguageSelect, "dictionary-language-select")                                                          \
    X(dictionaryManagementSubtabs, "dictionary-management-subtabs")                                                    \
    X(dictionaryManagementTab, "dictionary-management-tab")                                                            \
    /* end */

namespace MCPDebugKeys {
// Passing the macro name without parentheses keeps it unexpanded until the list has been
// substituted; the preprocessor then rescans the result and expands each entry.
// X(analysisAssetFact, "analysis-asset-fact") thus ends as an inline function analysisAssetFact()
// returning that text. The string has to stay a bare literal, because QStringLiteral builds UTF-16
// data from it at compile time and cannot take a const char * variable. No semicolon follows, as
// function bodies need none. A name entered twice is a redefinition and stops the build, but the
// same string under two names compiles, so unique strings need a check by eye.
MCP_DEBUG_KEYS_PLUGIN_MANAGER(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Here each entry becomes an array whose size is taken from its literal plus the closing null, so
// text::analysisAssetFact is 20 chars for 19 visible ones. Being inline constexpr, it is one
// object across the program and can initialise constant tables of const char *. Comparing two such
// pointers with == compares addresses, not characters, so match on content with strcmp or a string
// class. Turning an array into a QString decodes and copies the text at run time; where a QString
// is wanted, the function of the same name avoids that work.
MCP_DEBUG_KEYS_PLUGIN_MANAGER(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
