/*
 * Checks the helpers behind the tool pages one at a time: the guard that tells a late answer from
 * the current one, the folder scanner, the thumbnail decoder and the wording of picture failures.
 * File tests build a small tree in a temporary folder of their own, so they share no state and can
 * run in any order. The wording test is driven by a table that pairs a service's message with the
 * sentence a person should read.
 */
#include "base/errors.h"
#include "core/raster/image_fixtures.h"
#include "core/state/providers.h"
#include "core/widgets/tools/image_folder_scanner.h"
#include "core/widgets/tools/image_thumbnail_cache.h"
#include "core/widgets/tools/latest_request_guard.h"
#include "core/widgets/tools/picture_failure_text.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <unistd.h>

// The tool pages' kit (core_tool_kit) without a page around it.
class TestToolKit final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void latestRequestGuard();
    void firstPictureSkipsUnreadableFolders();
    void folderScanNeverLoops();
    void thumbnailsDecodeScaled();
    void everyUnreadableWordingIsOneSentence_data();
    void everyUnreadableWordingIsOneSentence();
};

// A ticket is current only while it is the newest one taken, has not been invalidated and its
// guard still exists. A default ticket belongs to no guard and is not current.
void TestToolKit::latestRequestGuard()
{
    LatestRequestGuard::Ticket orphan;
    QVERIFY(!orphan.isCurrent());
    // Declared outside the inner scope so that it outlives the guard.
    LatestRequestGuard::Ticket outlived;
    {
        LatestRequestGuard guard;
        const LatestRequestGuard::Ticket first = guard.take();
        QVERIFY(first.isCurrent());
        const LatestRequestGuard::Ticket second = guard.take();
        QVERIFY(!first.isCurrent());
        QVERIFY(second.isCurrent());
        // Retires the newest ticket without handing out another; the guard can still be used
        // afterwards.
        guard.invalidate();
        QVERIFY(!second.isCurrent());
        outlived = guard.take();
        QVERIFY(outlived.isCurrent());
    }
    // The question must be answerable after the guard is destroyed, as when an answer arrives once
    // its owner has gone.
    QVERIFY(!outlived.isCurrent());
}

void TestToolKit::firstPictureSkipsUnreadableFolders()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a_locked/inside"));
    QDir(dir.path()).mkpath(QStringLiteral("b_open/deeper"));
    // One byte is enough, because files are matched by extension and not by content.
    Fixtures::write(dir, QStringLiteral("a_locked/inside/hidden.png"), QByteArray("x"));
    Fixtures::write(dir, QStringLiteral("b_open/readme.txt"), QByteArray("x"));
    // The upper-case extension must match "jpg" in the list.
    const QString found = Fixtures::write(dir, QStringLiteral("b_open/deeper/Shown.JPG"), QByteArray("x"));
    const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("png")};
    QCOMPARE(ImageFolderScanner::findFirst(dir.filePath(QStringLiteral("b_open")), extensions), found);
    // A folder that does not exist gives no result here, whereas scan throws for one.
    QCOMPARE(ImageFolderScanner::findFirst(dir.filePath(QStringLiteral("b_open/deeper/none")), extensions),
             std::nullopt);
    // Skips only the rest; the checks above have already run. The superuser could read the locked
    // folder, so hidden.png would be a valid find.
    if (::geteuid() == 0)
        QSKIP("folder permissions do not bind the superuser");
    const QString locked = dir.filePath(QStringLiteral("a_locked"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const std::optional<QString> first = ImageFolderScanner::findFirst(dir.path(), extensions);
    // Restored before the comparison, because a failing QCOMPARE returns at once and the temporary
    // folder could not then be removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(first, found);
}

void TestToolKit::folderScanNeverLoops()
{
    QTemporaryDir dir;
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("a/b")));
    Fixtures::write(dir, QStringLiteral("top.JPG"), QByteArray("x"));
    Fixtures::write(dir, QStringLiteral("a/b/deep.png"), QByteArray("x"));
    Fixtures::write(dir, QStringLiteral("a/notes.txt"), QByteArray("x"));
    // Links back to an ancestor and to a sibling folder, and one that dangles.
    QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("a/b/loop"))));
    // Makes deep.png reachable by two paths, a/b/deep.png and again/deep.png.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a/b")), dir.filePath(QStringLiteral("again"))));
    // Has a wanted extension but no target, so it must not be listed.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("a/dangling.jpg"))));
    QStringList found = ImageFolderScanner::scan(dir.path(), {QStringLiteral("jpg"), QStringLiteral("png")});
    for (QString &path : found)
        path = QDir(dir.path()).relativeFilePath(path);
    found.sort();
    // Only top.JPG and deep.png count, each once. Which of its two paths deep.png is reported
    // under is left open, so the check below looks for the name alone.
    QCOMPARE(found.size(), 2);
    QVERIFY(found.contains(QStringLiteral("top.JPG")));
    QVERIFY(found.filter(QStringLiteral("deep.png")).size() == 1);
    // Results are full paths below the scanned folder; the third argument turns off the descent
    // into subfolders.
    QCOMPARE(ImageFolderScanner::scan(dir.path(), {QStringLiteral("jpg")}, false),
             QStringList{dir.filePath("top.JPG")});
    QVERIFY_THROWS_EXCEPTION(
        FileSystemError, ImageFolderScanner::scan(dir.filePath(QStringLiteral("missing")), {QStringLiteral("jpg")}));
}

