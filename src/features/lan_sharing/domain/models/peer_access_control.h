#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

// deny is the black list, allow the white list.
enum class PeerAccessMode { allow, deny };

// One rule of the peer black and white list. A rule built on this node has
// no display name and no update time; the node agent's rules may carry both.
struct PeerAccessControlRecord
{
    QString id;
    QString nodeId;
    QString ipAddress;
    QString displayName;
    PeerAccessMode mode = PeerAccessMode::deny;
    QString note;
    std::optional<QDateTime> updatedAt;

    // The display name, else the node id, else the address.
    QString primaryLabel() const;

    bool operator==(const PeerAccessControlRecord &) const = default;
};

// How screens reach the rules; tests put a fake behind the provider.
class PeerAccessControlRepository
{
public:
    virtual ~PeerAccessControlRepository();
    virtual QCoro::Task<QList<PeerAccessControlRecord>> list() = 0;
    virtual QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString nodeId) = 0;
    // Creates the rule (empty id) or replaces the rule with that id.
    virtual QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) = 0;
    virtual QCoro::Task<> remove(QString id) = 0;
};
