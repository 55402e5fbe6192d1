/*
 * Checks how the environment records format and classify hardware and software facts, and how
 * their providers react to connection, login and failure. The record tests fill a struct by hand
 * and compare its derived texts, lists and states, many of them from data rows. The provider tests
 * build a ProviderContainer on environmentWithoutTables, put FakeFactsService objects in place of
 * services and count how often each is asked. The fakes are handed over as plain pointers, so they
 * are declared before the container and outlive it. LoginSwitch and ConnectionSwitch let a test
 * change login and connection while sections are being listened to.
 */
#include "base/errors.h"
#include "core/connection/connection_provider.h"
#include "features/environment/presentation/providers/environment_providers.h"

#include "features/environment/environment_test_support.h"
#include "support/app_test.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

// Makes the type known to Qt's metatype system for the QList<GpuDeviceInfo> column of
// gpuStatusSummary. The macro belongs at global scope, so it stands before the anonymous
// namespace.
Q_DECLARE_METATYPE(GpuDeviceInfo)

namespace {

// A service with a chosen connection and, when connected, a chosen answer.
template <typename Model>
class FakeFactsService final : public EnvironmentFactsServiceOf<Model>
{
public:
    FakeFactsService()
        : EnvironmentFactsServiceOf<Model>(QStringLiteral("FakeFactsService"))
    {
    }
    // Counts each question, whatever the answer, so a test can tell a section that found no
    // connection from one that never asked.
    bool isConnected() const override
    {
        ++checks;
        return connected;
    }
    // The count goes up before a failure is thrown, so failed fetches count too. The co_return
    // makes this a coroutine, so the exception is kept in the task and reaches the caller when it
    // awaits the result, not at the call.
    QCoro::Task<Model> fetch() override
    {
        ++fetches;
        if (failure)
            throw StateError(*failure);
        co_return answer;
    }

    bool connected = false;
    // The internal text of the error to throw; while it is empty, fetch gives the answer instead.
    std::optional<QString> failure;
    Model answer;
    // Mutable because isConnected is const and still has to count.
    mutable int checks = 0;
    int fetches = 0;
};

// Stands in for the login state and starts logged out, so a test that needs a login has to call
// set(true) first.
class LoginSwitch final : public Notifier<bool>
{
public:
    bool build() override { return false; }
    void set(bool loggedIn) { setState(loggedIn); }
};
// The login override below watches this same object that the tests reach through
// container.notifier, so a call to set arrives at the sections.
inline const NotifierProvider<LoginSwitch> loginSwitchProvider;

// The connection state set by hand.
class ConnectionSwitch final : public ConnectionNotifier
{
public:
    // Starts from the default state. A test that wants a connection sets it later, which gives it
    // a change to observe.
    NodeAgentConnectionState build() override { return {}; }
    void set(NodeAgentConnectionState state) { setState(state); }
};

// The tables are left out, so the texts are the built-in ones.
std::vector<Override> environmentWithoutTables(std::vector<Override> more = {})
{
    // The list is taken by value and extended, so a test's own overrides come first and these two
    // are added to every container.
    more.push_back(effectiveI18nProvider.overrideWithValue(std::nullopt));
    // Watched rather than read once, so flipping the switch recomputes the login state and what
    // depends on it.
    more.push_back(isLoggedInProvider.overrideWith([](Ref &ref) { return ref.watch(loginSwitchProvider); }));
    return more;
}

// The provider's record once it has one (the subscription keeps it alive).
template <typename P>
auto settledSection(ProviderContainer &container, const P &provider)
{
    using Value = std::decay_t<decltype(*container.read(provider).valueOrNull())>;
    // Held until the function returns; the record would otherwise have no listener while it is
    // waited for.
    const Subscription keep = container.listen(provider, [](const auto *, const auto &) {});
    // On a timeout QTRY_VERIFY leaves with a plain return, which would not compile in a function
    // that returns a value, hence the lambda around it. Asking for not loading as well keeps a
    // record from before a reload from being taken as the new one.
    [&] { QTRY_VERIFY(container.read(provider).valueOrNull() && !container.read(provider).isLoading()); }();
    // Returned as a copy, because the subscription ends here and the provider's own record need
    // not outlast it.
    return Value(*container.read(provider).valueOrNull());
}

} // namespace

