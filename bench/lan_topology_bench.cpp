// The LAN topology page offscreen with 300 peers: the mean paint time of one
// animation tick (links and nodes in one pass) and the CPU the running
// animation takes per second, beside Graphviz twopi drawing the same
// 300-node star when it is installed. Target: under 8 ms per tick.
#include "bench_support.h"
#include "core/state/providers.h"
#include "features/lan_sharing/presentation/providers/lan_peers_providers.h"
#include "features/lan_sharing/ui/pages/topology/lan_topology_page.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Shared by the fake list, the wait for the page, the size check and the twopi star, so both
// drawings have the same number of nodes.
constexpr int kPeers = 300;

// Mixes the peer states by remainders, so one frame covers them side by side: peer 0 is offline
// with both a capability and a knowledge base, peer 21 has the same two but is online (21 % 5 is
// 1).
QList<LanPeerInfo> fakePeers()
{
    QList<LanPeerInfo> peers;
    for (int i = 0; i < kPeers; ++i) {
        LanPeerInfo peer;
        peer.nodeId = QStringLiteral("node-%1").arg(i);
        peer.name = QStringLiteral("工作站 %1").arg(i);
        peer.address = QStringLiteral("10.0.%1.%2:50051").arg(i / 250).arg(i % 250 + 1);
        peer.online = i % 5 != 0;
        if (i % 3 == 0)
            peer.capabilities << LanServiceCapability{LanServiceCapabilityType::fileSharing,
                                                      LanServiceCapabilityStatus::available};
        if (i % 7 == 0)
            peer.sharedKnowledgeBases << LanKBInfo{QStringLiteral("手册"), {}, {}};
        peers << peer;
    }
    return peers;
}

// The node agent's list of peers; the watch is not offered, so the list call serves.
class BenchNodesClient final : public LanNodesClient
{
public:
    QCoro::Task<QList<LanPeerInfo>> listPeers(tessaramundelion::facade::lan_share::ListPeersRequest) override
    {
        co_return fakePeers();
    }
    // The body has no co_ keyword, so the exception leaves the call itself and no stream is ever
    // handed out.
    Stream<QList<LanPeerInfo>> watchPeers() override { throw std::runtime_error("no watch"); }
};

// CPU time of the whole process, not wall time: waiting in an idle event loop adds next to
// nothing. Only the difference of two readings means something.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Keeps the event loop turning for about ms milliseconds, so that queued events, timers and
// repaints get their turn; a plain sleep would hold them all up.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto client = std::make_shared<BenchNodesClient>();
    // The container gets only the address of this local. Declared before the container and the
    // page, it is destroyed after both.
    LanNodesGrpcService service(client);
    ProviderContainer container({lanNodesGrpcServiceProvider.overrideWithValue(&service)});
    LanTopologyPage page(container);
    page.resize(1400, 956);
    page.show();
    // Waits at most 50 x 10 ms for the peers to reach the graph and stops as soon as they have; a
    // timeout falls through to the check below.
    for (int i = 0; i < 50 && page.viewer()->graph()->peers().size() < kPeers; ++i)
        pump(10);
    LanTopologyGraph *graph = page.viewer()->graph();
    if (graph->peers().size() != kPeers) {
        std::printf("the page did not show %d peers\n", kPeers);
        return 1;
    }

    // Allocated once outside the timed loop, so the ticks pay for clearing and painting but not
    // for a new image.
    QImage frame(graph->size(), QImage::Format_ARGB32_Premultiplied);
    constexpr int kTicks = 240;
    QElapsedTimer timer;
    timer.start();
    for (int tick = 0; tick < kTicks; ++tick) {
        // Runs from 0 to 59/60 and starts again, so 240 ticks make four full rounds; tick 75 gives
        // 15/60 = 0.25.
        graph->setAnimationValue(double(tick % 60) / 60);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        graph->paintFrame(painter);
    }
    const double perTick = double(timer.nsecsElapsed()) / 1e6 / kTicks;

    // The animation as it runs: repaints through the offscreen backing store.
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    pump(3000);
    // Divides by the measured wall time, since the pump may run past its 3000 ms. With 0.3 s of
    // CPU over 3.0 s this is 0.1, printed as 100 ms.
    const double cpuPerSecond = (cpuSeconds() - cpuStart) / (double(wall.nsecsElapsed()) / 1e9);

    std::printf("lan_topology_bench: %d peers, viewport 1400 x 900\n", kPeers);
    std::printf("  paint per tick: %.2f ms (target < 8 ms)\n", perTick);
    std::printf("  CPU per second of animation: %.0f ms\n", cpuPerSecond * 1000);

    const QString twopi = QStandardPaths::findExecutable(QStringLiteral("twopi"));
    if (twopi.isEmpty()) {
        std::printf("  twopi: not installed\n");
        return 0;
    }
    QTemporaryDir dir;
    QFile dot(dir.filePath(QStringLiteral("star.dot")));
    if (!dot.open(QIODevice::WriteOnly))
        return 1;
    // Naming self as the root puts it in the centre, with the peers on a ring around it.
    dot.write("graph lan { root=self; self;\n");
    for (int i = 0; i < kPeers; ++i)
        dot.write(QStringLiteral("self -- \"node-%1\";\n").arg(i).toUtf8());
    dot.write("}\n");
    // Writes out what QFile still buffers before another process reads the file.
    dot.close();
    const BenchSupport::Measure m = BenchSupport::best({twopi, QStringLiteral("-Tpng"), dot.fileName(),
                                                        QStringLiteral("-o"), dir.filePath(QStringLiteral("star.png"))},
                                                       3, true);
    std::printf("  twopi -Tpng, same star: %.1f ms%s\n", m.ms, m.ok ? "" : " (failed)");
    return 0;
}
