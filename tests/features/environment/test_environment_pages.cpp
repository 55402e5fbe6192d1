/*
 * Builds the environment pages (system, CPU, memory, disk, GPU, software) as real widgets and
 * checks what a user would see. A test fills a ProviderContainer with overrides, creates a page,
 * card or dialog from it, and reads the result back through visible texts, object names and
 * dynamic properties. Records reach a page asynchronously, so the checks first wait with a QTRY
 * macro for one sign of the finished page and then compare the rest directly. Overrides hold plain
 * pointers to fake services on the stack, so a service must be declared before the container that
 * uses it.
 */
#include "core/debug/keys/environment.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_extensions.h"
#include "features/environment/domain/models/gpu_guide_links.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/ui/gpu/gpu_environment_cards.h"
#include "features/environment/ui/pages/environment_page.h"
#include "features/environment/ui/pages/hardware_section_pages.h"
#include "features/environment/ui/software/software_install_progress_dialog.h"
#include "features/environment/ui/widgets/environment_section_view.h"

#include "base/errors.h"
#include "core/connection/connection_provider.h"

#include "features/environment/environment_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// A connected service answering a chosen record; counts its fetches.
template <typename Model>
class ConnectedService final : public EnvironmentFactsServiceOf<Model>
{
public:
    // The default argument gives an empty record, which is enough for tests that look at the fetch
    // counter alone.
    explicit ConnectedService(Model answer = {})
        : EnvironmentFactsServiceOf<Model>(QStringLiteral("ConnectedService"))
        , m_answer(std::move(answer))
    {
    }
    bool isConnected() const override { return true; }
    // A QCoro task starts running when it is called, so the counter rises at the call and not when
    // the result is awaited. The local copy leaves m_answer intact, so a second fetch gives the
    // same record.
    QCoro::Task<Model> fetch() override
    {
        ++fetches;
        Model answer = m_answer;
        co_return answer;
    }
    // Public so that a test can compare it directly; it counts fetches begun.
    int fetches = 0;

private:
    Model m_answer;
};

// Overriding the translations with nullopt makes the pages show the Chinese fallback texts written
// in the code, which the expected strings below rely on. The list is taken by value, so a test can
// pass its own overrides in braces and get them back with this one added at the end.
std::vector<Override> environmentFallbackTexts(std::vector<Override> more = {})
{
    more.push_back(effectiveI18nProvider.overrideWithValue(std::nullopt));
    return more;
}

// Matches a whole text, not a part of one: "0 核" is not found in a label reading "10 核". Spaces
// and units therefore have to be exact.
bool environmentShowsText(QWidget *root, const QString &text)
{
    return Screens::visibleTexts(root).contains(text);
}

// Adds one device for each entry, in the given order and with duplicates kept, so {intel, intel}
// makes two devices. The message is set as well, which lets a test check that the banner passes it
// on.
GpuEnvironment gpuWith(QList<GpuVendor> vendors)
{
    GpuEnvironment gpu;
    for (GpuVendor vendor : vendors)
        gpu.gpus.append({vendor, QStringLiteral("device")});
    gpu.message = QStringLiteral("后端服务未连接");
    return gpu;
}

// Keeps the order of the widgets, so comparing the result with an expected list checks their order
// too.
QStringList cardNames(const QList<QWidget *> &cards)
{
    QStringList names;
    for (QWidget *card : cards)
        names.append(card->objectName());
    return names;
}

// The GPU rows of a card by label: the row widget.
QWidget *gpuRow(QWidget *card, const QString &label)
{
    // Both searches are recursive, and the label has to match in full. The first matching row
    // wins; it stays owned by the card, so the pointer is valid as long as the card lives. An
    // unknown label gives nullptr, and several callers use the result without testing it, so a
    // renamed label must be changed here in the tests as well.
    for (QWidget *row : card->findChildren<QWidget *>(MCPDebugKeys::gpuInfoRow())) {
        for (QLabel *text : row->findChildren<QLabel *>()) {
            if (text->text() == label)
                return row;
        }
    }
    return nullptr;
}

