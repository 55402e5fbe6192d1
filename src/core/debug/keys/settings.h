/*
 * Provides the string keys for the settings, log settings, licence, plugin notice and version
 * scope controls from one list of pairs. Callers use MCPDebugKeys::settingsTile() for a QString or
 * MCPDebugKeys::text::settingsTile for characters, and both read the same entry. Editing a string
 * therefore changes both forms at once without breaking a caller's build, so code or scripts that
 * spell out the old text must be changed by hand. Renaming the identifier has the opposite effect:
 * callers stop compiling, while the key seen at run time stays the same. The list macro stays
 * defined after the header, so an includer can expand it with its own two-parameter macro.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the settings controls, sorted by name.
#define MCP_DEBUG_KEYS_SETTINGS(X)                                                                                     \
    X(licensesAppHeading, "licenses_app_heading")                                                                      \
    X(licensesList, "licenses_list")                                                                                   \
    X(licensesPage, "licenses_page")                                                                                   \
    X(licensesText, "licenses_text")                                                                                   \
    X(logSettingsClear, "log_settings_clear")                                                                          \
    X(logSettingsContent, "log_settings_content")                                                                      \
    X(logSettingsDirectory, "log_settings_directory")                                                                  \
    X(logSettingsEmpty, "log_settings_empty")                                                                          \
    X(logSettingsEnabled, "log_settings_enabled")                                                                      \
    X(logSettingsFailed, "log_settings_failed")                                                                        \
    X(logSettingsLevel, "log_settings_level")                                                                          \
    X(logSettingsLoading, "log_settings_loading")                                                                      \
    X(logSettingsMaxSize, "log_settings_max_size")                                                                     \
    X(logSettingsPage, "log_settings_page")                                                                            \
    X(logSettingsPreview, "log_settings_preview")                                                                      \
    X(logSettingsPreviewBox, "log_settings_preview_box")                                                               \
    X(logSettingsRefresh, "log_settings_refresh")                                                                      \
    X(logSettingsRetention, "log_settings_retention")                                                                  \
    X(logSettingsRetry, "log_settings_retry")                                                                          \
    X(logSettingsUsage, "log_settings_usage")                                                                          \
    X(pluginNoticeClose, "plugin_notice_close")                                                                        \
    X(pluginNoticeDialog, "plugin_notice_dialog")                                                                      \
    X(pluginNoticeDocument, "plugin_notice_document")                                                                  \
    X(pluginNoticeDocumentPath, "plugin_notice_document_path")                                                         \
    X(pluginNoticeSummary, "plugin_notice_summary")                                                                    \
    X(pluginNoticesCard, "plugin_notices_card")                                                                        \
    X(pluginNoticesDivider, "plugin_notices_divider")                                                                  \
    X(pluginNoticesState, "plugin_notices_state")                                                                      \
    X(settingsAboutSection, "settings_about_section")                                                                  \
    X(settingsAccountAvatar, "settings_account_avatar")                                                                \
    X(settingsAccountEntries, "settings_account_entries")                                                              \
    X(settingsAccountHeader, "settings_account_header")                                                                \
    X(settingsAccountSection, "settings_account_section")                                                              \
    X(settingsAccountVerified, "settings_account_verified")                                                            \
    X(settingsAiCorePreview, "settings_ai_core_preview")                                                               \
    X(settingsAppBar, "settings_app_bar")                                                                              \
    X(settingsAppearanceSection, "settings_appearance_section")                                                        \
    X(settingsCard, "settings_card")                                                                                   \
    X(settingsCheckUpdate, "settings_check_update")                                                                    \
    X(settingsCheckUpdateProgress, "settings_check_update_progress")                                                   \
    X(settingsDeveloperModeTile, "settings_developer_mode_tile")                                                       \
    X(settingsDivider, "settings_divider")                                                                             \
    X(settingsExperimentalFeaturesSwitch, "settings_experimental_features_switch")                                     \
    X(settingsLanguageTile, "settings_language_tile")                                                                  \
    X(settingsLicensesEntry, "settings_licenses_entry")                                                                \
    X(settingsLogoutCancel, "settings_logout_cancel")                                                                  \
    X(settingsLogoutConfirm, "settings_logout_confirm")                                                                \
    X(settingsLogoutDialog, "settings_logout_dialog")                                                                  \
    X(settingsLogoutRemoveCerts, "settings_logout_remove_certs")                                                       \
    X(settingsLogsEntry, "settings_logs_entry")                                                                        \
    X(settingsPage, "SettingsPage")                                                                                    \
    X(settingsPageList, "settings_page_list")                                                                          \
    X(settingsPageScroll, "settings_page_scroll")                                                                      \
    X(settingsPromotionTile, "settings_promotion_tile")                                                                \
    X(settingsThemeFamilyEntry, "settings_theme_family_entry")                                                         \
    X(settingsTile, "settings_tile")                                                                                   \
    X(settingsTileSubtitle, "settings_tile_subtitle")                                                                  \
    X(settingsTileTitle, "settings_tile_title")                                                                        \
    X(settingsTitle, "settings_title")                                                                                 \
    X(settingsVersion, "settings_version")                                                                             \
    X(versionScopeAppDataPathValue, "version_scope_app_data_path_value")                                               \
    X(versionScopeOutputPathValue, "version_scope_output_path_value")                                                  \
    X(versionScopePage, "version_scope_page")                                                                          \
    X(versionScopeProcessingLan, "version_scope_processing_lan")                                                       \
    X(versionScopeScroll, "version_scope_scroll")                                                                      \
    X(versionScopeStateChip, "version_scope_state_chip")                                                               \
    X(versionScopeVariantCard, "version_scope_variant_card")                                                           \
    /* end */

namespace MCPDebugKeys {
// Generates the QString functions. The identifier is not converted into the key, so look up the
// string rather than work it out: settingsPage() returns "SettingsPage", while settingsPageList()
// returns "settings_page_list". Some keys are also the beginning of others, for example
// "settings_tile" of "settings_tile_title" and "settings_tile_subtitle", so a lookup has to
// compare the whole string; a prefix match on the first would pick up the other two as well. To
// add a control, put its entry above the end marker with a trailing backslash, because a missing
// one cuts the macro short at that point.
MCP_DEBUG_KEYS_SETTINGS(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Repeats the same entries as character arrays, with the semicolon after each one supplied by
// MCP_DEBUG_KEY_TEXT. Inside this namespace the unqualified name settingsTile means the array,
// since the inner declaration hides the outer function. Code that pulls in both MCPDebugKeys and
// MCPDebugKeys::text with using directives makes that name ambiguous, so qualify at least one of
// the forms. The arrays are plain ASCII, which means the characters here and the UTF-16 text from
// the functions spell the same key: text::settingsTile holds 13 letters and a null, and
// settingsTile() has length 13.
MCP_DEBUG_KEYS_SETTINGS(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
