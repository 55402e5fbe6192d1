/*
 * Builds the keys for login, registration, password reset, verification resend, the login-required
 * page and the profile pages from a single list of pairs. Each pair joins a C++ identifier to the
 * string it stands for, and the list takes the macro to apply as its parameter X. The header runs
 * the list once in MCPDebugKeys and once in its nested namespace text, so both passes see the same
 * pairs in the same order. Code that includes the header can refer to a key by identifier, and a
 * misspelt identifier fails to compile where a misspelt string would not.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the auth controls, sorted by name.
#define MCP_DEBUG_KEYS_AUTH(X)                                                                                         \
    X(authFullPagePrompt, "auth_full_page_prompt")                                                                     \
    X(authLoginCaptchaAnswer, "auth_login_captcha_answer")                                                             \
    X(authLoginCaptchaImage, "auth_login_captcha_image")                                                               \
    X(authLoginCaptchaImageFailed, "auth_login_captcha_image_failed")                                                  \
    X(authLoginClose, "auth_login_close")                                                                              \
    X(authLoginDialog, "auth_login_dialog")                                                                            \
    X(authLoginEmail, "auth_login_email")                                                                              \
    X(authLoginLogo, "auth_login_logo")                                                                                \
    X(authLoginPage, "AuthLoginPage")                                                                                  \
    X(authLoginPassword, "auth_login_password")                                                                        \
    X(authLoginSubmit, "auth_login_submit")                                                                            \
    X(authLoginTab, "auth_login_tab")                                                                                  \
    X(authLoginTitle, "auth_login_title")                                                                              \
    X(authMessageBanner, "auth_message_banner")                                                                        \
    X(authMessageSlot, "auth_message_slot")                                                                            \
    X(authOpenPasswordReset, "auth_open_password_reset")                                                               \
    X(authOpenResendVerification, "auth_open_resend_verification")                                                     \
    X(authPasswordReset, "auth_password_reset")                                                                        \
    X(authPasswordResetCancel, "auth_password_reset_cancel")                                                           \
    X(authPasswordResetComplete, "auth_password_reset_complete")                                                       \
    X(authPasswordResetDialog, "auth_password_reset_dialog")                                                           \
    X(authPasswordResetMessage, "auth_password_reset_message")                                                         \
    X(authPasswordResetRequest, "auth_password_reset_request")                                                         \
    X(authRegisterCaptchaImageFailed, "auth_register_captcha_image_failed")                                            \
    X(authRegisterTab, "auth_register_tab")                                                                            \
    X(authRequiredBackHome, "auth_required_back_home")                                                                 \
    X(authRequiredLoading, "auth_required_loading")                                                                    \
    X(authRequiredLogin, "auth_required_login")                                                                        \
    X(authRequiredMessage, "auth_required_message")                                                                    \
    X(authRequiredPage, "AuthRequiredPage")                                                                            \
    X(authRequiredPrompt, "auth_required_prompt")                                                                      \
    X(authRequiredTitle, "auth_required_title")                                                                        \
    X(authRequiredWidget, "auth_required_widget")                                                                      \
    X(authResendVerification, "auth_resend_verification")                                                              \
    X(authResendVerificationAfterRegistration, "auth_resend_verification_after_registration")                          \
    X(authResendVerificationCancel, "auth_resend_verification_cancel")                                                 \
    X(authResendVerificationDialog, "auth_resend_verification_dialog")                                                 \
    X(authTabStrip, "auth_tab_strip")                                                                                  \
    X(grpcAuthRequiredListener, "grpc_auth_required_listener")                                                         \
    X(profileAppBar, "profile_app_bar")                                                                                \
    X(profileBusy, "profile_busy")                                                                                     \
    X(profileDeleteConfirmation, "profile_delete_confirmation")                                                        \
    X(profileDeletePassword, "profile_delete_password")                                                                \
    X(profileDisplayName, "profile_display_name")                                                                      \
    X(profileEditPage, "ProfileEditPage")                                                                              \
    X(profileEmail, "profile_email")                                                                                   \
    X(profileHeader, "profile_header")                                                                                 \
    X(profileHeaderAvatar, "profile_header_avatar")                                                                    \
    X(profileHeaderEmail, "profile_header_email")                                                                      \
    X(profileHeaderName, "profile_header_name")                                                                        \
    X(profileLoadFailed, "profile_load_failed")                                                                        \
    X(profileLoadFailedMessage, "profile_load_failed_message")                                                         \
    X(profileLoadFailedTitle, "profile_load_failed_title")                                                             \
    X(profileLoading, "profile_loading")                                                                               \
    X(profilePage, "profile_page")                                                                                     \
    X(profilePasswordConfirm, "profile_password_confirm")                                                              \
    X(profilePasswordCurrent, "profile_password_current")                                                              \
    X(profilePasswordNew, "profile_password_new")                                                                      \
    X(profileRealNameError, "profile_real_name_error")                                                                 \
    X(profileRealNameId, "profile_real_name_id")                                                                       \
    X(profileRealNameLoading, "profile_real_name_loading")                                                             \
    X(profileRealNameName, "profile_real_name_name")                                                                   \
    X(profileRealNameRefresh, "profile_real_name_refresh")                                                             \
    X(profileRealNameStatus, "profile_real_name_status")                                                               \
    X(profileSave, "profile_save")                                                                                     \
    X(profileSecurityColumn, "profile_security_column")                                                                \
    X(profileTitle, "profile_title")                                                                                   \
    /* end */

namespace MCPDebugKeys {
MCP_DEBUG_KEYS_AUTH(MCP_DEBUG_KEY_LITERAL)
namespace text {
// This pass must keep using the same list as the one above, or the two namespaces would drift
// apart. The string can't be worked out from the identifier: authLoginPage maps to "AuthLoginPage"
// and profileEditPage to "ProfileEditPage", while profilePage maps to "profile_page". Copy a
// string exactly as listed, including its case. Several strings also begin with another whole key,
// as "auth_password_reset" does in "auth_password_reset_cancel" and "auth_password_reset_dialog",
// so a comparison by prefix would match more than one control; compare the full text.
MCP_DEBUG_KEYS_AUTH(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