class TestEnvironment final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frequencies_data();
    void frequencies();
    void timezoneOffsets_data();
    void timezoneOffsets();
    void memoryBar_data();
    void memoryBar();
    void osIcons();
    void gpuDerivedLists();
    void liteEditionSections();
    void failingServiceGivesFailureRecord();
    void softwareFollowsLogin();
    void connectionChangeFetchesAgain();
    void softwareActionOrder();
    void capabilityGroups_data();
    void capabilityGroups();
    void copiedGuides();
    void gpuStatusSummary_data();
    void gpuStatusSummary();
};

void TestEnvironment::frequencies_data()
{
    // The unit is told from the size: from 1000 up the number counts as megahertz and is divided
    // by 1000, below that as gigahertz. So 1000.0 gives 1.00 GHz, while 999.5 stays 999.50 GHz.
    // Zero, negative numbers and NaN all give the text for unknown.
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("text");
    QTest::newRow("megahertz") << 3200.0 << QStringLiteral("3.20 GHz");
    QTest::newRow("gigahertz") << 3.2 << QStringLiteral("3.20 GHz");
    QTest::newRow("megahertz fraction") << 2400.5 << QStringLiteral("2.40 GHz");
    QTest::newRow("exactly 1000") << 1000.0 << QStringLiteral("1.00 GHz");
    QTest::newRow("just below 1000") << 999.5 << QStringLiteral("999.50 GHz");
    QTest::newRow("zero") << 0.0 << QStringLiteral("未知");
    QTest::newRow("negative") << -1.0 << QStringLiteral("未知");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("未知");
}

void TestEnvironment::frequencies()
{
    QFETCH(double, frequency);
    QFETCH(QString, text);
    CpuInfo cpu;
    // Both fields get the same number, so the two formatters are held to the same rules.
    cpu.baseFrequency = frequency;
    cpu.maxFrequency = frequency;
    QCOMPARE(cpu.baseFreqFormatted(), text);
    QCOMPARE(cpu.maxFreqFormatted(), text);
}

void TestEnvironment::timezoneOffsets_data()
{
    // The sign belongs to the whole offset, and hours and minutes come from its size: -12600
    // seconds is 3 hours and 1800 seconds, so -03:30. Zero takes the plus sign.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // The casts matter, because Qt Test wants data of exactly the column's type and a plain int
    // does not match qint64.
    QTest::newRow("+8 h") << qint64(8 * 3600) << QStringLiteral("+08:00");
    QTest::newRow("-3.5 h") << qint64(-12600) << QStringLiteral("-03:30");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("+00:00");
    QTest::newRow("+5:45") << qint64(5 * 3600 + 45 * 60) << QStringLiteral("+05:45");
}

void TestEnvironment::timezoneOffsets()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    OsInfo os;
    os.timezoneOffset = seconds;
    QCOMPARE(os.timezoneOffsetFormatted(), text);
}

void TestEnvironment::memoryBar_data()
{
    // A limit belongs to the level below it: 70.0 is still success and 90.0 still warning, while
    // 70.1 and 90.1 are one level up. The fraction is the percentage over 100, held between 0 and
    // 1, so 150 fills the bar and -5 empties it.
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("level");
    QTest::newRow("90.0 warning") << 90.0 << 0.9 << int(MemoryUsageLevel::warning);
    QTest::newRow("90.1 error") << 90.1 << 0.901 << int(MemoryUsageLevel::error);
    QTest::newRow("70.0 success") << 70.0 << 0.7 << int(MemoryUsageLevel::success);
    QTest::newRow("70.1 warning") << 70.1 << 0.701 << int(MemoryUsageLevel::warning);
    QTest::newRow("150 full") << 150.0 << 1.0 << int(MemoryUsageLevel::error);
    QTest::newRow("-5 empty") << -5.0 << 0.0 << int(MemoryUsageLevel::success);
}

void TestEnvironment::memoryBar()
{
    QFETCH(double, percent);
    QFETCH(double, fraction);
    QFETCH(int, level);
    // Compared with a tolerance because values such as 90.1 / 100 need not equal the literal 0.901
    // bit for bit.
    QVERIFY(std::abs(memoryUsageFraction(percent) - fraction) < 1e-9);
    QCOMPARE(int(memoryUsageLevel(percent)), level);
}

void TestEnvironment::osIcons()
{
    // Case does not matter in the platform name. An empty or unlisted name gives the generic icon
    // instead of failing.
    QCOMPARE(osIconFor(QStringLiteral("Darwin")), OsIcon::appleBrand);
    QCOMPARE(osIconFor(QStringLiteral("DARWIN")), OsIcon::appleBrand);
    QCOMPARE(osIconFor(QStringLiteral("Linux")), OsIcon::linuxBrand);
    QCOMPARE(osIconFor(QStringLiteral("windows")), OsIcon::windowsBrand);
    QCOMPARE(osIconFor(QString()), OsIcon::generic);
    QCOMPARE(osIconFor(QStringLiteral("freebsd")), OsIcon::generic);
}

