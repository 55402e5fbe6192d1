#pragma once

#include "protocol/llm/llm_messages.h"

#include <QtCore/QString>

llmpb::AgentPermissionProfileRef builtInProfileRef(llmpb::AgentBuiltInPermissionProfile profile);
llmpb::AgentPermissionProfileRef configuredProfileRef(const QString &profileId);

// A thread without a profile counts as the standard built-in profile.
llmpb::AgentPermissionProfileRef effectiveThreadProfile(const llmpb::Thread &thread);

// The rules are walked from the last to the first: the first rule whose access
// is present and matches the resource (same kind of access, equal fields)
// decides. No match decides AGENT_PERMISSION_DECISION_DENY.
llmpb::AgentPermissionDecision decidePermission(
    const google::protobuf::RepeatedPtrField<llmpb::AgentPermissionRule> &rules,
    const llmpb::AgentResourceAccess &resource);

llmpb::ListConfiguredPermissionProfilesRequest buildListConfiguredPermissionProfilesRequest(const QString &pageToken);