// An installation that runs until the test ends.
class InstallingService final : public SoftwareEnvironmentService
{
public:
    InstallingService()
        : SoftwareEnvironmentService(QStringLiteral("InstallingService"))
    {
    }
    // Ignores what is to be installed and hands out a stream on which nothing is ever sent, so the
    // listener stays in its running state.
    Stream<tessaramundelion::facade::environment::SoftwareInstallEvent> installSoftware(
        QStringList, std::vector<environment_plan::Endpoint>, std::vector<environment_plan::Step>) override
    {
        return m_events.stream();
    }

private:
    // Kept as a member so that the stream's source lives as long as the service; no code here adds
    // an event or closes it.
    StreamController<tessaramundelion::facade::environment::SoftwareInstallEvent> m_events{StreamKind::single};
};

// A connection state that cannot be read: the sections' build fails.
class UnreadableConnection final : public ConnectionNotifier
{
public:
    // Throws from build itself, so a reader of the provider gets an exception instead of a state
    // that says "disconnected".
    NodeAgentConnectionState build() override { throw StateError(QStringLiteral("connection state unreadable")); }
};

// An item that is not installed has a null version, while an installed one reads "1.0". The guide
// link is set in both cases.
SoftwareItem softwareItem(const char *name, const char *displayName, bool installed)
{
    SoftwareItem item;
    item.name = QString::fromUtf8(name);
    item.displayName = QString::fromUtf8(displayName);
    item.installed = installed;
    item.version = installed ? QStringLiteral("1.0") : QString();
    item.installGuide = QStringLiteral("https://example.org/install");
    return item;
}

} // namespace

// Needed for QList<GpuVendor> to serve as a test data column, since Qt Test stores the columns
// through the meta-type system. The macro has to stand at global scope, hence after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(GpuVendor)

class TestEnvironmentPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the widgets are created under the
    // application's look.
    void initTestCase() { Screens::applyLook(); }
    void liteEditionSections();
    void memoryBarFollowsUsage();
    void diskPartitions();
    void refreshFetchesAgain();
    void errorViewRetries();
    void failedNotifierShowsErrorView();
    // Qt Test pairs this slot with the test of the same name without "_data" and runs that test
    // once for each row added. Renaming one without the other breaks the pair.
    void gpuCardsFollowDevices_data();
    void gpuCardsFollowDevices();
    void gpuRowsAndBadges();
    void gpuLinksOpenOnlyWhenOpenable();
    void environmentPageTabs();
    void screenshots_data();
    void screenshots();
};

void TestEnvironmentPages::liteEditionSections()
{
    // No service is replaced here, so the sections show the record they get without a connection.
    ProviderContainer container(environmentFallbackTexts());
    std::unique_ptr<QWidget> os(createOsEnvPage(container));
    os->resize(800, 600);
    os->show();
    // Spins the event loop until the message shows. The two texts after it can be checked at once
    // because they are on the page by then.
    QTRY_VERIFY(environmentShowsText(os.get(), QStringLiteral("后端服务未连接")));
    QVERIFY(environmentShowsText(os.get(), QStringLiteral("未知系统")));
    // The two leading spaces belong to the expected text, because the match is exact.
    QVERIFY(environmentShowsText(os.get(), QStringLiteral("  (UTC+00:00)")));
    std::unique_ptr<QWidget> cpu(createCpuEnvPage(container));
    cpu->show();
    QTRY_VERIFY(environmentShowsText(cpu.get(), QStringLiteral("0 核")));
    QVERIFY(environmentShowsText(cpu.get(), QStringLiteral("0 线程")));
    QCOMPARE(Screens::visibleTexts(cpu.get()).count(QStringLiteral("未知")), 8); // model, arch, 2 frequencies, 4 caches
    std::unique_ptr<QWidget> memory(createMemoryEnvPage(container));
    memory->show();
    QTRY_VERIFY(environmentShowsText(memory.get(), QStringLiteral("0.0%")));
    // Counts labels that read exactly "0 B", so adding an amount to the page or changing the unit
    // for zero changes this number.
    QCOMPARE(Screens::visibleTexts(memory.get()).count(QStringLiteral("0 B")), 3);
    // The refresh stays enabled while the record carries the message.
    QVERIFY(memory->findChild<QToolButton *>(MCPDebugKeys::environmentRefresh())->isEnabled());
}

