/*
 * Turns one list of debug keys into two sets of declarations, so the names and strings used for
 * space management and space member controls are written down once. The list is a macro that takes
 * another macro, X, and calls it with an identifier and a string for each row. It is expanded
 * first in MCPDebugKeys and again in the nested namespace text, each time with a different per-key
 * macro from key_literal.h. That header has to come before the expansions, because the per-key
 * macros must be defined by the time the list is used.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the space_management controls, sorted by name.
#define MCP_DEBUG_KEYS_SPACE_MANAGEMENT(X)                                                                             \
    X(spaceManagementAcceptInvite, "space_management_accept_invite")                                                   \
    X(spaceManagementAppBar, "space_management_app_bar")                                                               \
    X(spaceManagementAvatar, "space_management_avatar")                                                                \
    X(spaceManagementCreate, "space_management_create")                                                                \
    X(spaceManagementEmpty, "space_management_empty")                                                                  \
    X(spaceManagementError, "space_management_error")                                                                  \
    X(spaceManagementErrorGroup, "space_management_error_group")                                                       \
    X(spaceManagementLoading, "space_management_loading")                                                              \
    X(spaceManagementMachineSubtitle, "space_management_machine_subtitle")                                             \
    X(spaceManagementMachineTitle, "space_management_machine_title")                                                   \
    X(spaceManagementMachineUnbind, "space_management_machine_unbind")                                                 \
    X(spaceManagementManageMembers, "space_management_manage_members")                                                 \
    X(spaceManagementOverview, "space_management_overview")                                                            \
    X(spaceManagementPage, "space_management_page")                                                                    \
    X(spaceManagementPromptCancel, "space_management_prompt_cancel")                                                   \
    X(spaceManagementPromptConfirm, "space_management_prompt_confirm")                                                 \
    X(spaceManagementPromptField, "space_management_prompt_field")                                                     \
    X(spaceManagementQuota, "space_management_quota")                                                                  \
    X(spaceManagementQuotaBar, "space_management_quota_bar")                                                           \
    X(spaceManagementQuotaSpaces, "space_management_quota_spaces")                                                     \
    X(spaceManagementQuotaUsage, "space_management_quota_usage")                                                       \
    X(spaceManagementRefresh, "space_management_refresh")                                                              \
    X(spaceManagementRetry, "space_management_retry")                                                                  \
    X(spaceManagementSpaceName, "space_management_space_name")                                                         \
    X(spaceManagementSpaceSubtitle, "space_management_space_subtitle")                                                 \
    X(spaceManagementTitle, "space_management_title")                                                                  \
    X(spaceMemberAvatar, "space_member_avatar")                                                                        \
    X(spaceMemberMenu, "space_member_menu")                                                                            \
    X(spaceMemberRemarkConfirm, "space_member_remark_confirm")                                                         \
    X(spaceMemberSubtitle, "space_member_subtitle")                                                                    \
    X(spaceMemberTitle, "space_member_title")                                                                          \
    X(spaceMemberUOwner, "space_member_u_owner")                                                                       \
    X(spaceMembers, "space_members")                                                                                   \
    X(spaceMembersClose, "space_members_close")                                                                        \
    X(spaceMembersDialog, "space_members_dialog")                                                                      \
    X(spaceMembersEmpty, "space_members_empty")                                                                        \
    X(spaceMembersError, "space_members_error")                                                                        \
    X(spaceMembersLoading, "space_members_loading")                                                                    \
    X(spaceMembersTitle, "space_members_title")                                                                        \
    /* end */

namespace MCPDebugKeys {
// The macro name is passed without parentheses, so the preprocessor hands it over untouched and
// expands it only once it stands in place of X. The row spaceManagementPage, for instance, first
// becomes MCP_DEBUG_KEY_LITERAL(spaceManagementPage, "space_management_page") and is then expanded
// again. The list puts no separators between rows and no semicolon follows here, so the per-key
// macro has to produce a complete declaration, terminator included.
MCP_DEBUG_KEYS_SPACE_MANAGEMENT(MCP_DEBUG_KEY_LITERAL)
namespace text {
// The same rows run through a second macro, so a key added to or removed from the list changes
// both namespaces together. The nested namespace is needed because both macros receive the same
// identifiers: a name that both of them declare would otherwise collide in MCPDebugKeys.
// Identifier and string are separate arguments and neither is computed from the other.
// spaceMemberUOwner is paired by hand with "space_member_u_owner", so renaming one side leaves the
// other as it was.
MCP_DEBUG_KEYS_SPACE_MANAGEMENT(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
