/*
 * Defines the keys for the classifier categories, the add and edit form, the review list and the
 * review detail dialog, all held in one macro list. The list produces no code until it is given a
 * macro, which happens twice at the bottom: first in MCPDebugKeys, then in the nested text. Since
 * both passes draw on the same rows, a key can't be present in one namespace and absent from the
 * other. The list macro isn't undefined afterwards, so an including file can apply its own
 * two-argument macro to the same rows.
 */
#pragma once

#include "core/debug/keys/key_literal.h"

// The keys of the classifier_manager controls, sorted by name.
#define MCP_DEBUG_KEYS_CLASSIFIER_MANAGER(X)                                                                           \
    X(classifierAddButton, "classifier_add_button")                                                                    \
    X(classifierCategoryEmpty, "classifier_category_empty")                                                            \
    X(classifierCategoryError, "classifier_category_error")                                                            \
    X(classifierCategoryErrorRetry, "classifier_category_error_retry")                                                 \
    X(classifierCategoryList, "classifier_category_list")                                                              \
    X(classifierCategoryMenu, "classifier_category_menu")                                                              \
    X(classifierCategoryPanel, "classifier_category_panel")                                                            \
    X(classifierCategoryTile, "classifier_category_tile")                                                              \
    X(classifierChip, "classifier_chip")                                                                               \
    X(classifierDeleteConfirm, "classifier_delete_confirm")                                                            \
    X(classifierEmptyAddButton, "classifier_empty_add_button")                                                         \
    X(classifierErrorMessage, "classifier_error_message")                                                              \
    X(classifierErrorTitle, "classifier_error_title")                                                                  \
    X(classifierFormAddLabel, "classifier_form_add_label")                                                             \
    X(classifierFormAddText, "classifier_form_add_text")                                                               \
    X(classifierFormCancel, "classifier_form_cancel")                                                                  \
    X(classifierFormConfirm, "classifier_form_confirm")                                                                \
    X(classifierFormContent, "classifier_form_content")                                                                \
    X(classifierFormDialog, "classifier_form_dialog")                                                                  \
    X(classifierFormEmbeddingModel, "classifier_form_embedding_model")                                                 \
    X(classifierFormEmbeddingModelError, "classifier_form_embedding_model_error")                                      \
    X(classifierFormEmbeddingModelHint, "classifier_form_embedding_model_hint")                                        \
    X(classifierFormEmbeddingModelReadonly, "classifier_form_embedding_model_readonly")                                \
    X(classifierFormEmbeddingModelText, "classifier_form_embedding_model_text")                                        \
    X(classifierFormError, "classifier_form_error")                                                                    \
    X(classifierFormErrorText, "classifier_form_error_text")                                                           \
    X(classifierFormLabelCard, "classifier_form_label_card")                                                           \
    X(classifierFormLabelName, "classifier_form_label_name")                                                           \
    X(classifierFormRemoveLabel, "classifier_form_remove_label")                                                       \
    X(classifierFormSampleText, "classifier_form_sample_text")                                                         \
    X(classifierFormScroll, "classifier_form_scroll")                                                                  \
    X(classifierFormShare, "classifier_form_share")                                                                    \
    X(classifierLabelChips, "classifier_label_chips")                                                                  \
    X(classifierManagementPage, "classifier_management_page")                                                          \
    X(classifierModelChip, "classifier_model_chip")                                                                    \
    X(classifierReviewEmpty, "classifier_review_empty")                                                                \
    X(classifierReviewError, "classifier_review_error")                                                                \
    X(classifierReviewErrorRetry, "classifier_review_error_retry")                                                     \
    X(classifierReviewList, "classifier_review_list")                                                                  \
    X(classifierReviewPanel, "classifier_review_panel")                                                                \
    X(classifierReviewRefresh, "classifier_review_refresh")                                                            \
    X(classifierReviewTile, "classifier_review_tile")                                                                  \
    X(classifierReviewTitle, "classifier_review_title")                                                                \
    X(classifierSampleCount, "classifier_sample_count")                                                                \
    X(classifierSharedMark, "classifier_shared_mark")                                                                  \
    X(classifierSkeleton, "classifier_skeleton")                                                                       \
    X(classifierTabs, "classifier_tabs")                                                                               \
    X(classifierTitle, "classifier_title")                                                                             \
    X(deleteKey, "delete")                                                                                             \
    X(edit, "edit")                                                                                                    \
    X(reviewApprove, "review_approve")                                                                                 \
    X(reviewClose, "review_close")                                                                                     \
    X(reviewDetailContent, "review_detail_content")                                                                    \
    X(reviewDetailDialog, "review_detail_dialog")                                                                      \
    X(reviewModel, "review_model")                                                                                     \
    X(reviewReject, "review_reject")                                                                                   \
    X(reviewResult, "review_result")                                                                                   \
    X(reviewSampleText, "review_sample_text")                                                                          \
    X(reviewSubmitTime, "review_submit_time")                                                                          \
    X(reviewSubmitter, "review_submitter")                                                                             \
    X(reviewTitle, "review_title")                                                                                     \
    /* end */

namespace MCPDebugKeys {
// The first argument of an entry has to be usable as a C++ name, which is why the key "delete" is
// listed as deleteKey: delete is a reserved word and couldn't name a declaration. The string has
// no such limit and keeps the plain word. The key "edit" needs no suffix, so its identifier and
// string agree. When adding a key whose text is a keyword, change the identifier and leave the
// string alone, because the string is the value that a lookup by text would compare.
MCP_DEBUG_KEYS_CLASSIFIER_MANAGER(MCP_DEBUG_KEY_LITERAL)
namespace text {
// Some keys of the review dialog are contained in keys of the review panel: "review_title" is the
// tail of "classifier_review_title". A search by substring for the first would also hit the
// second, so the two are told apart only by comparing whole strings. The identifiers reviewTitle
// and classifierReviewTitle differ in the same way. Renaming an identifier breaks the code that
// uses it at compile time, in this namespace and the outer one alike, but changing a string
// compiles without complaint and leaves any copy of the old text elsewhere unmatched.
MCP_DEBUG_KEYS_CLASSIFIER_MANAGER(MCP_DEBUG_KEY_TEXT)
} // namespace text
} // namespace MCPDebugKeys
