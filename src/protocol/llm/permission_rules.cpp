/*
 * Works out which permission profile a thread runs under and what a list of rules says about one
 * resource access. decidePermission puts the rules to accessMatches one at a time and stops at the
 * first match, while the profile functions wrap an enum or id in a message. No state is kept
 * between calls.
 */
#include "protocol/llm/permission_rules.h"

#include "protocol/llm/wire_text.h"

#include <google/protobuf/util/message_differencer.h>

namespace {

bool accessMatches(const llmpb::AgentResourceAccess &rule, const llmpb::AgentResourceAccess &resource)
{
    // Two accesses with nothing set would compare equal below, so an empty rule is turned away
    // before it could decide an empty request.
    if (rule.resource_case() == llmpb::AgentResourceAccess::RESOURCE_NOT_SET
        || rule.resource_case() != resource.resource_case())
        return false;
    return google::protobuf::util::MessageDifferencer::Equals(rule, resource);
}

} // namespace

llmpb::AgentPermissionProfileRef builtInProfileRef(llmpb::AgentBuiltInPermissionProfile profile)
{
    llmpb::AgentPermissionProfileRef ref;
    ref.set_built_in(profile);
    return ref;
}

llmpb::AgentPermissionProfileRef configuredProfileRef(const QString &profileId)
{
    llmpb::AgentPermissionProfileRef ref;
    ref.set_configured_profile_id(toWire(profileId));
    return ref;
}

llmpb::AgentPermissionProfileRef effectiveThreadProfile(const llmpb::Thread &thread)
{
    if (thread.has_permission_profile())
        return thread.permission_profile();
    return builtInProfileRef(llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
}

llmpb::AgentPermissionDecision decidePermission(
    const google::protobuf::RepeatedPtrField<llmpb::AgentPermissionRule> &rules,
    const llmpb::AgentResourceAccess &resource)
{
    // Going backwards lets a later rule override an earlier one: if rules 0 and 2 both match, rule
    // 2 decides. An empty list falls through to deny.
    for (int i = rules.size() - 1; i >= 0; --i) {
        const llmpb::AgentPermissionRule &rule = rules.Get(i);
        if (!rule.has_access() || !accessMatches(rule.access(), resource))
            continue;
        // A decision number this client does not know reads as unspecified.
        return llmpb::AgentPermissionDecision_IsValid(rule.decision()) ? rule.decision()
                                                                       : llmpb::AGENT_PERMISSION_DECISION_UNSPECIFIED;
    }
    return llmpb::AGENT_PERMISSION_DECISION_DENY;
}

llmpb::ListConfiguredPermissionProfilesRequest buildListConfiguredPermissionProfilesRequest(const QString &pageToken)
{
    llmpb::ListConfiguredPermissionProfilesRequest request;
    request.set_page_size(100);
    request.set_page_token(toWire(pageToken));
    return request;
}