void TestEnvironment::gpuDerivedLists()
{
    GpuEnvironment gpu;
    // Two Intel devices with an AMD one between them show that the filtered list keeps the order:
    // a, then c at index 1.
    gpu.gpus = {{GpuVendor::intel, QStringLiteral("a")},
                {GpuVendor::amd, QStringLiteral("b")},
                {GpuVendor::intel, QStringLiteral("c")}};
    QCOMPARE(gpu.intelGpus().size(), 2);
    QCOMPARE(gpu.intelGpus().at(1).name, QStringLiteral("c"));
    QVERIFY(gpu.hasAmdGpu() && gpu.hasIntelGpu() && !gpu.hasAppleGpu());
    QVERIFY(gpu.appleGpus().isEmpty());
}

void TestEnvironment::liteEditionSections()
{
    // No service is replaced here, so the sections settle on whatever they give without a
    // connection.
    ProviderContainer container(environmentWithoutTables());
    const QString disconnected = QStringLiteral("后端服务未连接");
    const OsInfo os = settledSection(container, osEnvProvider);
    QCOMPARE(os.message, disconnected);
    // The user count comes as -1 in this record, while uptime and time zone offset come as 0, so
    // code that shows the count has to expect a negative number.
    QCOMPARE(os.loggedInUsers, -1);
    QCOMPARE(os.uptime, 0);
    QCOMPARE(os.timezoneOffset, 0);
    // The whole record is compared, so each CPU field other than the message must keep its
    // default.
    QCOMPARE(settledSection(container, cpuEnvProvider), CpuInfo{.message = disconnected});
    QCOMPARE(settledSection(container, memoryEnvProvider).message, disconnected);
    QCOMPARE(settledSection(container, diskEnvProvider).message, disconnected);
    QCOMPARE(settledSection(container, gpuEnvironmentProvider).message, disconnected);
    const SoftwareInfo software = settledSection(container, softwareEnvProvider);
    // The login switch is still off, and the software section asks for a login rather than
    // reporting the missing connection.
    QCOMPARE(software.state, SoftwareEnvironmentState::loginRequired);
    QCOMPARE(software.message, QStringLiteral("登录后可查看和管理软件环境"));
}

void TestEnvironment::failingServiceGivesFailureRecord()
{
    FakeFactsService<CpuInfo> cpu;
    cpu.connected = true;
    cpu.failure = QStringLiteral("boom");
    FakeFactsService<GpuEnvironment> gpu;
    gpu.connected = true;
    gpu.failure = QStringLiteral("boom");
    ProviderContainer container(environmentWithoutTables(
        {cpuGrpcServiceProvider.overrideWithValue(&cpu), gpuGrpcServiceProvider.overrideWithValue(&gpu)}));
    // Started before the first section is read, so the log lines of the failing fetches are
    // caught.
    const LogCapture log;
    // The wait is for a value, so this passes only if the provider turns the thrown error into a
    // record.
    const CpuInfo failed = settledSection(container, cpuEnvProvider);
    // Checks that the prefix is there and that the error placeholder was really filled in.
    QVERIFY2(failed.message.startsWith(QStringLiteral("获取失败: "))
                 && !failed.message.contains(QStringLiteral("{error}")),
             qPrintable(failed.message));
    QVERIFY(!failed.message.contains(QStringLiteral("boom"))); // the public text, not the internal one
    QCOMPARE(failed.physicalCores, 0);
    // Waited for, since the log line may come later than the record. The next check finds the
    // provider's name in the log as well.
    QTRY_VERIFY(log.contains(QStringLiteral("获取 CPU 信息失败")));
    QVERIFY(log.contains(QStringLiteral("CpuProvider")));
    QVERIFY(settledSection(container, gpuEnvironmentProvider)
                .message.startsWith(QStringLiteral("获取 GPU 环境信息失败: ")));
    QTRY_VERIFY(log.contains(QStringLiteral("GpuEnvProvider")));

    // A connected service's record is shown as it comes, and refresh asks again.
    cpu.failure.reset();
    cpu.answer.modelName = QStringLiteral("Chip 9");
    // The refresh is awaited to its end, so the new record can be read directly below without
    // polling.
    waitForTask(container.notifier(cpuEnvProvider).refresh());
    QCOMPARE(container.read(cpuEnvProvider).valueOrNull()->modelName, QStringLiteral("Chip 9"));
    // One fetch that failed and one from the refresh; reading the section must not add another.
    QCOMPARE(cpu.fetches, 2);
}

