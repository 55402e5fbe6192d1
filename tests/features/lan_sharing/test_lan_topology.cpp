/*
 * Checks the LAN topology view from its geometry up to the finished page. The first tests call the
 * pure layout, dash and link style functions with hand-worked numbers. Later ones drive the graph
 * widget with mouse events, the viewer with resizes and zoom steps, and the page with loading,
 * error and data values. The last test renders the page in several sizes, languages and themes and
 * saves the images. Peers are placed by layout slot but reported in input order, so positions are
 * read by input index throughout.
 */
#include "core/connection/grpc_transport_error.h"
#include "core/debug/keys/lan_sharing.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/lan_sharing/lan_page_harness.h"
#include "features/lan_sharing/ui/pages/topology/lan_topology_page.h"
#include "features/lan_sharing/ui/widgets/topology/lan_topology_graph.h"

#include "support/app_test.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QResizeEvent>
#include <QtTest/QtTest>

#include <cmath>

namespace {

// The tolerance is absolute and inclusive, which suits the pixel distances, scales and offsets
// compared here.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}

// Compares the six affine entries and leaves out the projective ones, which translation and
// scaling do not change.
bool sameTransform(const QTransform &a, const QTransform &b)
{
    return near(a.m11(), b.m11()) && near(a.m22(), b.m22()) && near(a.m12(), b.m12()) && near(a.m21(), b.m21())
           && near(a.dx(), b.dx()) && near(a.dy(), b.dy());
}

} // namespace

