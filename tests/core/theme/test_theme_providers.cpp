/*
 * Runs the theme providers against real files in a temporary folder and checks how state, loading
 * and saving interact. A first read returns the default at once, while the stored value arrives
 * later through the event loop and the background pool; settle() drives both until that work is
 * done. A set changes the state immediately and saves in the background. Each case builds its own
 * container, so the files are the link between one simulated run and the next, and init() removes
 * them before each case.
 */
#include "core/theme/theme_providers.h"

#include "core/async/background.h"
#include "platform/path_provider.h"
#include "platform/platform.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QTest>

#include <vector>

namespace {

// Lets queued load starts, worker reads and writes, and their resumptions all run.
void settle()
{
    // Work alternates between the two sides: an event queues a job on the pool, and the finished
    // job queues its resumption as another event. One round covers one such hop, and several are
    // needed for a load followed by a save. The last processEvents delivers what the final wait
    // produced.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        backgroundPool()->waitForDone();
    }
    QCoreApplication::processEvents();
}

// QVERIFY in a helper leaves just the helper, not the calling test. The file is flushed and closed
// when it goes out of scope, before a container starts loading.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing save shows up as a mismatch in the
// caller's comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FolderPaths final : public PathProvider
{
public:
    explicit FolderPaths(QString dir)
        : m_dir(std::move(dir))
    {
    }
    // Both directories are the same folder, since the tests need just one place to look.
    QString applicationSupportDirectory() const override { return m_dir; }
    QString temporaryDirectory() const override { return m_dir; }

private:
    QString m_dir;
};

} // namespace