void TestEnvironment::softwareFollowsLogin()
{
    FakeFactsService<SoftwareInfo> software;
    ProviderContainer container(environmentWithoutTables({softwareGrpcServiceProvider.overrideWithValue(&software)}));
    // Kept for the whole test, so the section stays listened to while the login changes.
    const Subscription keep = container.listen(softwareEnvProvider, [](const auto *, const auto &) {});
    // The -1 stands for no record yet. It matches no expected state, so the polling goes on
    // instead of reading through a null pointer.
    QTRY_COMPARE(container.read(softwareEnvProvider).valueOrNull()
                     ? int(container.read(softwareEnvProvider).valueOrNull()->state)
                     : -1,
                 int(SoftwareEnvironmentState::loginRequired));
    // While logged out, the service is not even asked whether it is connected.
    QCOMPARE(software.checks, 0);
    // After the login the section asks once, finds no connection and reports the backend as
    // unavailable.
    container.notifier(loginSwitchProvider).set(true);
    QTRY_COMPARE(container.read(softwareEnvProvider).valueOrNull()
                     ? int(container.read(softwareEnvProvider).valueOrNull()->state)
                     : -1,
                 int(SoftwareEnvironmentState::backendUnavailable));
    QCOMPARE(container.read(softwareEnvProvider).valueOrNull()->message, QStringLiteral("后端服务未连接"));
    QCOMPARE(software.checks, 1);
    container.notifier(loginSwitchProvider).set(false);
    QTRY_COMPARE(container.read(softwareEnvProvider).valueOrNull()
                     ? int(container.read(softwareEnvProvider).valueOrNull()->state)
                     : -1,
                 int(SoftwareEnvironmentState::loginRequired));
    // Logging out changes the state without asking the service again, so the count stays at 1.
    QCOMPARE(software.checks, 1);
}

void TestEnvironment::connectionChangeFetchesAgain()
{
    FakeFactsService<OsInfo> os;
    FakeFactsService<CpuInfo> cpu;
    FakeFactsService<MemoryInfo> memory;
    FakeFactsService<DiskInfo> disk;
    FakeFactsService<GpuEnvironment> gpu;
    FakeFactsService<SoftwareInfo> software;
    // Shared between the test and the container: the override hands out this same object, so the
    // test can set the state on it directly.
    auto connection = std::make_shared<ConnectionSwitch>();
    ProviderContainer container(environmentWithoutTables({
        osGrpcServiceProvider.overrideWithValue(&os),
        cpuGrpcServiceProvider.overrideWithValue(&cpu),
        memoryGrpcServiceProvider.overrideWithValue(&memory),
        diskGrpcServiceProvider.overrideWithValue(&disk),
        gpuGrpcServiceProvider.overrideWithValue(&gpu),
        softwareGrpcServiceProvider.overrideWithValue(&software),
        connectionNotifierProvider.overrideWith([connection] { return connection; }),
    }));
    // Logged in from the start, as the software section would otherwise never reach its service
    // and its count would stay 0.
    container.notifier(loginSwitchProvider).set(true);
    const auto keep = [&container](const auto &provider) {
        return container.listen(provider, [](const auto *, const auto &) {});
    };
    // All six sections stay listened to until the end, so a new connection state reaches each of
    // them. The array is declared after the container and is therefore released before it.
    const Subscription subscriptions[] = {keep(osEnvProvider),          keep(cpuEnvProvider),
                                          keep(memoryEnvProvider),      keep(diskEnvProvider),
                                          keep(gpuEnvironmentProvider), keep(softwareEnvProvider)};
    // The software fake is left out, as its count is expected to stay put when the connection
    // changes.
    const auto checks = [&] { return QList<int>{os.checks, cpu.checks, memory.checks, disk.checks, gpu.checks}; };
    QTRY_COMPARE(checks(), (QList<int>{1, 1, 1, 1, 1}));
    QTRY_COMPARE(software.checks, 1);

    // The node agent comes up: every hardware and GPU section asks again, now connected.
    os.connected = cpu.connected = memory.connected = disk.connected = gpu.connected = true;
    // The answers are filled in before the state is set, because that change is what starts the
    // new fetches.
    cpu.answer.modelName = QStringLiteral("Chip 9");
    gpu.answer.gpus = {{GpuVendor::amd, QStringLiteral("R9")}};
    connection->set({NodeAgentConnectionStatus::connected});
    QTRY_COMPARE(checks(), (QList<int>{2, 2, 2, 2, 2}));
    // The count of checks goes up before the fetched record arrives, so the name is polled for
    // instead of compared once.
    QTRY_COMPARE(settledSection(container, cpuEnvProvider).modelName, QStringLiteral("Chip 9"));
    QVERIFY(settledSection(container, gpuEnvironmentProvider).hasAmdGpu());
    // Only the second round fetched: in the first the fake was not connected, so the check ended
    // it there.
    QCOMPARE(cpu.fetches, 1);
    // The software section follows the login, not the connection.
    QCOMPARE(software.checks, 1);
}

