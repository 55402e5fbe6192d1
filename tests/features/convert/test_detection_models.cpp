/*
 * Checks the rules behind a list of detected files: which names are left out, which filters a file
 * falls under, how a list is tallied and how new paths join it. All but the summary check are
 * table driven: a _data slot fills the rows, and the slot of the same name without the suffix runs
 * once per row. Results and files are built by hand, so filtering and counting need no disk; only
 * the test that adds paths writes real files, in a temporary folder. The tests share no state, so
 * their order does not matter.
 */
#include "features/convert/domain/models/detection_models.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace {

// The default extension lets a mismatch count as fixable. Pass {} for a result that names no
// extension, as the unknown case and the mismatch without extension do.
DetectionResult resultOf(const QString &category, bool mismatch, const QString &extension = QStringLiteral(".jpg"))
{
    DetectionResult result;
    result.category = category;
    result.isMismatch = mismatch;
    result.detectedExtension = extension;
    return result;
}

// Without a result the file is one that is still pending or whose detection failed. Name, path and
// size are the same for every file, so nothing tested through this helper may depend on them.
DetectionFile fileWith(DetectionFileStatus status, std::optional<DetectionResult> result = std::nullopt)
{
    DetectionFile file{QStringLiteral("x"), QStringLiteral("/x"), 1, status, std::move(result)};
    return file;
}

// WriteOnly truncates, so writing a path twice leaves one copy of the bytes. The return type has
// to stay void, because QVERIFY leaves the function with a plain return on failure.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestDetectionModels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shouldExclude_data();
    void shouldExclude();
    void filters_data();
    void filters();
    void summaryCounts();
    void addFiles_data();
    void addFiles();
};

void TestDetectionModels::shouldExclude_data()
{
    QTest::addColumn<bool>("excludeHidden");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("DS_Store hidden") << true << ".DS_Store" << true;
    QTest::newRow("gitignore hidden") << true << ".gitignore" << true;
    QTest::newRow("env hidden") << true << ".env" << true;
    QTest::newRow("plain file") << true << "a.png" << false;
    // With the hidden rule off, the extension rule still applies: .DS_Store and .gitignore are
    // read as bare extensions and dropped, while .env is kept.
    QTest::newRow("DS_Store by extension") << false << ".DS_Store" << true;
    QTest::newRow("gitignore by extension") << false << ".gitignore" << true;
    QTest::newRow("env kept without hidden rule") << false << ".env" << false;
    // The extension rule ignores case and takes a name without a dot as a whole, so GITKEEP
    // matches. In gitkeep.txt only txt counts, so that name stays.
    QTest::newRow("GITKEEP without a dot") << false << "GITKEEP" << true;
    QTest::newRow("x.GitKeep") << false << "x.GitKeep" << true;
    QTest::newRow("gitkeep inside a name") << false << "gitkeep.txt" << false;
}

void TestDetectionModels::shouldExclude()
{
    QFETCH(bool, excludeHidden);
    QFETCH(QString, name);
    QFETCH(bool, excluded);
    // Only the hidden switch is set, so the excluded extensions are the defaults of the config.
    DetectionConfig config;
    config.excludeHidden = excludeHidden;
    QCOMPARE(config.shouldExclude(name), excluded);
}

void TestDetectionModels::filters_data()
{
    // The enum travels as an int and is cast back in filters(), so the column needs no metatype
    // for it.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kind");            // 0 none, 1 match, 2 mismatch, 3 unknown, 4 mismatch without extension
    QTest::addColumn<QList<bool>>("matches"); // all, matched, mismatch, unknown, failed
    QTest::addColumn<bool>("fixable");
    using S = DetectionFileStatus;
    QTest::newRow("pending") << int(S::pending) << 0 << QList<bool>{true, false, false, false, false} << false;
    QTest::newRow("completed match") << int(S::completed) << 1 << QList<bool>{true, true, false, false, false} << false;
    QTest::newRow("completed mismatch") << int(S::completed) << 2 << QList<bool>{true, false, true, false, false}
                                        << true;
    QTest::newRow("completed unknown") << int(S::completed) << 3 << QList<bool>{true, false, false, true, false}
                                       << false;
    // A failed file can still hold its earlier result. It then shows under both mismatch and
    // failed and stays fixable, so the filters overlap and their counts need not add up to the
    // total.
    QTest::newRow("failed rename keeps mismatch")
        << int(S::failed) << 2 << QList<bool>{true, false, true, false, true} << true;
    QTest::newRow("failed without result")
        << int(S::failed) << 0 << QList<bool>{true, false, false, false, true} << false;
    // A mismatch alone does not make a file fixable: without a detected extension there is nothing
    // to rename it to.
    QTest::newRow("mismatch without extension")
        << int(S::completed) << 4 << QList<bool>{true, false, true, false, false} << false;
}

