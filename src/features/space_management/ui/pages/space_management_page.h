#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/space_management/data/services/space_management_grpc_service.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class ResponsiveDialog;

// The fill of a quota bar: used over limit within 0…1, empty without a limit.
double spaceQuotaFraction(int used, int limit);

// The menu entries of a space card for the user's role there: "invite"
// (manageable), "rename" (manageable, not public), "leave" (not owner, not
// public), "delete" (owner, not public).
QStringList spaceActionValues(const spacepb::SpaceSummary &space);

// Asks for one line of text (at most 100 characters); done gets it trimmed,
// or nothing when cancelled. A blank text cannot be confirmed.
ResponsiveDialog *promptSpaceText(ProviderContainer *container, QWidget *parent, const QString &label,
                                  const QString &title, const QString &initialValue,
                                  std::function<void(std::optional<QString>)> done);

// "/settings/spaces": the account's quotas, spaces and bound machines with
// their operations. Rendered from spaceOverviewProvider once per pass.
class SpaceManagementPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceManagementPage)

public:
    explicit SpaceManagementPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~SpaceManagementPage() override;

    void renderNow();
    // The menu action of a space card.
    void spaceAction(const spacepb::SpaceSummary &space, const QString &value);
    void unbind(const spacepb::LoginNode &node);
    void createSpace();
    void acceptInvite();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRender();
    void render();
    QWidget *buildOverview(const spacepb::GetOverviewResponse &overview);
    QWidget *buildQuota(const spacepb::AccountQuota &quota);
    QWidget *buildSectionHeader(const QString &title, const QString &description, const QList<QWidget *> &actions,
                                QWidget *parent);
    QWidget *buildEmpty(const QString &icon, const QString &text, QWidget *parent);
    QWidget *buildSpaceCard(const spacepb::SpaceSummary &space, QWidget *parent);
    QWidget *buildNodeCard(const spacepb::LoginNode &node, QWidget *parent);
    void run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> createInvite(QString spaceId);
    QString text(const char *key, const QString &fallback = {}, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_title = nullptr;
    QToolButton *m_refresh = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_body = nullptr;
    bool m_renderQueued = false;
    bool m_compact = false;
};