namespace {

SoftwareItem softwareEntry(const char *name, const char *displayName, bool installed)
{
    SoftwareItem software;
    software.name = QString::fromUtf8(name);
    software.displayName = QString::fromUtf8(displayName);
    software.installed = installed;
    return software;
}

} // namespace

void TestEnvironment::softwareActionOrder()
{
    SoftwareInfo info;
    // The list is out of order on purpose and includes one installed item. The result must drop
    // ffmpeg and put the package manager first, then nodejs, pip and mermaid.
    info.items = {softwareEntry("pip", "pip", false), softwareEntry("ffmpeg", "ffmpeg", true),
                  softwareEntry("nodejs", "Node.js", false), softwareEntry("package-manager", "Homebrew", false),
                  softwareEntry("mermaid", "Mermaid CLI", false)};
    QVERIFY(info.hasSoftwareIssues());
    QStringList names;
    for (const SoftwareItem &pending : info.actionRequiredSoftware())
        names.append(pending.name);
    QCOMPARE(names, (QStringList{"package-manager", "nodejs", "pip", "mermaid"}));
    // The lookup also matches the display name and ignores case: node.js finds the item shown as
    // Node.js and named nodejs. Without a match it gives null, as the next check shows.
    QCOMPARE(info.findByName(QStringLiteral("node.js"))->name, QStringLiteral("nodejs"));
    QVERIFY(!info.findByName(QStringLiteral("python")));

    SoftwareItem guide = softwareEntry("nodejs", "Node.js", false);
    // A platform's own guide wins over the general one, which also serves an empty platform name.
    guide.installGuide = QStringLiteral("general");
    guide.darwinGuide = QStringLiteral("brew install node");
    QCOMPARE(guide.installGuideForPlatform(QStringLiteral("Darwin")), QStringLiteral("brew install node"));
    QCOMPARE(guide.installGuideForPlatform(QStringLiteral("linux")), QStringLiteral("general")); // none of its own
    QCOMPARE(guide.installGuideForPlatform(QString()), QStringLiteral("general"));

    // With everything listed installed, there are neither issues nor pending actions.
    info.items = {softwareEntry("npm", "npm", true)};
    QVERIFY(!info.hasSoftwareIssues());
    QVERIFY(info.actionRequiredSoftware().isEmpty());
}

void TestEnvironment::capabilityGroups_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QList<bool>>("ready"); // MCP, Mermaid, documents, media
    // The media group needs each of these seven: the last row takes out ffmpeg-libswscale alone
    // and the group is no longer ready.
    const QStringList ffmpegLibraries{"ffmpeg-libavutil",    "ffmpeg-libavcodec",  "ffmpeg-libavformat",
                                      "ffmpeg-libavdevice",  "ffmpeg-libavfilter", "ffmpeg-libswscale",
                                      "ffmpeg-libswresample"};
    const QStringList media = QStringList{"package-manager", "ffmpeg", "ffprobe"} + ffmpegLibraries;
    QTest::newRow("nothing") << QStringList{} << QList<bool>{false, false, false, false};
    // Python makes the difference for MCP: with Node.js, npm and pip but no Python only Mermaid is
    // ready. The next row swaps the Mermaid CLI for Python and turns both results around.
    QTest::newRow("mermaid without python")
        << QStringList{"Node.js", "npm", "Mermaid CLI", "pip"} << QList<bool>{false, true, false, false};
    QTest::newRow("mcp") << QStringList{"Node.js", "npm", "Python", "pip"} << QList<bool>{true, false, false, false};
    QTest::newRow("libreoffice") << QStringList{"LibreOffice"} << QList<bool>{false, false, true, false};
    QTest::newRow("all media") << media << QList<bool>{false, false, false, true};
    QStringList oneMissing = media;
    oneMissing.removeOne(QStringLiteral("ffmpeg-libswscale"));
    QTest::newRow("one ffmpeg library missing") << oneMissing << QList<bool>{false, false, false, false};
}