void TestDetectionModels::filters()
{
    QFETCH(int, status);
    QFETCH(int, kind);
    QFETCH(QList<bool>, matches);
    QFETCH(bool, fixable);
    // Stays empty for kind 0, which is how a file without a result reaches the filters.
    std::optional<DetectionResult> result;
    if (kind == 1)
        result = resultOf(QStringLiteral("image"), false);
    else if (kind == 2)
        result = resultOf(QStringLiteral("image"), true);
    else if (kind == 3)
        result = resultOf(QStringLiteral("unknown"), false, {});
    else if (kind == 4)
        result = resultOf(QStringLiteral("document"), true, {});
    const DetectionFile file = fileWith(DetectionFileStatus(status), result);
    // Must keep the order of the flags in the matches column, as the two are paired by index.
    const QList<DetectionFilterType> order{DetectionFilterType::all, DetectionFilterType::matched,
                                           DetectionFilterType::mismatch, DetectionFilterType::unknown,
                                           DetectionFilterType::failed};
    for (int i = 0; i < order.size(); ++i)
        QVERIFY2(file.matchesFilter(order.at(i)) == matches.at(i), qPrintable(filterLabel(order.at(i))));
    QCOMPARE(file.isFixable(), fixable);
    // Unknown depends on the category, not on the missing extension: kind 4 has no extension
    // either, yet is not unknown.
    QCOMPARE(file.isUnknown(), kind == 3);
}

void TestDetectionModels::summaryCounts()
{
    // The first file counts as completed, mismatch and fixable at once. The pending one adds to
    // the total only: 3 completed + 1 failed + 1 pending = 5.
    const QList<DetectionFile> files{
        fileWith(DetectionFileStatus::completed, resultOf(QStringLiteral("image"), true)),
        fileWith(DetectionFileStatus::completed, resultOf(QStringLiteral("image"), false)),
        fileWith(DetectionFileStatus::completed, resultOf(QStringLiteral("unknown"), false, {})),
        fileWith(DetectionFileStatus::failed),
        fileWith(DetectionFileStatus::pending),
    };
    const DetectionSummary summary = DetectionSummary::fromFiles(files);
    QCOMPARE(summary.totalCount, 5);
    QCOMPARE(summary.completedCount, 3);
    QCOMPARE(summary.failedCount, 1);
    QCOMPARE(summary.mismatchCount, 1);
    QCOMPARE(summary.unknownCount, 1);
    QCOMPARE(summary.fixableCount, 1);
    // Compared as a list of pairs, so the order of the categories matters too. Files without a
    // result add no category, which is why the numbers sum to 3 and not to 5.
    const QList<std::pair<QString, int>> categories{{QStringLiteral("image"), 2}, {QStringLiteral("unknown"), 1}};
    QCOMPARE(summary.byCategory, categories);
    QCOMPARE(DetectionSummary::fromFiles(QList<DetectionFile>{}), DetectionSummary{});
    QCOMPARE(filterLabel(DetectionFilterType::failed), QStringLiteral("Failed"));
}

void TestDetectionModels::addFiles_data()
{
    QTest::addColumn<bool>("excludeHidden");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("incoming");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("same path twice in one batch")
        << true << QStringList{} << QStringList{"a.png", "a.png"} << QStringList{"a.png"};
    QTest::newRow("already listed") << true << QStringList{"a.png"} << QStringList{"a.png", "b.txt"}
                                    << QStringList{"b.txt"};
    QTest::newRow("defaults skip hidden")
        << true << QStringList{} << QStringList{".DS_Store", ".gitignore", ".env", "b.txt"} << QStringList{"b.txt"};
    QTest::newRow("hidden allowed") << false << QStringList{} << QStringList{".DS_Store", ".gitignore", ".env"}
                                    << QStringList{".env"};
    QTest::newRow("gitkeep names") << false << QStringList{} << QStringList{"GITKEEP", "x.GitKeep", "keep.md"}
                                   << QStringList{"keep.md"};
}

void TestDetectionModels::addFiles()
{
    QFETCH(bool, excludeHidden);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, incoming);
    QFETCH(QStringList, added);
    QTemporaryDir dir;
    DetectionConfig config;
    config.excludeHidden = excludeHidden;
    DetectionFileList list;
    // Listed entries get a name and a path only, which must be enough for the duplicate check.
    for (const QString &name : listed)
        list.append(std::make_shared<DetectionFile>(DetectionFile{name, dir.filePath(name)}));
    QStringList paths;
    for (const QString &name : incoming) {
        // Five bytes each, the size asserted below.
        touch(dir.filePath(name), "12345");
        paths << dir.filePath(name);
    }
    // The returned list holds just the new files: with a.png listed and a.png and b.txt incoming,
    // it is b.txt alone.
    const DetectionFileList made = makeDetectionFiles(list, paths, config);
    QStringList names;
    for (const DetectionFileRef &file : made) {
        names << file->name;
        QCOMPARE(file->path, dir.filePath(file->name));
        QCOMPARE(file->size, 5);
        QCOMPARE(file->status, DetectionFileStatus::pending);
        QVERIFY(!file->result);
    }
    QCOMPARE(names, added);
    // A path that cannot be read is listed with size 0.
    const DetectionFileList missing = makeDetectionFiles({}, {dir.filePath(QStringLiteral("gone.bin"))}, config);
    QCOMPARE(missing.size(), 1);
    QCOMPARE(missing.first()->size, 0);
}

APP_TEST(TestDetectionModels)
#include "test_detection_models.moc"
