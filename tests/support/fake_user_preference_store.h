#pragma once

#include "core/services/user_preference_store.h"
#include "support/pending_replies.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

// The node agent's user settings in memory. `accept` decides whether writes
// are kept; `failReads` makes every read throw;
// `holdReads` keeps reads waiting until the test releases them.
class FakeUserPreferenceStore final : public UserPreferenceStore
{
public:
    QCoro::Task<std::optional<QString>> getSetting(QString key) override
    {
        ++reads;
        if (holdReads)
            co_await readGate.wait();
        if (failReads)
            throw std::runtime_error("read failed");
        const std::optional<QString> value = values.contains(key) ? std::optional<QString>(values.value(key))
                                                                  : std::nullopt;
        co_return value;
    }
    QCoro::Task<bool> setSetting(QString key, QString value) override
    {
        writes << key + QLatin1Char('=') + value;
        if (accept)
            values.insert(key, value);
        const bool stored = accept;
        co_return stored;
    }

    bool available() const override { return hasService; }

    bool accept = true;
    // False: an edition without the service.
    bool hasService = true;
    bool failReads = false;
    // When set, each read waits for its slot of readGate.
    bool holdReads = false;
    PendingReplies<bool> readGate;
    int reads = 0;
    QHash<QString, QString> values;
    QStringList writes;
};