class TestLanTopology final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and data row, so a dark `screens` row cannot
    // leave its theme to the next test.
    void cleanup() { Screens::applyLook(false); }

    void layoutSizes_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("rx");
        QTest::addColumn<double>("ry");
        // 1152 x 712 is the viewer's minimum canvas of 1200 x 760 less 48 in each direction.
        QTest::newRow("page's smallest canvas") << QSizeF(1152, 712) << 1.0 << 200.0 << 170.0;
        QTest::newRow("small box") << QSizeF(160, 160) << 0.72 << 32.0 << 32.0;
    }
    void layoutSizes()
    {
        QFETCH(QSizeF, box);
        QFETCH(double, scale);
        QFETCH(double, rx);
        QFETCH(double, ry);
        const auto layout = computeLanTopologyLayout(box, {lanPeer("a", true)});
        QVERIFY(near(layout.scale, scale));
        QVERIFY(near(layout.radiusX, rx));
        QVERIFY(near(layout.radiusY, ry));
        // Node radii follow the scale: 50 and 56 at scale 1, but 36 and 40.32 at 0.72.
        QVERIFY(near(layout.peerRadius, 50 * scale));
        QVERIFY(near(layout.selfRadius, 56 * scale));
        // Without peers there are no positions, so callers must not index the list unchecked.
        QVERIFY(computeLanTopologyLayout(box, {}).positions.isEmpty());
    }

    void slots()
    {
        const QSizeF box(1152, 712);
        // Half the box in each direction. With four peers the slots are quarter turns apart,
        // starting at the top and going clockwise, since y grows downwards: (576, 186), (776,
        // 356), (576, 526), (376, 356).
        const QPointF c(576, 356);
        auto four = computeLanTopologyLayout(
            box, {lanPeer("1", true), lanPeer("2", true), lanPeer("3", true), lanPeer("4", true)});
        const QList<QPointF> expected{c + QPointF(0, -170), c + QPointF(200, 0), c + QPointF(0, 170),
                                      c + QPointF(-200, 0)};
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(near(four.positions.at(i).x(), expected.at(i).x(), 1e-9), qPrintable(QString::number(i)));
            QVERIFY(near(four.positions.at(i).y(), expected.at(i).y(), 1e-9));
        }
        // Online first on the ellipse, positions in the given order.
        auto mixed = computeLanTopologyLayout(box, {lanPeer("A", false), lanPeer("B", true)});
        // B is second in the list but online, so it takes the top slot at y = 186. Offline A gets
        // the opposite slot at y = 526, yet stays at index 0.
        QVERIFY(near(mixed.positions.at(1).y(), 356 - 170, 1e-9));
        QVERIFY(near(mixed.positions.at(0).y(), 356 + 170, 1e-9));
    }

    void ants()
    {
        // Dashes are 8 long and repeat every 14. Phase 0.5 moves the pattern by 7, so the first
        // dash runs from -14 + 7 = -7 to 1 and is cut to start at 0, while the third runs from 21
        // to 29 and still fits within 30.
        const auto dashes = lanTopologyAntDashes(30, 0.5);
        // Offsets -7, 7, 21: the first is clipped to [0, 1].
        QCOMPARE(dashes.size(), 3);
        QVERIFY(near(dashes.at(0).first, 0) && near(dashes.at(0).second, 1));
        QVERIFY(near(dashes.at(2).first, 21) && near(dashes.at(2).second, 29));
        // At phase 1 the shift is a full period, -14 + 14 = 0, so a whole dash begins at the start
        // of the line.
        QCOMPARE(lanTopologyAntDashes(30, 1).first().first, 0.0);
    }

    void linkStyles()
    {
        Screens::applyLook(false);
        const QWidget themed;
        // Being offline makes the link dotted whatever the peer offers; the online peer below has
        // the same capability and gets a solid line.
        const auto offline =
            lanTopologyLinkStyle(lanPeer("a", false, {LanServiceCapabilityType::fileSharing}), &themed);
        QVERIFY(offline.dotted);
        const auto files = lanTopologyLinkStyle(lanPeer("b", true, {LanServiceCapabilityType::fileSharing}), &themed);
        QVERIFY(!files.dotted);
        // `rgb()` leaves out the transparency, so the alpha value needs its own check.
        QCOMPARE(files.color.rgb(), ThemeContextX::statusVisual(&themed).success.rgb());
        QCOMPARE(files.color.alpha(), 200);
        const auto compute = lanTopologyLinkStyle(lanPeer("c", true, {LanServiceCapabilityType::compute}), &themed);
        QCOMPARE(compute.color.rgb(), ThemeContextX::of(&themed).colorScheme.primary.rgb());
        QCOMPARE(compute.color.alpha(), 180);
    }

    void gestures()
    {
        LanTopologyGraph graph(nullptr);
        graph.resize(1152, 712);
        // A is offline and B online, so the clicks below show which gestures depend on the peer's
        // status.
        const LanPeerInfo a = lanPeer("A", false);
        const LanPeerInfo b = lanPeer("B", true);
        graph.setPeers({a, b});
        graph.show();
        QList<QString> taps;
        QList<QPair<QString, QPoint>> menus;
        QObject::connect(&graph, &LanTopologyGraph::peerTapped, &graph,
                         [&taps](const LanPeerInfo &peer) { taps << peer.nodeId; });
        QObject::connect(&graph, &LanTopologyGraph::peerContextMenuRequested, &graph,
                         [&menus](const LanPeerInfo &peer, const QPoint &global) {
                             menus.append({peer.nodeId, global});
                         });
        const auto layout = graph.graphLayout();
        // Rounding to whole pixels is harmless here, as a peer's circle has a radius of 50 in this
        // box.
        const QPoint atA = layout.positions.at(0).toPoint();
        const QPoint atB = layout.positions.at(1).toPoint();
        QTest::mouseClick(&graph, Qt::LeftButton, {}, atB);
        QCOMPARE(taps, QList<QString>{QStringLiteral("B")});
        QTest::mouseClick(&graph, Qt::LeftButton, {}, atA);
        // A left click on the offline peer emits nothing, so the count stays at B's single tap.
        QCOMPARE(taps.size(), 1);
        // Sent directly, with both the local and the global position. The menu opens for the
        // offline peer as well, and the signal carries the global point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, atA, graph.mapToGlobal(atA));
        QApplication::sendEvent(&graph, &event);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first().first, QStringLiteral("A"));
        QCOMPARE(menus.first().second, graph.mapToGlobal(atA));
        // A long press opens the menu at the press and is no tap.
        QTest::mousePress(&graph, Qt::LeftButton, {}, atB);
        // The button stays down while this waits, so the menu must come from the press lasting
        // long enough. The release afterwards must not count as a second tap on B.
        QTRY_COMPARE(menus.size(), 2);
        QTest::mouseRelease(&graph, Qt::LeftButton, {}, atB);
        QCOMPARE(menus.last().first, QStringLiteral("B"));
        QCOMPARE(menus.last().second, graph.mapToGlobal(atB));
        QCOMPARE(taps.size(), 1);
        // Empty space is left to the viewer.
        QVERIFY(!graph.peerAt(layout.centre));
        QVERIFY(graph.isAnimating());
    }

    // The scale is the smaller of width / 1200 and height / 760, kept between 0.35 and 1, and the
    // scaled canvas is then centred in the viewport.
    void fit_data()
    {
        QTest::addColumn<QSizeF>("viewport");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("1400 x 900") << QSizeF(1400, 900) << 1.0 << QPointF(0, 0);
        // The height decides: 500 / 760 = 0.658 is less than 800 / 1200 = 0.667. The canvas
        // becomes 789.47 wide, which leaves 5.263 on each side and nothing above or below.
        QTest::newRow("800 x 500") << QSizeF(800, 500) << 500.0 / 760 << QPointF((800 - 1200 * 500.0 / 760) / 2, 0);
        QTest::newRow("600 x 380") << QSizeF(600, 380) << 0.5 << QPointF(0, 0);
        // The fit would be 0.25, so the lower limit of 0.35 applies. The canvas is then 420 x 266,
        // larger than the viewport, and centring gives negative offsets: (300 - 420) / 2 = -60 and
        // (200 - 266) / 2 = -33.
        QTest::newRow("300 x 200") << QSizeF(300, 200) << 0.35 << QPointF(-60, -33);
    }
    void fit()
    {
        QFETCH(QSizeF, viewport);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        LanTopologyViewer viewer(nullptr);
        viewer.resize(viewport.toSize());
        viewer.show();
        settle();
        // The canvas grows with a large viewport but never falls below 1200 x 760, so 1400 x 900
        // needs no scaling.
        QCOMPARE(viewer.canvasSize(), QSizeF(std::max(viewport.width(), 1200.0), std::max(viewport.height(), 760.0)));
        QTRY_VERIFY(near(viewer.scale(), scale, 1e-9));
        QVERIFY(near(viewer.transform().dx(), offset.x(), 1e-9));
        QVERIFY(near(viewer.transform().dy(), offset.y(), 1e-9));
        // The graph has to carry the same transform as the viewer, or drawing and hit testing
        // would drift away from the viewer's zoom.
        QVERIFY(sameTransform(viewer.graph()->viewTransform(), viewer.transform()));
        if (viewport == QSizeF(800, 500))
            QVERIFY(near(offset.x(), 5.263, 1e-3));
        // The same size never refits.
        viewer.zoomIn();
        const QTransform zoomed = viewer.transform();
        // Old and new size are equal, as in a repeated layout pass. Events are processed
        // afterwards so that a queued refit would also run and be noticed; it would discard the
        // user's zoom.
        QResizeEvent same(viewer.size(), viewer.size());
        QApplication::sendEvent(&viewer, &same);
        QCoreApplication::processEvents();
        QVERIFY(sameTransform(viewer.transform(), zoomed));
    }

    void zoom()
    {
        LanTopologyViewer viewer(nullptr);
        // `scale` is applied before the translation, so the offset stays (10, 20). Starting at
        // 2.9, one step in would pass the limit and has to stop at exactly 3.0 without moving the
        // offset.
        viewer.setTransform(QTransform::fromTranslate(10, 20).scale(2.9, 2.9));
        viewer.zoomIn();
        QVERIFY(near(viewer.scale(), 3.0));
        QVERIFY(near(viewer.transform().dx(), 10) && near(viewer.transform().dy(), 20));
        viewer.setTransform(QTransform::fromScale(0.4, 0.4));
        viewer.zoomOut();
        QVERIFY(near(viewer.scale(), 0.35));
        // Reset goes to the identity, meaning scale 1 at the origin, and not back to the fitted
        // transform.
        viewer.reset();
        QVERIFY(viewer.transform().isIdentity());
        QVERIFY(viewer.findChild<QWidget *>(MCPDebugKeys::lanTopologyZoomIn()));
        QVERIFY(viewer.findChild<QWidget *>(MCPDebugKeys::lanTopologyZoomOut()));
        QVERIFY(viewer.findChild<QWidget *>(MCPDebugKeys::lanTopologyZoomReset()));
    }

    void pageStates()
    {
        LanPageHarness h(true, {lanPeer("a", true), lanPeer("b", false), lanPeer("c", true)});
        // Declared after the harness, so the page is destroyed before the container it refers to.
        LanTopologyPage page(*h.container);
        page.resize(1400, 956);
        page.show();
        QTRY_COMPARE(page.summaryText(), QStringLiteral("2/3 在线"));
        QCOMPARE(page.bodyState(), QStringLiteral("graph"));
        QCOMPARE(page.viewer()->graph()->peers().size(), 3);

        const auto failure = std::make_exception_ptr(GrpcTransportError(14));
        const auto shown = AsyncValue<QList<LanPeerInfo>>::data({lanPeer("a", true)});
        // An error that still carries earlier data keeps the graph and shows that data, here one
        // peer. Only the bare error below replaces the graph with the error view and brings the
        // summary to 0/0.
        page.showPeers(AsyncValue<QList<LanPeerInfo>>::error(failure).copyWithPrevious(shown));
        QCOMPARE(page.bodyState(), QStringLiteral("graph"));
        QCOMPARE(page.viewer()->graph()->peers().size(), 1);
        page.showPeers(AsyncValue<QList<LanPeerInfo>>::error(failure));
        QCOMPARE(page.bodyState(), QStringLiteral("error"));
        QVERIFY(!page.errorMessage().isEmpty());
        QCOMPARE(page.summaryText(), QStringLiteral("0/0 在线"));
        page.showPeers(AsyncValue<QList<LanPeerInfo>>::loading());
        QCOMPARE(page.bodyState(), QStringLiteral("skeleton"));
        page.showPeers(AsyncValue<QList<LanPeerInfo>>::data({}));
        // An empty list counts as loaded, so the page still shows the graph and not the skeleton.
        QCOMPARE(page.bodyState(), QStringLiteral("graph"));
    }

    void screens_data() { Screens::addLanguageAndThemeRows(); }
    void screens()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        QList<LanPeerInfo> peers;
        // Peers 3 and 7 are offline and the other seven online. Odd ones share files and even ones
        // compute, so the images hold every link style tested above.
        for (int i = 0; i < 9; ++i)
            peers << lanPeer(QString::number(i), i % 4 != 3,
                             i % 2 ? QList{LanServiceCapabilityType::fileSharing}
                                   : QList{LanServiceCapabilityType::compute});
        peers[2].sharedKnowledgeBases = {LanKBInfo{QStringLiteral("手册"), {}, {}},
                                         LanKBInfo{QStringLiteral("规范"), {}, {}}};
        // A long name on an online peer shows how the label copes with text wider than its node.
        peers[5].nickname = QStringLiteral("会议室一体机（三楼东侧）");
        for (const QSize size : {QSize(1280, 820), QSize(599, 820)}) {
            LanPageHarness h(true, peers, true, language);
            LanTopologyPage page(*h.container);
            page.resize(size);
            page.show();
            QTRY_COMPARE(page.viewer()->graph()->peers().size(), peers.size());
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            // Pins the dash animation to one phase so that the image does not depend on how long
            // the page took to appear.
            page.viewer()->graph()->setAnimationValue(0.3);
            QVERIFY(Screens::shoot(&page, QStringLiteral("lan_topology_%1_%2.png").arg(size.width()).arg(suffix)));
        }
        LanPageHarness h(true, {}, true, language);
        LanTopologyPage page(*h.container);
        page.resize(1280, 820);
        page.show();
        // Puts the state straight onto the page, because the harness would otherwise deliver its
        // empty peer list and show the graph.
        page.showPeers(AsyncValue<QList<LanPeerInfo>>::loading());
        QVERIFY(Screens::shoot(&page, QStringLiteral("lan_topology_loading_%1.png").arg(suffix)));
        page.showPeers(AsyncValue<QList<LanPeerInfo>>::error(std::make_exception_ptr(GrpcTransportError(14))));
        QVERIFY(Screens::shoot(&page, QStringLiteral("lan_topology_error_%1.png").arg(suffix)));
    }
};

APP_TEST(TestLanTopology)

#include "test_lan_topology.moc"