void TestEnvironmentPages::memoryBarFollowsUsage()
{
    MemoryInfo busy;
    busy.usagePercent = 90.1;
    // The cast comes before the shift because 16 << 30 is 17179869184, which does not fit in a
    // 32-bit int.
    busy.totalBytes = qint64(16) << 30;
    ConnectedService<MemoryInfo> service(busy);
    // The container is given the address of the service, which is why the service is declared
    // first and so destroyed last.
    ProviderContainer container(environmentFallbackTexts({memoryGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createMemoryEnvPage(container));
    page->show();
    QProgressBar *bar = nullptr;
    // The condition is evaluated again on each poll, so bar ends up pointing at the widget that
    // made it true. The inner parentheses mark the assignment as intended.
    QTRY_VERIFY((bar = page->findChild<QProgressBar *>(MCPDebugKeys::environmentMemoryBar())));
    QCOMPARE(bar->property("usageLevel").toInt(), int(MemoryUsageLevel::error));
    // The bar counts in tenths of a percent to keep one decimal in an integer: 90.1 * 10 = 901.
    QCOMPARE(bar->value(), 901);
    QVERIFY(environmentShowsText(page.get(), QStringLiteral("90.1%")));
    // The record's message was left empty, and an empty message must not leave a label behind.
    QVERIFY(page->findChild<QLabel *>(MCPDebugKeys::environmentMessage()) == nullptr);
}

void TestEnvironmentPages::diskPartitions()
{
    DiskInfo disk;
    // Listed out of order on purpose of the check: the page has to show "/", "/boot", "/home"
    // whatever order the record has.
    disk.partitions = {{QStringLiteral("/home")}, {QStringLiteral("/")}, {QStringLiteral("/boot")}};
    ConnectedService<DiskInfo> service(disk);
    ProviderContainer container(environmentFallbackTexts({diskGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createDiskEnvPage(container));
    page->show();
    QTRY_VERIFY(environmentShowsText(page.get(), QStringLiteral("磁盘分区 (3)")));
    // One snapshot serves both comparisons, so the positions refer to the same state of the page.
    const QStringList texts = Screens::visibleTexts(page.get());
    QVERIFY(texts.indexOf(QStringLiteral("/")) < texts.indexOf(QStringLiteral("/boot")));
    QVERIFY(texts.indexOf(QStringLiteral("/boot")) < texts.indexOf(QStringLiteral("/home")));

    // The second half covers a record without partitions: the message appears and the heading is
    // left out, instead of reading "(0)".
    ProviderContainer lite(environmentFallbackTexts());
    std::unique_ptr<QWidget> empty(createDiskEnvPage(lite));
    empty->show();
    QTRY_VERIFY(environmentShowsText(empty.get(), QStringLiteral("后端服务未连接")));
    QVERIFY(!empty->findChild<QLabel *>(MCPDebugKeys::environmentPartitionsHeading()));
}

void TestEnvironmentPages::refreshFetchesAgain()
{
    CpuInfo cpu;
    cpu.modelName = QStringLiteral("Chip 9");
    // The record's number is shown divided by 1000 with two decimals: 3200 becomes "3.20 GHz".
    cpu.baseFrequency = 3200;
    ConnectedService<CpuInfo> service(cpu);
    ProviderContainer container(environmentFallbackTexts({cpuGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createCpuEnvPage(container));
    page->show();
    QTRY_VERIFY(environmentShowsText(page.get(), QStringLiteral("3.20 GHz")));
    // Opening the page must fetch exactly once; a second fetch at start would also spoil the count
    // after the click.
    QCOMPARE(service.fetches, 1);
    QToolButton *refresh = nullptr;
    QTRY_VERIFY((refresh = page->findChild<QToolButton *>(MCPDebugKeys::environmentRefresh())));
    refresh->click();
    // Waits for the count, because the click may start the new fetch only after events have been
    // processed.
    QTRY_COMPARE(service.fetches, 2);
    QTRY_VERIFY(environmentShowsText(page.get(), QStringLiteral("Chip 9")));
}

void TestEnvironmentPages::errorViewRetries()
{
    ProviderContainer container(environmentFallbackTexts());
    int retries = 0;
    // The view is built directly, without a page or a fetch, so the callback is the one thing the
    // button can reach. It captures retries by reference, so the counter is declared before the
    // view.
    std::unique_ptr<QWidget> view(
        EnvironmentSectionView::errorView(container, QStringLiteral("盘坏了"), [&] { ++retries; }));
    view->show();
    QVERIFY(environmentShowsText(view.get(), QStringLiteral("检测失败: 盘坏了")));
    view->findChild<QPushButton *>(MCPDebugKeys::environmentRetry())->click();
    // click() emits its signal synchronously, so the count can be compared without waiting.
    QCOMPARE(retries, 1);
}

void TestEnvironmentPages::failedNotifierShowsErrorView()
{
    // A factory is passed here instead of a value, so the notifier is created when the container
    // asks for it and its exception arises inside the section's build.
    ProviderContainer container(environmentFallbackTexts(
        {connectionNotifierProvider.overrideWith([] { return std::make_shared<UnreadableConnection>(); })}));
    // The text in each pair is the failure message that tells which page broke; the function is
    // the page's factory, called with no parent so that the unique_ptr owns the page.
    const std::pair<const char *, QWidget *(*)(ProviderContainer &, QWidget *)> pages[] = {{"CPU", createCpuEnvPage},
                                                                                           {"GPU", createGpuEnvPage}};
    for (const auto &[name, create] : pages) {
        std::unique_ptr<QWidget> page(create(container, nullptr));
        page->show();
        QPushButton *retry = nullptr;
        QTRY_VERIFY2((retry = page->findChild<QPushButton *>(MCPDebugKeys::environmentRetry())), name);
        QVERIFY(page->findChild<QLabel *>(MCPDebugKeys::environmentErrorText())
                    ->text()
                    .startsWith(QStringLiteral("检测失败: ")));
        // The retry fetches again, without the unreadable state: the record comes.
        retry->click();
        // The retry button goes away with the error view, so the pointer is not used after the
        // click. The refresh button checked next shows that the normal section has taken its
        // place.
        QTRY_VERIFY2(!page->findChild<QWidget *>(MCPDebugKeys::environmentErrorView()), name);
        QTRY_VERIFY(page->findChild<QToolButton *>(MCPDebugKeys::environmentRefresh()));
    }
}

void TestEnvironmentPages::gpuCardsFollowDevices_data()
{
    // Names and types must agree with the QFETCH calls in the test, and the values of a row follow
    // the order of these columns.
    QTest::addColumn<QList<GpuVendor>>("vendors");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("summary");
    // The banner and the NVIDIA card are expected in every row, even with no device at all.
    QTest::newRow("none") << QList<GpuVendor>{}
                          << QStringList{MCPDebugKeys::text::gpuStatusBanner, "GpuNvidiaEnvironmentCard"}
                          << QStringLiteral("未检测到可用 GPU（NVIDIA / AMD / Intel / Apple）");
    // Intel comes first in the input, yet the AMD card comes first and the headline names AMD: the
    // order is fixed by vendor, not by device.
    QTest::newRow("amd and intel") << QList<GpuVendor>{GpuVendor::intel, GpuVendor::amd}
                                   << QStringList{MCPDebugKeys::text::gpuStatusBanner, "GpuNvidiaEnvironmentCard",
                                                  "GpuAmdEnvironmentCard", "GpuIntelEnvironmentCard"}
                                   << QStringLiteral("检测到 AMD GPU，ROCm 未安装");
    QTest::newRow("apple only") << QList<GpuVendor>{GpuVendor::apple}
                                << QStringList{MCPDebugKeys::text::gpuStatusBanner, "GpuNvidiaEnvironmentCard",
                                               "GpuAppleEnvironmentCard"}
                                << QStringLiteral("检测到 Apple GPU（Metal 未就绪）");
    // The same check against Apple: AMD takes the headline although Apple is listed first.
    QTest::newRow("amd and apple") << QList<GpuVendor>{GpuVendor::apple, GpuVendor::amd}
                                   << QStringList{MCPDebugKeys::text::gpuStatusBanner, "GpuNvidiaEnvironmentCard",
                                                  "GpuAmdEnvironmentCard", "GpuAppleEnvironmentCard"}
                                   << QStringLiteral("检测到 AMD GPU，ROCm 未安装");
    // Two devices of one vendor share a single card.
    QTest::newRow("two intel") << QList<GpuVendor>{GpuVendor::intel, GpuVendor::intel}
                               << QStringList{MCPDebugKeys::text::gpuStatusBanner, "GpuNvidiaEnvironmentCard",
                                              "GpuIntelEnvironmentCard"}
                               << QStringLiteral("检测到 Intel GPU");
}

void TestEnvironmentPages::gpuCardsFollowDevices()
{
    QFETCH(QList<GpuVendor>, vendors);
    QFETCH(QStringList, cards);
    QFETCH(QString, summary);
    ConnectedService<GpuEnvironment> service(gpuWith(vendors));
    ProviderContainer container(environmentFallbackTexts({gpuGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createGpuEnvPage(container));
    page->resize(900, 1400);
    page->show();
    QLabel *headline = nullptr;
    // The headline is the sign that the record has arrived; the message and host labels are read
    // without further waiting.
    QTRY_VERIFY((headline = page->findChild<QLabel *>(MCPDebugKeys::gpuStatusSummary())));
    QCOMPARE(headline->text(), summary);
    QCOMPARE(page->findChild<QLabel *>(MCPDebugKeys::gpuStatusMessage())->text(), QStringLiteral("后端服务未连接"));
    // gpuWith leaves the host details empty, so just the separator between them remains.
    QCOMPARE(page->findChild<QLabel *>(MCPDebugKeys::gpuStatusHost())->text(), QStringLiteral(" / "));
    // In the order of the column.
    QList<QWidget *> shown;
    // The banner and the cards are siblings, so the banner's parent is the widget whose direct
    // children are to be compared.
    QWidget *body = headline->window()->findChild<QWidget *>(MCPDebugKeys::gpuStatusBanner())->parentWidget();
    // children() lists direct children in the order they were added and leaves out widgets nested
    // inside a card. The cast drops the layout, which is a child too, and the name prefix drops
    // other widgets.
    for (QObject *child : body->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child);
            widget && widget->objectName().startsWith(QLatin1String("Gpu")))
            shown.append(widget);
    }
    QCOMPARE(cardNames(shown), cards);
    QVERIFY(!page->findChild<QTabBar *>()); // alone, without tabs
}

void TestEnvironmentPages::gpuRowsAndBadges()
{
    ProviderContainer container(environmentFallbackTexts());
    const GpuEnvironment gpu = gpuWith({GpuVendor::apple});
    // The cards are built straight from a record here, with no fetch and no page, so their rows
    // can be read at once without showing them.
    std::unique_ptr<QWidget> apple(GpuCards::appleCard(container, gpu));
    QWidget *family = gpuRow(apple.get(), QStringLiteral("GPU Family"));
    QVERIFY(family);
    // The row carries its state as an int property, which lets the test check the state without
    // depending on colours or icons.
    QCOMPARE(family->property("rowState").toInt(), int(GpuInfoState::unavailable));
    QVERIFY(!family->findChild<QWidget *>(MCPDebugKeys::gpuInlineGuide()));
    QVERIFY(gpuRow(apple.get(), QStringLiteral("Metal GPU"))->findChild<QWidget *>(MCPDebugKeys::gpuInlineGuide()));

    std::unique_ptr<QWidget> nvidia(GpuCards::nvidiaCard(container, gpu));
    // A missing optional tool gets the "info" mark and no guide link, unlike the missing NVML
    // library below, which gets a cross and a link.
    QWidget *nvcc = gpuRow(nvidia.get(), QStringLiteral("CUDA 开发工具 (nvcc)"));
    QCOMPARE(nvcc->findChild<QLabel *>(MCPDebugKeys::gpuRowMark())->property("mark").toString(),
             QStringLiteral("info"));
    QCOMPARE(nvcc->findChild<QLabel *>(MCPDebugKeys::gpuRowValue())->text(), QStringLiteral("未安装（可选）"));
    QVERIFY(!nvcc->findChild<QPushButton *>(MCPDebugKeys::gpuGuideLink()));
    QWidget *nvml = gpuRow(nvidia.get(), QStringLiteral("NVML 库"));
    QCOMPARE(nvml->findChild<QLabel *>(MCPDebugKeys::gpuRowMark())->property("mark").toString(),
             QStringLiteral("cross"));
    QCOMPARE(nvml->findChild<QLabel *>(MCPDebugKeys::gpuRowValue())->text(), QStringLiteral("不可用"));
    QVERIFY(nvml->findChild<QPushButton *>(MCPDebugKeys::gpuGuideLink()));

    // Changes one flag in a copy of the record, so the new mark and the vanished guide can come
    // from that flag alone.
    GpuEnvironment detected = gpu;
    detected.nvmlAvailable = true;
    std::unique_ptr<QWidget> ready(GpuCards::nvidiaCard(container, detected));
    QWidget *nvmlReady = gpuRow(ready.get(), QStringLiteral("NVML 库"));
    QCOMPARE(nvmlReady->findChild<QLabel *>(MCPDebugKeys::gpuRowMark())->property("mark").toString(),
             QStringLiteral("check"));
    QVERIFY(!nvmlReady->findChild<QWidget *>(MCPDebugKeys::gpuInlineGuide()));

    const std::pair<GpuVendor, const char *> colours[] = {{GpuVendor::nvidia, "#76B900"},
                                                          {GpuVendor::amd, "#ED1C24"},
                                                          {GpuVendor::intel, "#0071C5"},
                                                          {GpuVendor::apple, "#555555"}};
    for (const auto &[vendor, colour] : colours) {
        // QColor::name gives lower-case digits, hence toUpper. HexRgb leaves out the alpha value,
        // so opacity is compared separately.
        QCOMPARE(GpuCards::vendorColor(vendor).name(QColor::HexRgb).toUpper(), QString::fromLatin1(colour));
        QCOMPARE(GpuCards::vendorColor(vendor).alpha(), 255);
    }
    std::unique_ptr<QWidget> unknown(GpuCards::vendorBadge(container, GpuVendor::unknown));
    // The factory returns a QWidget; the cast relies on the badge being a QLabel.
    QCOMPARE(qobject_cast<QLabel *>(unknown.get())->text(), QStringLiteral("未知"));
    // A vendor without a brand colour falls back to the theme's neutral status colour.
    QCOMPARE(GpuCards::vendorColor(GpuVendor::unknown), ThemeContextX::statusVisual().neutral);
}

void TestEnvironmentPages::gpuLinksOpenOnlyWhenOpenable()
{
    // The fake opener records the links it is given, so the click below can be checked through
    // openedUrls.
    FakePlatform platform;
    ProviderContainer container(environmentFallbackTexts());
    std::unique_ptr<QWidget> card(GpuCards::nvidiaCard(container, GpuEnvironment{}));
    QPushButton *link =
        gpuRow(card.get(), QStringLiteral("cuDNN"))->findChild<QPushButton *>(MCPDebugKeys::gpuGuideLink());
    platform.opener->openable = false;
    link->click();
    // Lets work queued by the click run first. Without this, the empty list could merely mean that
    // the opening was still pending.
    QCoreApplication::processEvents();
    QVERIFY(platform.opener->openedUrls.isEmpty());
    platform.opener->openable = true;
    link->click();
    // A size of exactly 1 also shows that the refused first click was not carried out late.
    QTRY_COMPARE(platform.opener->openedUrls.size(), 1);
    QCOMPARE(platform.opener->openedUrls.at(0).toString(), GpuGuideLinks::configured().cudnn);
}

void TestEnvironmentPages::environmentPageTabs()
{
    // Five services answer empty records because this test looks at tabs and fetch counts, not at
    // contents.
    ConnectedService<OsInfo> os;
    ConnectedService<CpuInfo> cpu;
    ConnectedService<MemoryInfo> memory;
    ConnectedService<DiskInfo> disk;
    ConnectedService<GpuEnvironment> gpu;
    SoftwareInfo ready;
    ready.state = SoftwareEnvironmentState::ready;
    ConnectedService<SoftwareInfo> software(ready);
    ProviderContainer container(environmentFallbackTexts(
        {osGrpcServiceProvider.overrideWithValue(&os), cpuGrpcServiceProvider.overrideWithValue(&cpu),
         memoryGrpcServiceProvider.overrideWithValue(&memory), diskGrpcServiceProvider.overrideWithValue(&disk),
         gpuGrpcServiceProvider.overrideWithValue(&gpu), softwareGrpcServiceProvider.overrideWithValue(&software),
         isLoggedInProvider.overrideWithValue(true)}));
    EnvironmentPage page(container);
    page.resize(900, 700);
    page.show();
    QTabWidget *tabs = page.tabs();
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels.append(tabs->tabText(i));
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE(labels, (QStringList{"系统", "CPU", "内存", "磁盘", "GPU", "软件"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(0)->objectName(), MCPDebugKeys::osEnvPage());
    QCOMPARE(tabs->widget(5)->objectName(), MCPDebugKeys::softwareEnvPage());
    // Lists the counters in tab order, so an index into the list is also a tab index. As a lambda
    // it reads them afresh on each poll.
    const auto fetches = [&] {
        return QList<int>{os.fetches, cpu.fetches, memory.fetches, disk.fetches, gpu.fetches, software.fetches};
    };
    // The six sections fetch when the page is shown, although just the first tab has been visible.
    QTRY_COMPARE(fetches(), (QList<int>{1, 1, 1, 1, 1, 1}));
    // The software tab's button has a name of its own; the other five tabs share one.
    const char *refreshNames[] = {
        MCPDebugKeys::text::environmentRefresh, MCPDebugKeys::text::environmentRefresh,
        MCPDebugKeys::text::environmentRefresh, MCPDebugKeys::text::environmentRefresh,
        MCPDebugKeys::text::environmentRefresh, MCPDebugKeys::text::environmentSoftwareRefresh};
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QToolButton *refresh = nullptr;
        // Searches inside the tab's own widget, because a search from the page could find another
        // tab's button of the same name.
        QTRY_VERIFY((refresh = tabs->widget(i)->findChild<QToolButton *>(QString::fromLatin1(refreshNames[i]))));
        refresh->click();
        // Tabs up to i have been refreshed once, the later ones not yet: for i = 2 the list is {2,
        // 2, 2, 1, 1, 1}. An exact match also shows that switching tabs does not fetch and that a
        // refresh leaves the other sections alone.
        QList<int> expected(6, 1);
        for (int j = 0; j <= i; ++j)
            expected[j] = 2;
        QTRY_COMPARE(fetches(), expected);
    }
}

void TestEnvironmentPages::screenshots_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestEnvironmentPages::screenshots()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    // The look is set before the widgets are created, so they are built with the colours of this
    // row.
    Screens::applyLook(dark);
    ProviderContainer container(Screens::languageOverrides(language));
    // Keeps the rows from overwriting one another's pictures: "en_US" with the dark theme gives
    // environment_cpu_en_US_dark.png.
    const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
    const std::pair<const char *, QWidget *(*)(ProviderContainer &, QWidget *)> pages[] = {
        {"environment_os", createOsEnvPage},
        {"environment_cpu", createCpuEnvPage},
        {"environment_memory", createMemoryEnvPage},
        {"environment_disk", createDiskEnvPage}};
    for (const auto &[name, create] : pages) {
        std::unique_ptr<QWidget> page(create(container, nullptr));
        page->resize(900, 640);
        page->show();
        // No service is connected, so the message label is the sign that the record is in and the
        // picture is worth taking.
        QTRY_VERIFY(page->findChild<QLabel *>(MCPDebugKeys::environmentMessage()));
        // The fallback texts are Chinese, so a Han character on an English page points to a
        // missing translation.
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(page.get()))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
        QVERIFY(Screens::shoot(page.get(), QStringLiteral("%1_%2.png").arg(QLatin1String(name), suffix)));
    }

    // The six-tab page: system, GPU (AMD and Intel devices) and software (a
    // ready record with two items to repair).
    GpuEnvironment gpu = gpuWith({GpuVendor::amd, GpuVendor::intel});
    // Replaces the fixed Chinese message from gpuWith, which would otherwise fail the check for
    // Han characters in English.
    gpu.message =
        i18n::tr(&container, QStringLiteral("environment.backend_disconnected"), QStringLiteral("后端服务未连接"));
    gpu.os = QStringLiteral("linux");
    gpu.arch = QStringLiteral("x86_64");
    ConnectedService<GpuEnvironment> gpuService(gpu);
    SoftwareInfo software;
    software.state = SoftwareEnvironmentState::ready;
    software.platform = QStringLiteral("linux");
    software.items = {softwareItem("nodejs", "Node.js", true), softwareItem("npm", "npm", true),
                      softwareItem("python", "Python", false), softwareItem("pip", "pip", false),
                      softwareItem("LibreOffice", "LibreOffice", true)};
    // The counts are set by hand and have to follow the list above: nodejs, npm and LibreOffice
    // are installed, 3 of 5 items.
    software.installedCount = 3;
    software.totalCount = 5;
    ConnectedService<SoftwareInfo> softwareService(software);
    std::vector<Override> overrides = Screens::languageOverrides(language);
    overrides.push_back(gpuGrpcServiceProvider.overrideWithValue(&gpuService));
    overrides.push_back(softwareGrpcServiceProvider.overrideWithValue(&softwareService));
    overrides.push_back(isLoggedInProvider.overrideWithValue(true));
    ProviderContainer tabbed(std::move(overrides));
    EnvironmentPage page(tabbed);
    page.resize(960, 900);
    page.show();
    // The numbers are tab positions, in the order checked by environmentPageTabs: 0 is the system,
    // 4 the GPU and 5 the software tab.
    const std::pair<int, const char *> shots[] = {
        {0, "environment_page_system"}, {4, "environment_page_gpu"}, {5, "environment_page_software"}};
    for (const auto &[index, name] : shots) {
        page.resize(960, index == 4 ? 1750 : 900); // every GPU card in the picture
        page.tabs()->setCurrentIndex(index);
        // Asks for a tool button of whatever name, because the software tab's refresh button is
        // named differently from the others.
        QTRY_VERIFY(page.tabs()->widget(index)->findChild<QToolButton *>());
        // Lets pending layout and paint work finish after the resize and the tab change, before
        // the picture is taken.
        QCoreApplication::processEvents();
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(&page))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
        QVERIFY(Screens::shoot(&page, QStringLiteral("%1_%2.png").arg(QLatin1String(name), suffix)));
    }

    // The install progress, running and failed (this edition cannot start it).
    QWidget frame;
    frame.resize(640, 420);
    auto *column = new QVBoxLayout(&frame);
    // Its stream stays silent, which holds the first dialog in the running state for the picture.
    InstallingService installing;
    std::vector<Override> installOverrides = Screens::languageOverrides(language);
    installOverrides.push_back(softwareGrpcServiceProvider.overrideWithValue(&installing));
    ProviderContainer installContainer(std::move(installOverrides));
    auto *waiting =
        new SoftwareInstallProgressDialog(installContainer, {{QStringLiteral("python")}, {}, {}, {}}, &frame);
    column->addWidget(waiting);
    // The dialog hands out its close button for the caller to place, so it is added to the column
    // separately.
    column->addWidget(waiting->closeButton(), 0, Qt::AlignRight);
    // No service is replaced in this container, so the second dialog's installation fails.
    ProviderContainer lite(Screens::languageOverrides(language));
    auto *failed = new SoftwareInstallProgressDialog(lite, {{QStringLiteral("python")}, {}, {}, {}}, &frame);
    column->addWidget(failed);
    column->addWidget(failed->closeButton(), 0, Qt::AlignRight);
    frame.show();
    // Checked without waiting: the failure must be known as soon as the dialog exists and the
    // frame is shown, while the other dialog is still running.
    QVERIFY(failed->finished() && !waiting->finished());
    // The failure's public text is the connection layer's fixed Chinese one.
    if (language == QLatin1String("en_US")) {
        for (const QString &text : Screens::visibleTexts(waiting))
            QVERIFY2(!Screens::hasHan(text), qPrintable(text));
    }
    QVERIFY(Screens::shoot(&frame, QStringLiteral("environment_install_progress_%1.png").arg(suffix)));
    // Goes back to the light look, so a dark row does not carry over into what runs next.
    Screens::applyLook(false);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that include the meta-object code is missing at link time.
APP_TEST(TestEnvironmentPages)
#include "test_environment_pages.moc"
