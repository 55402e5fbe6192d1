/*
 * Supplies the default: an empty list that already counts as loaded.
 */
#include "core/services/knowledge_base_choices.h"

const Provider<KnowledgeBaseChoices> knowledgeBaseChoicesProvider{[](Ref &) { return KnowledgeBaseChoices{}; }};