void TestEnvironment::capabilityGroups()
{
    QFETCH(QStringList, installed);
    QFETCH(QList<bool>, ready);
    SoftwareInfo info;
    // The same text serves as name and display name, so an item is found whichever of the two the
    // groups look for.
    for (const QString &name : installed)
        info.items.append(softwareEntry(name.toUtf8().constData(), name.toUtf8().constData(), true));
    // A listed item that is not installed does not count.
    info.items.append(softwareEntry("ffmpeg-libswscale-old", "x", false));
    const QList<SoftwareCapability> groups = softwareCapabilityGroups(info);
    QStringList labels;
    QList<bool> states;
    // Labels and states are collected separately, since the four groups must come in the same
    // order in each row, ready or not.
    for (const SoftwareCapability &group : groups) {
        labels.append(QString::fromUtf8(group.label));
        states.append(group.ready);
    }
    QCOMPARE(labels, (QStringList{"MCP 自动安装", "Mermaid 图表", "文档转换", "音视频处理"}));
    QCOMPARE(states, ready);
}

void TestEnvironment::copiedGuides()
{
    // Pending items come in action order, not list order, so Node.js precedes pip. For linux,
    // Node.js uses its own guide and pip falls back to the general one. The installed npm is left
    // out, and a blank line parts the entries.
    SoftwareInfo info;
    info.platform = QStringLiteral("linux");
    SoftwareItem pip = softwareEntry("pip", "pip", false);
    pip.installGuide = QStringLiteral("python -m ensurepip");
    SoftwareItem node = softwareEntry("nodejs", "Node.js", false);
    node.linuxGuide = QStringLiteral("apt install nodejs");
    info.items = {pip, node, softwareEntry("npm", "npm", true)};
    QCOMPARE(softwareGuidesText(info, QStringLiteral("未安装")),
             QStringLiteral("# Node.js - 未安装\napt install nodejs\n\n# pip - 未安装\npython -m ensurepip"));
}

void TestEnvironment::gpuStatusSummary_data()
{
    QTest::addColumn<QList<GpuDeviceInfo>>("devices");
    QTest::addColumn<bool>("rocm");
    QTest::addColumn<QString>("summary");
    const GpuDeviceInfo amd{GpuVendor::amd, {}}, intel{GpuVendor::intel, {}}, apple{GpuVendor::apple, {}};
    QTest::newRow("none") << QList<GpuDeviceInfo>{} << false
                          << QStringLiteral("未检测到可用 GPU（NVIDIA / AMD / Intel / Apple）");
    // Intel is listed first, yet the summary names AMD: the choice goes by vendor rank, not by
    // position in the list.
    QTest::newRow("amd and intel") << QList<GpuDeviceInfo>{intel, amd} << false
                                   << QStringLiteral("检测到 AMD GPU，ROCm 未安装");
    QTest::newRow("intel") << QList<GpuDeviceInfo>{intel} << false << QStringLiteral("检测到 Intel GPU");
    // The Metal flag keeps its default in these rows, so an Apple device is reported as not ready.
    QTest::newRow("apple") << QList<GpuDeviceInfo>{apple} << false
                           << QStringLiteral("检测到 Apple GPU（Metal 未就绪）");
    QTest::newRow("rocm usable") << QList<GpuDeviceInfo>{amd} << true
                                 << QStringLiteral("ROCm 加速可用（具体取决于插件兼容性）");
}

void TestEnvironment::gpuStatusSummary()
{
    QFETCH(QList<GpuDeviceInfo>, devices);
    QFETCH(bool, rocm);
    QFETCH(QString, summary);
    GpuEnvironment gpu;
    gpu.gpus = devices;
    gpu.rocmInstalled = rocm;
    QCOMPARE(gpu.statusSummary(), summary);
    // Set on top of each row's devices, including the row with none, and CUDA must still open the
    // summary. So these flags outrank the device list and the ROCm flag.
    gpu.metalAvailable = true;
    gpu.nvmlAvailable = true;
    gpu.cudaDriverVersion = QStringLiteral("12.4");
    QVERIFY(gpu.statusSummary().startsWith(QStringLiteral("CUDA / ")));
}

APP_TEST(TestEnvironment)
#include "test_environment.moc"
