#pragma once

#include "core/state/providers.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// A knowledge base as pickers outside the knowledge base feature list it.
struct KnowledgeBaseChoice
{
    QString id;
    QString name;
    QString description;
    int documentCount = 0;
    QStringList labels;

    bool operator==(const KnowledgeBaseChoice &) const = default;
};

// The listed knowledge bases, and the provider whose invalidation lists them
// again (none: nothing to ask again).
struct KnowledgeBaseChoices
{
    AsyncValue<QList<KnowledgeBaseChoice>> listed = AsyncValue<QList<KnowledgeBaseChoice>>::data({});
    const ProviderOrFamily *source = nullptr;

    bool operator==(const KnowledgeBaseChoices &) const = default;
};

// The knowledge bases the assistant's project may use. The knowledge base
// feature supplies them by override (knowledgeBaseChoicesOverride()), which
// the application scope installs; without it the list is empty.
extern const Provider<KnowledgeBaseChoices> knowledgeBaseChoicesProvider;
