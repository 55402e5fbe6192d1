#include "features/environment/presentation/pages/hardware_section_pages.h"
#include "features/environment/presentation/providers/environment_providers.h"
#include "features/environment/presentation/widgets/environment_section_view.h"

#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// A connected service answering a chosen record; counts its fetches.
template <typename Model>
class ConnectedService final : public EnvironmentFactsService<Model>
{
public:
    explicit ConnectedService(Model answer)
        : EnvironmentFactsService<Model>(QStringLiteral("ConnectedService"))
        , m_answer(std::move(answer))
    {
    }
    bool isConnected() const override { return true; }
    QCoro::Task<Model> fetch() override
    {
        ++fetches;
        Model answer = m_answer;
        co_return answer;
    }
    int fetches = 0;

private:
    Model m_answer;
};

std::vector<Override> fallbackTexts(std::vector<Override> more = {})
{
    more.push_back(effectiveI18nProvider.overrideWithValue(std::nullopt));
    return more;
}

bool showsText(QWidget *root, const QString &text)
{
    return Screens::visibleTexts(root).contains(text);
}

} // namespace

class TestEnvironmentPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    void liteEditionSections();
    void memoryBarFollowsUsage();
    void diskPartitions();
    void refreshFetchesAgain();
    void errorViewRetries();
    void screenshots_data();
    void screenshots();
};

void TestEnvironmentPages::liteEditionSections()
{
    ProviderContainer container(fallbackTexts());
    std::unique_ptr<QWidget> os(createOsEnvPage(container));
    os->resize(800, 600);
    os->show();
    QTRY_VERIFY(showsText(os.get(), QStringLiteral("后端服务未连接")));
    QVERIFY(showsText(os.get(), QStringLiteral("未知系统")));
    QVERIFY(showsText(os.get(), QStringLiteral("  (UTC+00:00)")));
    std::unique_ptr<QWidget> cpu(createCpuEnvPage(container));
    cpu->show();
    QTRY_VERIFY(showsText(cpu.get(), QStringLiteral("0 核")));
    QVERIFY(showsText(cpu.get(), QStringLiteral("0 线程")));
    QCOMPARE(Screens::visibleTexts(cpu.get()).count(QStringLiteral("未知")), 8); // model, arch, 2 frequencies, 4 caches
    std::unique_ptr<QWidget> memory(createMemoryEnvPage(container));
    memory->show();
    QTRY_VERIFY(showsText(memory.get(), QStringLiteral("0.0%")));
    QCOMPARE(Screens::visibleTexts(memory.get()).count(QStringLiteral("0 B")), 3);
    // The refresh stays enabled while the record carries the message.
    QVERIFY(memory->findChild<QToolButton *>(QStringLiteral("environment_refresh"))->isEnabled());
}

void TestEnvironmentPages::memoryBarFollowsUsage()
{
    MemoryInfo busy;
    busy.usagePercent = 90.1;
    busy.totalBytes = qint64(16) << 30;
    ConnectedService<MemoryInfo> service(busy);
    ProviderContainer container(fallbackTexts({memoryGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createMemoryEnvPage(container));
    page->show();
    QProgressBar *bar = nullptr;
    QTRY_VERIFY((bar = page->findChild<QProgressBar *>(QStringLiteral("environment_memory_bar"))));
    QCOMPARE(bar->property("usageLevel").toInt(), int(MemoryUsageLevel::error));
    QCOMPARE(bar->value(), 901);
    QVERIFY(showsText(page.get(), QStringLiteral("90.1%")));
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("environment_message")) == nullptr);
}

void TestEnvironmentPages::diskPartitions()
{
    DiskInfo disk;
    disk.partitions = {{QStringLiteral("/home")}, {QStringLiteral("/")}, {QStringLiteral("/boot")}};
    ConnectedService<DiskInfo> service(disk);
    ProviderContainer container(fallbackTexts({diskGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createDiskEnvPage(container));
    page->show();
    QTRY_VERIFY(showsText(page.get(), QStringLiteral("磁盘分区 (3)")));
    const QStringList texts = Screens::visibleTexts(page.get());
    QVERIFY(texts.indexOf(QStringLiteral("/")) < texts.indexOf(QStringLiteral("/boot")));
    QVERIFY(texts.indexOf(QStringLiteral("/boot")) < texts.indexOf(QStringLiteral("/home")));

    ProviderContainer lite(fallbackTexts());
    std::unique_ptr<QWidget> empty(createDiskEnvPage(lite));
    empty->show();
    QTRY_VERIFY(showsText(empty.get(), QStringLiteral("后端服务未连接")));
    QVERIFY(!empty->findChild<QLabel *>(QStringLiteral("environment_partitions_heading")));
}

void TestEnvironmentPages::refreshFetchesAgain()
{
    CpuInfo cpu;
    cpu.modelName = QStringLiteral("Chip 9");
    cpu.baseFrequency = 3200;
    ConnectedService<CpuInfo> service(cpu);
    ProviderContainer container(fallbackTexts({cpuGrpcServiceProvider.overrideWithValue(&service)}));
    std::unique_ptr<QWidget> page(createCpuEnvPage(container));
    page->show();
    QTRY_VERIFY(showsText(page.get(), QStringLiteral("3.20 GHz")));
    QCOMPARE(service.fetches, 1);
    QToolButton *refresh = nullptr;
    QTRY_VERIFY((refresh = page->findChild<QToolButton *>(QStringLiteral("environment_refresh"))));
    refresh->click();
    QTRY_COMPARE(service.fetches, 2);
    QTRY_VERIFY(showsText(page.get(), QStringLiteral("Chip 9")));
}

void TestEnvironmentPages::errorViewRetries()
{
    ProviderContainer container(fallbackTexts());
    int retries = 0;
    std::unique_ptr<QWidget> view(EnvironmentSectionView::errorView(container, QStringLiteral("盘坏了"), [&] { ++retries; }));
    view->show();
    QVERIFY(showsText(view.get(), QStringLiteral("检测失败: 盘坏了")));
    view->findChild<QPushButton *>(QStringLiteral("environment_retry"))->click();
    QCOMPARE(retries, 1);
}

void TestEnvironmentPages::screenshots_data()
{
    Screens::addLanguageAndThemeRows();
}

void TestEnvironmentPages::screenshots()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    Screens::applyLook(dark);
    ProviderContainer container(Screens::languageOverrides(language));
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
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("environment_message")));
        if (language == QLatin1String("en_US")) {
            for (const QString &text : Screens::visibleTexts(page.get()))
                QVERIFY2(!Screens::hasHan(text), qPrintable(text));
        }
        QVERIFY(Screens::shoot(page.get(), QStringLiteral("%1_%2.png").arg(QLatin1String(name), suffix)));
    }
    Screens::applyLook(false);
}

APP_TEST(TestEnvironmentPages)
#include "test_environment_pages.moc"
