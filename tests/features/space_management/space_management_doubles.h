#pragma once

#include "features/space_management/data/services/space_management_grpc_service.h"
#include "support/pending_replies.h"

#include <QtCore/QStringList>

#include <exception>

// The defaults describe a space with 3 of 20 places taken. A limit of 0 is what the page shows as
// unlimited.
inline spacepb::SpaceSummary spaceSummary(const QString &id, const QString &name, spacepb::SpaceRole role,
                                          int members = 3, int limit = 20)
{
    spacepb::SpaceSummary space;
    space.set_space_id(id.toStdString());
    space.set_name(name.toStdString());
    space.set_current_user_role(role);
    space.set_member_count(members);
    space.set_member_limit(limit);
    return space;
}

inline spacepb::LoginNode loginNode(const QString &id, const QString &name, bool active, bool current,
                                    const QString &version = QStringLiteral("2.4.1"))
{
    spacepb::LoginNode node;
    node.set_node_id(id.toStdString());
    node.set_device_name(name.toStdString());
    node.set_active(active);
    node.set_current(current);
    node.set_client_version(version.toStdString());
    return node;
}

// Without a remark the field is set to an empty string, and the member list then shows the name or
// the id.
inline spacepb::SpaceMember spaceMember(const QString &userId, const QString &account, const QString &name,
                                        spacepb::SpaceRole role, const QString &remark = {})
{
    spacepb::SpaceMember member;
    member.set_user_id(userId.toStdString());
    member.set_account(account.toStdString());
    member.set_display_name(name.toStdString());
    member.set_role(role);
    member.set_local_remark(remark.toStdString());
    return member;
}

// One space for each of the roles member, owner and admin, plus the public one, and two machines
// of which node-1 is the current one. Private spaces stand at 2 of 3, so creating one is still
// allowed. The second machine has no name and no version, which exercises the fallback to its id.
inline spacepb::GetOverviewResponse sampleOverview()
{
    spacepb::GetOverviewResponse overview;
    overview.set_success(true);
    auto *quota = overview.mutable_quota();
    quota->set_private_space_limit(3);
    quota->set_private_space_used(2);
    quota->set_bound_machine_limit(5);
    quota->set_bound_machine_count(2);
    *overview.add_spaces() = spaceSummary("public", "公共空间", spacepb::SPACE_ROLE_MEMBER, 128, 0);
    *overview.add_spaces() = spaceSummary("s-owner", "产品研发部", spacepb::SPACE_ROLE_OWNER, 5, 20);
    *overview.add_spaces() = spaceSummary("s-admin", "市场运营", spacepb::SPACE_ROLE_ADMIN, 8, 0);
    *overview.add_spaces() = spaceSummary("s-member", "设计评审", spacepb::SPACE_ROLE_MEMBER, 12, 30);
    *overview.add_nodes() = loginNode("node-1", "MacBook Pro", true, true);
    *overview.add_nodes() = loginNode("node-2", "", false, false, "");
    return overview;
}

// Answers every call with the stored reply, or fails as told; holds a call
// until the test completes it when asked.
class FakeSpaceManagementClient final : public SpaceManagementClient
{
public:
    spacepb::GetOverviewResponse overview = sampleOverview();
    spacepb::OperationResponse operationReply = okOperation();
    // Starts as an empty message, so a test sets the success flag and a token or link before it
    // asks for an invite.
    spacepb::CreateInviteResponse invite;
    QList<spacepb::SpaceMember> members;
    // Shared by the methods that call fail(). It stays in force for later calls until a test sets
    // it back to null.
    std::exception_ptr failure;
    // One "method:argument" entry per call, written before any failure is thrown, so refused calls
    // are logged too.
    QStringList calls;
    QStringList remarks;
    QList<spacepb::SpaceRole> roles;
    int overviews = 0;
    bool holdRoles = false;
    PendingReplies<bool> roleReplies;

    static spacepb::OperationResponse okOperation()
    {
        spacepb::OperationResponse reply;
        reply.set_success(true);
        return reply;
    }

