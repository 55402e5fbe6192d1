#pragma once

#include "base/errors.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>

// The signed-in local profile: asynchronous work started in one scope never
// lands in another.
class ProfileIdentityScope final
{
public:
    ProfileIdentityScope(QString profileId, qint64 generation)
        : profileId(std::move(profileId))
        , generation(generation)
    {
    }

    QString profileId;
    qint64 generation = 0;

    bool operator==(const ProfileIdentityScope &) const = default;
};

template <>
struct std::hash<ProfileIdentityScope>
{
    std::size_t operator()(const ProfileIdentityScope &scope) const noexcept
    {
        return static_cast<std::size_t>(qHashMulti(0, scope.profileId, scope.generation));
    }
};

// The active space of one profile as the node agent last reported it.
class ActiveSpaceSnapshot final
{
public:
    ActiveSpaceSnapshot(ProfileIdentityScope profile, QString spaceId, qint64 revision)
        : profile(std::move(profile))
        , spaceId(std::move(spaceId))
        , revision(revision)
    {
    }

    ProfileIdentityScope profile;
    QString spaceId;
    // The revision a change must name.
    qint64 revision = 0;

    bool operator==(const ActiveSpaceSnapshot &) const = default;
};

struct ProfileSpaceState
{
    bool isLoading = false;
    bool isSaving = false;
    std::optional<ActiveSpaceSnapshot> snapshot;
    std::exception_ptr error;

    static ProfileSpaceState loading() { return {true, false, std::nullopt, nullptr}; }

    bool operator==(const ProfileSpaceState &) const = default;
};

enum class IdentityFailureReason {
    invalidArgument,
    profileGenerationMismatch,
    profileUnavailable,
    protocolViolation,
    revisionConflict,
    spaceUnavailable,
};

QString identityFailureReasonName(IdentityFailureReason reason);

// The error of identity operations; its text is "IdentityFailure(<reason>)".
class IdentityFailure final : public AppException
{
public:
    explicit IdentityFailure(IdentityFailureReason reason, QString detail = {});

    IdentityFailureReason reason() const noexcept { return m_reason; }
    const QString &detail() const noexcept { return m_detail; }

private:
    IdentityFailureReason m_reason;
    QString m_detail;
};