void TestToolKit::thumbnailsDecodeScaled()
{
    QTemporaryDir dir;
    const QString path = Fixtures::write(dir, QStringLiteral("big.jpg"), Fixtures::jpeg(Fixtures::photo(2000, 1000)));
    const std::optional<QImage> thumb = ImageThumbnailCache::decodeScaled(path);
    QVERIFY(thumb);
    // The longer side is scaled to 240 and the proportions kept: 2000 by 1000 shrinks by 0.12, to
    // about 240 by 120.
    QCOMPARE(std::max(thumb->width(), thumb->height()), 240);
    QCOMPARE(thumb->width(), 240);
    // Bytes that are not a picture give an empty result, not an exception.
    QVERIFY(!ImageThumbnailCache::decodeScaled(Fixtures::write(dir, QStringLiteral("bad.jpg"), QByteArray("no"))));
}

void TestToolKit::everyUnreadableWordingIsOneSentence_data()
{
    QTest::addColumn<QString>("serviceText");
    QTest::addColumn<QString>("expected"); // with the file "/in/a.png" given
    // Only the file name from the path appears in the sentence, not its folder.
    const QString named = QStringLiteral("无法读取“a.png”：文件已损坏或格式不受支持");
    QTest::newRow("compress, resize, effects") << "Cannot parse image file" << named;
    QTest::newRow("convert") << "无法解析图片文件" << named;
    QTest::newRow("crop, rotate") << "无法解析图片" << named;
    QTest::newRow("metadata removal") << "无法解码图片" << named;
    QTest::newRow("picture watermark") << "无法解析主图" << named;
    // A path appended to a known message must not stop it from being recognised.
    QTest::newRow("with its own path") << "无法解析图片: /in/a.png" << named;
    // A failure of another kind keeps its own text, so both columns are equal. The test uses that
    // equality to tell this row from the others.
    QTest::newRow("another failure") << "输入文件不存在: /in/a.png"
                                     << "输入文件不存在: /in/a.png";
}

void TestToolKit::everyUnreadableWordingIsOneSentence()
{
    QFETCH(QString, serviceText);
    QFETCH(QString, expected);
    ProviderContainer container;
    // An empty result means the message is not about an unreadable picture, and value_or then
    // keeps the service's text.
    QCOMPARE(PictureFailure::unreadableText(container, serviceText, QStringLiteral("/in/a.png")).value_or(serviceText),
             expected);
    // The same message wrapped in an exception must lead to the same sentence as the plain text.
    const std::exception_ptr thrown = std::make_exception_ptr(AppException(serviceText));
    QCOMPARE(PictureFailure::unreadableText(container, thrown, QStringLiteral("/in/a.png")).value_or(serviceText),
             expected);
    // A line that names the file already gets the cause alone.
    QCOMPARE(PictureFailure::cause(container, thrown),
             expected == serviceText ? serviceText : QStringLiteral("无法读取这张图片：文件已损坏或格式不受支持"));
}

APP_TEST(TestToolKit)
#include "test_tool_kit.moc"
