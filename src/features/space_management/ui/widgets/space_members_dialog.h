#pragma once

#include "features/space_management/data/services/space_management_grpc_service.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <exception>
#include <functional>
#include <optional>

class ProviderContainer;
class QLabel;
class QVBoxLayout;
class ResponsiveDialog;

// The label of a space role: space_management.role.<owner|admin|member|viewer|unknown>.
QString spaceRoleLabel(ProviderContainer *container, spacepb::SpaceRole role);

// The name a member is shown by: the remark, else the display name, else the account.
QString spaceMemberShownName(const spacepb::SpaceMember &member);

// The entries a member's menu offers: "remark" always; the role changes and
// "remove" only to a manager and never on the owner.
QStringList spaceMemberMenuValues(const spacepb::SpaceMember &member, bool canManage);

// Asks for a member's local remark; done gets the trimmed text (also an
// empty one) or nothing when cancelled.
ResponsiveDialog *promptSpaceMemberRemark(ProviderContainer *container, QWidget *parent, const QString &current,
                                          std::function<void(std::optional<QString>)> done);

// The members of one space. Each change goes to the service directly, then
// reloads the list and the page's overview; a change that ends after the
// dialog closed leaves no notice and invalidates nothing.
class SpaceMembersDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceMembersDialog)

public:
    static ResponsiveDialog *show(ProviderContainer &container, QWidget *parent, spacepb::SpaceSummary space,
                                  bool canManage);

    SpaceMembersDialog(ProviderContainer &container, spacepb::SpaceSummary space, bool canManage,
                       QWidget *parent = nullptr);
    ~SpaceMembersDialog() override;

    // The closed dialog takes no more results.
    void markClosed() { m_closed = true; }
    // Opens the remark prompt or the removal confirmation first where needed.
    void memberAction(const spacepb::SpaceMember &member, const QString &value);
    using Change = std::function<QCoro::Task<>(SpaceManagementGrpcService &)>;
    // One change; on success reloads, reports and invalidates the overview.
    QCoro::Task<> change(Change call);
    const QList<spacepb::SpaceMember> &members() const { return m_members; }

private:
    void reload();
    QCoro::Task<> load(quint64 generation);
    void render();
    QWidget *memberTile(const spacepb::SpaceMember &member);

    ProviderContainer &m_container;
    spacepb::SpaceSummary m_space;
    bool m_canManage = false;
    bool m_closed = false;
    quint64 m_generation = 0;
    bool m_loading = true;
    std::exception_ptr m_error;
    QList<spacepb::SpaceMember> m_members;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_body = nullptr;
};