    // The counter rises before the failure check, so a failed load counts as a load.
    QCoro::Task<spacepb::GetOverviewResponse> getOverview(spacepb::GetOverviewRequest request) override
    {
        ++overviews;
        calls << QStringLiteral("getOverview:") + QString::fromStdString(request.current_node_id());
        fail();
        // The stored message is copied, which leaves it in place for the next call.
        spacepb::GetOverviewResponse reply = overview;
        co_return reply;
    }
    // Creating, renaming and accepting an invite do not look at the stored failure; they report
    // success in each case.
    QCoro::Task<spacepb::SpaceMutationResponse> createSpace(QString name) override
    {
        calls << QStringLiteral("createSpace:") + name;
        co_return mutation();
    }
    QCoro::Task<spacepb::SpaceMutationResponse> renameSpace(QString id, QString name) override
    {
        // Both values go into one arg() call, so a "%2" inside the id would not be replaced by the
        // name.
        calls << QStringLiteral("renameSpace:%1:%2").arg(id, name);
        co_return mutation();
    }
    QCoro::Task<spacepb::OperationResponse> deleteSpace(QString id) override
    {
        calls << QStringLiteral("deleteSpace:") + id;
        fail();
        spacepb::OperationResponse reply = operationReply;
        co_return reply;
    }
    QCoro::Task<spacepb::OperationResponse> leaveSpace(QString id) override
    {
        calls << QStringLiteral("leaveSpace:") + id;
        fail();
        spacepb::OperationResponse reply = operationReply;
        co_return reply;
    }
    QCoro::Task<spacepb::CreateInviteResponse> createInvite(QString id) override
    {
        calls << QStringLiteral("createInvite:") + id;
        fail();
        spacepb::CreateInviteResponse reply = invite;
        co_return reply;
    }
    QCoro::Task<spacepb::SpaceMutationResponse> acceptInvite(QString token) override
    {
        calls << QStringLiteral("acceptInvite:") + token;
        co_return mutation();
    }
    QCoro::Task<spacepb::OperationResponse> unbindNode(QString id) override
    {
        calls << QStringLiteral("unbindNode:") + id;
        fail();
        spacepb::OperationResponse reply = operationReply;
        co_return reply;
    }
    QCoro::Task<spacepb::ListMembersResponse> listMembers(QString id) override
    {
        calls << QStringLiteral("listMembers:") + id;
        fail();
        spacepb::ListMembersResponse reply;
        reply.set_success(true);
        for (const auto &member : members)
            *reply.add_members() = member;
        co_return reply;
    }
    // The space id is neither named nor logged; the role goes to its own list, in step with the
    // log entries.
    QCoro::Task<spacepb::MemberMutationResponse> updateMemberRole(QString, QString userId,
                                                                  spacepb::SpaceRole role) override
    {
        calls << QStringLiteral("updateMemberRole:") + userId;
        roles << role;
        // A held call has already been recorded, so a test can see it before releasing it. The
        // failure is checked after the wait, so one set in the meantime still takes effect.
        if (holdRoles) {
            auto reply = roleReplies.wait();
            co_await reply;
        }
        fail();
        co_return memberReply();
    }
    QCoro::Task<spacepb::OperationResponse> removeMember(QString, QString userId) override
    {
        calls << QStringLiteral("removeMember:") + userId;
        fail();
        spacepb::OperationResponse reply = operationReply;
        co_return reply;
    }
    QCoro::Task<spacepb::MemberMutationResponse> setMemberRemark(QString, QString userId, QString remark) override
    {
        calls << QStringLiteral("setMemberRemark:") + userId;
        // The text is kept apart from the log entry so that an empty remark can be told from one
        // that was never sent.
        remarks << remark;
        fail();
        co_return memberReply();
    }

private:
    // Called inside a coroutine, so the exception reaches whoever awaits the task. The pointer is
    // not used up and can be thrown again.
    void fail() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }
    static spacepb::SpaceMutationResponse mutation()
    {
        spacepb::SpaceMutationResponse reply;
        reply.set_success(true);
        return reply;
    }
    static spacepb::MemberMutationResponse memberReply()
    {
        spacepb::MemberMutationResponse reply;
        reply.set_success(true);
        return reply;
    }
};
