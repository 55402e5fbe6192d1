/*
 * Gives goal permission profiles their text and wire forms, and compares goal criteria. Both
 * profile functions switch over the same four kinds, so a new kind needs a case in each.
 */
#include "features/llm/domain/models/goal/goal_models.h"

#include "protocol/llm/wire_text.h"

QString enumName(GoalPermissionProfileKind value)
{
    switch (value) {
    case GoalPermissionProfileKind::restricted:
        return QStringLiteral("GoalPermissionProfileKind.restricted");
    case GoalPermissionProfileKind::standard:
        return QStringLiteral("GoalPermissionProfileKind.standard");
    case GoalPermissionProfileKind::autonomous:
        return QStringLiteral("GoalPermissionProfileKind.autonomous");
    case GoalPermissionProfileKind::configured:
        return QStringLiteral("GoalPermissionProfileKind.configured");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when an enumerator is left out.
    return {};
}

llmpb::AgentPermissionProfileRef permissionProfileRef(const GoalPermissionProfile &profile)
{
    llmpb::AgentPermissionProfileRef ref;
    // Only the configured kind sends configuredProfileId; an id left over in a built-in profile is
    // ignored.
    switch (profile.kind) {
    case GoalPermissionProfileKind::restricted:
        ref.set_built_in(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED);
        break;
    case GoalPermissionProfileKind::standard:
        ref.set_built_in(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
        break;
    case GoalPermissionProfileKind::autonomous:
        ref.set_built_in(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS);
        break;
    case GoalPermissionProfileKind::configured:
        ref.set_configured_profile_id(toWire(profile.configuredProfileId));
        break;
    }
    return ref;
}

// Written out because protobuf messages have no operator== to build a defaulted one on. The
// verifiers are compared by their serialized bytes.
bool GoalRuntimeCriterion::operator==(const GoalRuntimeCriterion &other) const
{
    if (criterionId != other.criterionId || description != other.description || verification != other.verification
        || status != other.status || evidenceSummary != other.evidenceSummary || artifactIds != other.artifactIds
        || runIds != other.runIds || systemVerifier.has_value() != other.systemVerifier.has_value())
        return false;
    // The presence check above has already matched both sides, so if this one has a verifier, the
    // other has one too and can be dereferenced.
    return !systemVerifier || systemVerifier->SerializeAsString() == other.systemVerifier->SerializeAsString();
}
