/*
 * Checks the text helpers that turn LAN peers, network status and service capabilities into
 * labels. Data-driven slots push addresses and names through the parsers one row at a time, while
 * bestHost and localLabel pass in whole status objects and so also cover choosing one host among
 * several. The slots share no state and build their own inputs, so they can run in any order.
 */
#include "features/lan_sharing/domain/models/lan_peer_models.h"
#include "features/lan_sharing/presentation/utils/lan_display_utils.h"

#include "support/app_test.h"

#include <QtTest/QtTest>

namespace {

// Arguments left out stay empty, so a test names just the address sources it is about.
NetworkStatusInfo statusOf(QStringList addresses, QStringList otherAddresses = {}, QString address = {})
{
    NetworkStatusInfo status;
    status.addresses = std::move(addresses);
    status.otherAddresses = std::move(otherAddresses);
    status.address = std::move(address);
    return status;
}

LanServiceCapability capability(LanServiceCapabilityType type, LanServiceCapabilityStatus status)
{
    LanServiceCapability entry;
    entry.type = type;
    entry.status = status;
    return entry;
}

} // namespace

class TestLanDisplay final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three shapes are covered: a multiaddress, whose second segment is the host, a URL, and a
    // bare host with or without a port. A multiaddress without a host segment gives an empty
    // string.
    void hostFromAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        // clang-format off
        QTest::newRow("ip6 multiaddress") << "/ip6/fe80::2/tcp/1" << "fe80::2";
        QTest::newRow("ip4 multiaddress") << "/ip4/192.168.1.20/tcp/40" << "192.168.1.20";
        QTest::newRow("dns4 multiaddress") << "/dns4/node.local/tcp/7" << "node.local";
        QTest::newRow("url") << "http://nas.local:8080/share" << "nas.local";
        QTest::newRow("host and port") << "10.1.2.3:50051" << "10.1.2.3";
        QTest::newRow("bracketed ipv6") << "[fd00::1]:9000" << "fd00::1";
        QTest::newRow("p2p only") << "/p2p/QmPeer" << "";
        // Without brackets the last group can't be told from a port, so the whole text must come
        // back uncut.
        QTest::newRow("bare ipv6") << "fe80::1:2" << "fe80::1:2";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("padded") << "  node.lan:1 " << "node.lan";
        // clang-format on
    }
    void hostFromAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QCOMPARE(hostFromLanAddress(address), host);
    }

    // Unlike hostFromLanAddress, text with no host to extract comes back unchanged: "[]:1" and
    // ":80" stay as they are instead of becoming empty.
    void peerHostLabel_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        // clang-format off
        QTest::newRow("host and port") << "192.168.1.5:50051" << "192.168.1.5";
        QTest::newRow("bracketed") << "[fe80::9]:1" << "fe80::9";
        QTest::newRow("bracket too early") << "[]:1" << "[]:1";
        QTest::newRow("leading colon") << ":80" << ":80";
        // Cutting at the last colon here would leave "fe80:", so the port is dropped only when the
        // split is unambiguous.
        QTest::newRow("several colons") << "fe80::1" << "fe80::1";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void peerHostLabel()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        LanPeerInfo peer;
        peer.address = address;
        QCOMPARE(peer.hostLabel(), host);
    }

    // The rows sit on the edges of the private ranges: 172.15 is outside, 172.16 and 172.31 are
    // inside, and 192.169 is just past 192.168.
    void privateIpv4_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("172.20") << "172.20.1.1" << true;
        QTest::newRow("192.169") << "192.169.0.1" << false;
        QTest::newRow("172.15") << "172.15.0.1" << false;
        QTest::newRow("172.16") << "172.16.0.1" << true;
        QTest::newRow("172.31") << "172.31.9.9" << true;
        QTest::newRow("192.168") << "192.168.0.1" << true;
        QTest::newRow("10") << "10.1.2.3" << true;
        // A leading 10 is not enough; the remaining parts must be numbers too.
        QTest::newRow("letters") << "10.a.2.3" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
    }
    void privateIpv4()
    {
        QFETCH(QString, host);
        QFETCH(bool, isPrivate);
        QCOMPARE(lan_display_detail::isPrivateIpv4(host), isPrivate);
    }

    // A lower rank is preferred: 0 for private IPv4, 1 for hosts starting with "fd" in either
    // case, 2 for other hosts.
    void hostRanks()
    {
        QCOMPARE(lan_display_detail::hostRank(QStringLiteral("10.0.0.1")), 0);
        QCOMPARE(lan_display_detail::hostRank(QStringLiteral("FD00::5")), 1);
        // A host name gets rank 1 as well, because the prefix alone decides.
        QCOMPARE(lan_display_detail::hostRank(QStringLiteral("fdserver.lan")), 1);
        QCOMPARE(lan_display_detail::hostRank(QStringLiteral("8.8.8.8")), 2);
        // Loopback, unspecified and empty hosts can't be reached from another device, so they must
        // be filtered out before ranking.
        for (const char *host : {"", "localhost", "0.0.0.0", "::", "::1", "127.0.0.9"})
            QVERIFY2(!lan_display_detail::isUsableHost(QString::fromLatin1(host)), host);
    }

    void bestHost()
    {
        // The IPv6 host comes first but has rank 1; the private IPv4 has rank 0 and wins, so rank
        // beats position.
        QCOMPARE(
            bestLocalLanHost(statusOf({QStringLiteral("/ip6/fd00::5/tcp/1"), QStringLiteral("/ip4/10.0.0.7/tcp/1")})),
            QStringLiteral("10.0.0.7"));
        QCOMPARE(
            bestLocalLanHost(statusOf({QStringLiteral("/ip4/127.0.0.1/tcp/1"), QStringLiteral("/ip4/8.8.8.8/tcp/1")},
                                      {QStringLiteral("/ip4/192.168.1.9/tcp/1")})),
            QStringLiteral("192.168.1.9"));
        // Equal ranks keep their order; the single address comes last.
        QCOMPARE(bestLocalLanHost(statusOf({QStringLiteral("8.8.8.8:1")}, {}, QStringLiteral("9.9.9.9"))),
                 QStringLiteral("8.8.8.8"));
        QCOMPARE(bestLocalLanHost(std::nullopt), QString());
    }

    void localLabel()
    {
        const NetworkStatusInfo status = statusOf({QStringLiteral("/ip4/192.168.3.4/tcp/9")});
        QCOMPARE(formatLocalLanNodeLabel(QStringLiteral("  Studio "), status), QStringLiteral("Studio (192.168.3.4)"));
        QCOMPARE(formatLocalLanNodeLabel(QStringLiteral("  "), std::nullopt), QStringLiteral("本机"));
        // Both addresses are loopback, so no host is left to put in brackets. The caller's
        // fallback is returned with its spaces, whereas a node name is trimmed.
        QCOMPARE(formatLocalLanNodeLabel(
                     QString(), statusOf({QStringLiteral("/ip4/127.0.0.1/tcp/1")}, {QStringLiteral("/ip6/::1/tcp/1")}),
                     QStringLiteral(" This device ")),
                 QStringLiteral(" This device "));
    }

    // The order is nickname, then name, then the first eight characters of the node id. The test
    // is for empty, not blank, so a nickname of three spaces still wins.
    void effectiveNames_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nodeId");
        QTest::addColumn<QString>("effective");
        // clang-format off
        QTest::newRow("nickname of spaces") << "   " << "Studio" << "node" << "   ";
        QTest::newRow("nickname") << "Desk" << "Studio" << "node" << "Desk";
        QTest::newRow("name") << "" << "Studio" << "node" << "Studio";
        QTest::newRow("long id") << "" << "" << "0123456789abcdef" << "01234567";
        QTest::newRow("eight") << "" << "" << "01234567" << "01234567";
        QTest::newRow("short id") << "" << "" << "abc" << "abc";
        // clang-format on
    }
    void effectiveNames()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, name);
        QFETCH(QString, nodeId);
        QFETCH(QString, effective);
        LanPeerInfo peer;
        peer.nickname = nickname;
        peer.name = name;
        peer.nodeId = nodeId;
        QCOMPARE(peer.effectiveName(), effective);
    }

    void namesAndSearch()
    {
        LanPeerInfo peer;
        peer.nodeId = QStringLiteral("node-1");
        peer.name = QStringLiteral("Studio");
        peer.address = QStringLiteral("192.168.1.5:50051");
        QCOMPARE(peer.displayNameWithAddress(), QStringLiteral("Studio (192.168.1.5)"));
        // The query is trimmed first, and an empty query matches.
        QVERIFY(peer.matchesSearch(QStringLiteral("  ")));
        QVERIFY(peer.matchesSearch(QStringLiteral(" STUD ")));
        // Neither "Studio" nor "node-1" contains "1.5", so this match can only come from the
        // address.
        QVERIFY(peer.matchesSearch(QStringLiteral("1.5")));
        QVERIFY(!peer.matchesSearch(QStringLiteral("desk")));
        peer.address.clear();
        QCOMPARE(peer.displayNameWithAddress(), QStringLiteral("Studio"));
    }

    void capabilities()
    {
        using Type = LanServiceCapabilityType;
        using Status = LanServiceCapabilityStatus;
        LanPeerInfo peer;
        // The list holds a degraded entry and a duplicate, to check that the first is left out and
        // the second is shown once.
        peer.capabilities = {
            capability(Type::compute, Status::degraded), capability(Type::fileSharing, Status::available),
            capability(Type::fileSharing, Status::available), capability(Type::kbSearch, Status::available)};
        QVERIFY(!peer.hasServiceCapability(Type::compute));
        QVERIFY(peer.hasServiceCapability(Type::fileSharing));
        // Returning the built-in fallback keeps the expected text independent of the loaded
        // translations.
        const auto fallback = [](const LanLabel &label) { return label.fallback; };
        QCOMPARE(lanServiceCapabilitiesText(peer, fallback), QStringLiteral("文件共享 · 知识检索"));
        QCOMPARE(lanServiceCapabilitiesText(LanPeerInfo(), fallback), QString());
        // The "all" view has no label of its own here; it shares the one of the channel
        // capability.
        QCOMPARE(lanPeerViewLabel(LanPeerView::all), lanCapabilityLabel(Type::channel));
        QCOMPARE(lanPeerViewLabel(LanPeerView::compute).key, QStringLiteral("lan.capability.compute"));
    }
};

APP_TEST(TestLanDisplay)

#include "test_lan_display.moc"
