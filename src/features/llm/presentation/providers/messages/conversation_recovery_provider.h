#pragma once

#include "core/state/providers.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <functional>

// Whose data a recovery reloads: the profile and its generation, the space
// and its revision.
struct ConversationRecoveryAuthority
{
    qint64 profileGeneration = 0;
    QString profileId;
    QString spaceId;
    qint64 spaceRevision = 0;

    bool operator==(const ConversationRecoveryAuthority &) const = default;
};

using ConversationRecovery = std::function<QCoro::Task<>()>;

// Reloads the project list and the messages after the node agent came back;
// calls for one authority while a recovery runs share it. Without a logged-in
// profile and an active space it does nothing.
extern const Provider<ConversationRecovery> conversationRecoveryProvider;
