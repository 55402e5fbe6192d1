/*
 * Gives the LAN page tests their common ground: builders for peers and result pages, helpers that
 * find or close dialogs, and a harness that puts in-memory clients under the real gRPC services
 * and hands those to a ProviderContainer. A test fills the fakes, builds its widget on the
 * container, calls settle() so that queued work runs, and then reads the widgets or the last
 * feedback.
 */
#pragma once

#include "core/state/timer_factory_provider.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/lan_sharing/lan_test_doubles.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"

#include "support/fake_clock.h"
#include "support/screens.h"

#include "core/feedback/app_feedback_notifier.h"
#include "core/navigation/navigator.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <vector>

// Each pass can queue new events, such as a resumed coroutine that posts a repaint, so one pass is
// not enough for a chain of steps. processEvents() does not wait, so a timer that is not yet due
// stays pending; use QTRY_VERIFY for those.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

inline LanPeerInfo lanPeer(const QString &id, bool online, QList<LanServiceCapabilityType> capabilities = {},
                           const QString &name = {})
{
    // lanPeer("a", true) is named "节点 a" unless a name is given. The last part of the address is
    // the hash modulo 200 plus 10, so it lies between 10 and 209, and two ids may share an
    // address. Each listed capability is marked available.
    LanPeerInfo peer;
    peer.nodeId = id;
    peer.name = name.isEmpty() ? QStringLiteral("节点 ") + id : name;
    peer.address = QStringLiteral("192.168.1.%1:50051").arg(qHash(id) % 200 + 10);
    peer.online = online;
    for (const LanServiceCapabilityType type : capabilities)
        peer.capabilities << LanServiceCapability{type, LanServiceCapabilityStatus::available};
    return peer;
}

inline LanPeerQueryResult lanPage(const QList<LanPeerInfo> &peers, const QString &next = {},
                                  std::optional<qint64> total = std::nullopt)
{
    LanPeerQueryResult page;
    for (const LanPeerInfo &peer : peers)
        page.items << LanPeerListItem{peer, true, true};
    page.nextPageToken = next;
    // A total that is not given stays unset, which differs from a total of 0.
    page.totalCount = total;
    return page;
}

// The open dialog of that name, if one is shown.
inline ResponsiveDialog *shownDialog(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // A dialog that was closed but not yet destroyed is still a top-level widget, hence the
        // visibility test.
        auto *dialog = qobject_cast<ResponsiveDialog *>(top);
        if (dialog && dialog->isVisible() && dialog->objectName() == name)
            return dialog;
    }
    return nullptr;
}

// Closes every dialog left open by a test.
inline void closeDialogs()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->reject();
    }
    settle();
}

// A navigator filling the window, switching pages without fades.
inline Navigator *navigatorIn(QWidget &window, QSize size)
{
    window.resize(size);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window owns the navigator, so callers must not delete it or use it after the window is
    // gone.
    auto *navigator = new Navigator(&window);
    navigator->setTransitionDurations({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    layout->addWidget(navigator);
    return navigator;
}

inline std::optional<AppFeedbackEvent> lastFeedback(ProviderContainer &container)
{
    return container.read(appFeedbackProvider);
}

// A logged-in user in "space-1" with fake node-agent clients behind the real
// providers, fake time and the tables of one language.
struct LanPageHarness
{
    // The container takes plain pointers to the clock and the three services. Members are
    // destroyed in reverse order, so it has to stay declared last to go before what it points to.
    FakeClock clock;
    std::shared_ptr<FakeLanGlobalConfigClient> configClient = std::make_shared<FakeLanGlobalConfigClient>();
    LanGlobalConfigGrpcService configService{configClient};
    std::shared_ptr<FakeLanNodesClient> nodes = std::make_shared<FakeLanNodesClient>();
    LanNodesGrpcService nodesService{nodes};
    std::shared_ptr<FakeNetworkStatusClient> status = std::make_shared<FakeNetworkStatusClient>();
    NetworkStatusGrpcService statusService{status};
    std::unique_ptr<ProviderContainer> container;

    explicit LanPageHarness(bool open, const QList<LanPeerInfo> &peers = {}, bool hasPassword = true,
                            const QString &language = QStringLiteral("zh_CN"), std::vector<Override> extra = {})
    {
        // The fakes are filled before the container exists, so the first provider that reads them
        // sees these values.
        configClient->stored.enabled = open;
        configClient->stored.hasPassword = hasPassword;
        configClient->stored.displayName = QStringLiteral("工作站");
        nodes->peers = peers;
        std::vector<Override> overrides = Screens::languageOverrides(language);
        overrides.push_back(isLoggedInProvider.overrideWith([](Ref &) { return true; }));
        overrides.push_back(activeSpaceIdProvider.overrideWith([](Ref &) { return QStringLiteral("space-1"); }));
        overrides.push_back(timerFactoryProvider.overrideWithValue(&clock));
        overrides.push_back(lanGlobalConfigGrpcServiceProvider.overrideWithValue(&configService));
        overrides.push_back(lanNodesGrpcServiceProvider.overrideWithValue(&nodesService));
        overrides.push_back(networkStatusGrpcServiceProvider.overrideWithValue(&statusService));
        // extra is the harness's own copy, so its entries can be moved out.
        for (Override &override : extra)
            overrides.push_back(std::move(override));
        container = std::make_unique<ProviderContainer>(overrides);
    }
};