class TestThemeProviders final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString modePath() const { return m_dir.filePath(kThemePrefsFileName); }
    QString familyPath() const { return m_dir.filePath(kThemeFamilyPrefsFileName); }
    // The folder is captured by value, because the resolver is called later, after the argument
    // may be gone.
    Override inFolder(const QString &dir) const
    {
        return supportDirectoryResolverProvider.overrideWithValue([dir] { return dir; });
    }

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so a file left by one row
    // cannot be loaded by the next.
    void init()
    {
        QFile::remove(modePath());
        QFile::remove(familyPath());
    }

    void startsWithDefaultsAndWritesNothing()
    {
        // The checks run twice, before and after settle(): first for the defaults available at
        // once, then to show that finding no file neither changes them nor creates one.
        ProviderContainer c({inFolder(m_dir.path())});
        QCOMPARE(c.read(themeModeProvider), ThemeMode::system);
        QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::minimal);
        QCOMPARE(c.read(themeSeedColorProvider), QColor::fromRgba(0xFF3B82F6));
        QCOMPARE(c.read(fontScaleProvider), FontScale::medium);
        settle();
        QCOMPARE(c.read(themeModeProvider), ThemeMode::system);
        QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::minimal);
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    }

    void loadsStoredValues_data()
    {
        QTest::addColumn<QByteArray>("modeJson");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("familyJson");
        QTest::addColumn<int>("family");
        QTest::newRow("light, aiCore") << QByteArray(R"({"theme_mode":1})") << 1
                                       << QByteArray(R"({"theme_family":"aiCore"})") << 1;
        QTest::newRow("dark, minimal") << QByteArray(R"({"theme_mode":2})") << 2
                                       << QByteArray(R"({"theme_family":"minimal"})") << 0;
        QTest::newRow("malformed") << QByteArray("[2]") << 0 << QByteArray(R"({"theme_family":"AiCore"})") << 0;
        QTest::newRow("name as a value, twice")
            << QByteArray(R"({"k":"theme_mode","n":2,"theme_mode":0})") << 0
            << QByteArray(R"({"theme_family":"aiCore","theme_family":"aiCore"})") << 0;
    }
    void loadsStoredValues()
    {
        QFETCH(QByteArray, modeJson);
        QFETCH(int, mode);
        QFETCH(QByteArray, familyJson);
        QFETCH(int, family);
        writeFile(modePath(), modeJson);
        writeFile(familyPath(), familyJson);

        ProviderContainer c({inFolder(m_dir.path())});
        std::vector<ThemeMode> seen;
        // The listener counts changes after the start; the initial value is not reported.
        auto sub = c.listen(themeModeProvider, [&](const ThemeMode *, const ThemeMode &next) { seen.push_back(next); });
        // Still the default, although the file may hold aiCore: reading starts the load but does
        // not wait for it.
        QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::minimal);
        settle();
        QCOMPARE(static_cast<int>(c.read(themeModeProvider)), mode);
        QCOMPARE(static_cast<int>(c.read(themeFamilyProvider)), family);
        // Loading 0 leaves the state at system, so no change is announced; loading 1 or 2
        // announces exactly one.
        QCOMPARE(seen.size(), mode == 0 ? size_t(0) : size_t(1));
        // Loading never rewrites the file.
        QCOMPARE(readFile(modePath()), modeJson);
    }

    void setChangesStateAtOnceThenSaves()
    {
        ProviderContainer c({inFolder(m_dir.path())});
        QCOMPARE(c.read(themeModeProvider), ThemeMode::system);
        // Lets the first load finish, so this case covers a plain change; choiceBeforeLoadEndsWins
        // covers a change made during the load.
        settle();
        c.notifier(themeModeProvider).set(ThemeMode::dark);
        c.notifier(themeFamilyProvider).set(AppThemeFamily::aiCore);
        QCOMPARE(c.read(themeModeProvider), ThemeMode::dark);
        QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::aiCore);
        settle();
        QCOMPARE(readFile(modePath()), QByteArray(R"({"theme_mode":2})"));
        QCOMPARE(readFile(familyPath()), QByteArray(R"({"theme_family":"aiCore"})"));

        // The next run starts from what was saved.
        ProviderContainer next({inFolder(m_dir.path())});
        // The first reads create the notifiers and start their loads, so they must come before
        // settle().
        next.read(themeModeProvider);
        next.read(themeFamilyProvider);
        settle();
        QCOMPARE(next.read(themeModeProvider), ThemeMode::dark);
        QCOMPARE(next.read(themeFamilyProvider), AppThemeFamily::aiCore);
    }

    void choiceBeforeLoadEndsWins()
    {
        writeFile(modePath(), R"({"theme_mode":1})");
        writeFile(familyPath(), R"({"theme_family":"aiCore"})");
        ProviderContainer c({inFolder(m_dir.path())});
        // No events are processed between creating the notifier and the choice, so the load ends
        // after it and must not replace it.
        c.notifier(themeModeProvider).set(ThemeMode::dark);
        c.notifier(themeFamilyProvider).set(AppThemeFamily::minimal);
        settle();
        QCOMPARE(c.read(themeModeProvider), ThemeMode::dark);
        // Minimal is also the default, yet it wins over the stored aiCore: what counts is that a
        // choice was made, not that it differs from the default.
        QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::minimal);
        QCOMPARE(readFile(modePath()), QByteArray(R"({"theme_mode":2})"));
        QCOMPARE(readFile(familyPath()), QByteArray(R"({"theme_family":"minimal"})"));
    }

    void latestOfOverlappingSavesWins()
    {
        ProviderContainer c({inFolder(m_dir.path())});
        auto &modes = c.notifier(themeModeProvider);
        // Four saves are requested without running the event loop between them. The file must end
        // with the last one, 1, whichever order the pool finishes them in.
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark, ThemeMode::system, ThemeMode::light})
            modes.set(mode);
        settle();
        QCOMPARE(c.read(themeModeProvider), ThemeMode::light);
        QCOMPARE(readFile(modePath()), QByteArray(R"({"theme_mode":1})"));
    }

    void failedSaveKeepsChoice()
    {
        const QString missing = m_dir.filePath(QStringLiteral("no/such/folder"));
        ProviderContainer c({inFolder(missing)});
        c.notifier(themeModeProvider).set(ThemeMode::light);
        settle();
        QCOMPARE(c.read(themeModeProvider), ThemeMode::light);
        // The state keeps light although nothing could be stored, and the save does not create the
        // missing folders.
        QVERIFY(!QFile::exists(missing));
    }

    void defaultsToPlatformSupportFolder()
    {
        writeFile(familyPath(), R"({"theme_family":"aiCore"})");
        {
            // No path provider: defaults, nothing read.
            ProviderContainer c;
            c.read(themeFamilyProvider);
            settle();
            QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::minimal);
        }
        // The file is the same for both containers, so the path provider is the one difference:
        // without it the default stays, with it aiCore is loaded.
        Platform::instance().paths = std::make_unique<FolderPaths>(m_dir.path());
        {
            ProviderContainer c;
            c.read(themeFamilyProvider);
            settle();
            QCOMPARE(c.read(themeFamilyProvider), AppThemeFamily::aiCore);
        }
        // Platform is shared by the whole process, so it is put back to having no path provider.
        Platform::instance().paths.reset();
    }
};

APP_TEST(TestThemeProviders)
#include "test_theme_providers.moc"
