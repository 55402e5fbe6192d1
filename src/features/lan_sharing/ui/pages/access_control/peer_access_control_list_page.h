#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/provider_watcher.h"
#include "features/lan_sharing/domain/models/peer_access_control.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QCoro/QCoroTask>

#include <QtWidgets/QWidget>

#include <optional>

class LanPageAppBar;
class ProviderContainer;
class ResponsiveDialog;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;

// The peer black and white list: the black list first, then the white list,
// each rule a card with its edit and remove menu; add and refresh in the app bar.
class PeerAccessControlListPage final : public LanPushedPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PeerAccessControlListPage)

public:
    explicit PeerAccessControlListPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~PeerAccessControlListPage() override;

    // "skeleton", "error", "empty" or "list".
    QString bodyState() const { return m_bodyState; }
    ResponsiveDialog *openEditor(std::optional<PeerAccessControlRecord> record = std::nullopt);
    // Asks first; then removes, reloads and reports.
    QCoro::Task<> removeRule(PeerAccessControlRecord record);

protected:
    void render() override;

private:
    QWidget *buildList(const QList<PeerAccessControlRecord> &rules);
    QWidget *buildCard(const PeerAccessControlRecord &rule, bool compact);
    void buildCardMenu(const PeerAccessControlRecord &rule, QFrame *card, QHBoxLayout *row);
    QString t(const char *key, const char *fallback, const TrArgs &args = {}) const;

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    LanPageAppBar *m_bar = nullptr;
    QWidget *m_bodyHost = nullptr;
    QString m_bodyState;
};
