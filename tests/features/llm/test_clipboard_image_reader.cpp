/*
 * Checks how PlatformClipboardImageReader turns a method channel answer into a
 * PendingChatAttachment or into none, and which attachment files a discard may delete. Tests fill
 * a MethodChannelRegistry, either with a canned answer or with the host's own channel over a fake
 * clipboard, and then run the reader to its end through read(). The deletion test skips the
 * channel and works on two real files. XDG_RUNTIME_DIR is redirected before each test function to
 * one shared temporary directory, so files left by one test remain for the next.
 */
#include "base/errors.h"
#include "core/file/clipboard_image_folder.h"
#include "features/llm/presentation/providers/clipboard_image_reader.h"
#include "host/clipboard_image_channel.h"
#include "platform/method_channel.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

namespace {

// Waits before returning, so the local reader is still alive while its coroutine runs; handing the
// task out would leave it with a dead object. An exception in the task leaves through this call,
// as mistypedSizeIsPassedOn() needs.
std::optional<PendingChatAttachment> read(const MethodChannelRegistry &registry)
{
    const PlatformClipboardImageReader reader(&registry);
    return waitForTask(reader.readImage());
}

// The handler holds its own copy of the result and ignores the call, so repeated calls get the
// same answer whatever the method or arguments.
void answerWith(MethodChannelRegistry &registry, MethodResult result)
{
    registry.setHandler(QStringLiteral("tessaramundelion/clipboard_image"),
                        [result](const MethodCall &) -> QCoro::Task<MethodResult> { co_return result; });
}

// Gives back the path, or an empty string if the file can't be opened or is written short, which
// callers can test. The file is closed on return, so its full size is then on disk.
QString writeClipboardFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// The composer's side of the host's clipboard channel: the answer's fields,
// what gives no picture, what is refused, and which pasted files may go.
class TestClipboardImageReader final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    // Both ends run here: the host channel stores the fake's picture as a PNG file in its folder,
    // and the reader returns that file's path and size.
    void hostChannelOverFakeClipboardGivesAnImage()
    {
        FakeClipboard clipboard;
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        clipboard.currentImage = picture;
        MethodChannelRegistry registry;
        registerClipboardImageChannel(registry, clipboard, clipboardImageBaseDirectory());
        const std::optional<PendingChatAttachment> image = read(registry);
        QVERIFY(image);
        QVERIFY(image->isImage);
        QVERIFY(!image->isFolder);
        QCOMPARE(image->mimeType, QStringLiteral("image/png"));
        QVERIFY(image->name.startsWith(QStringLiteral("clipboard-")));
        QCOMPARE(QFileInfo(image->path).absolutePath(), clipboardImageFolder());
        QCOMPARE(image->size, QFileInfo(image->path).size());
        QVERIFY(isHostClipboardImage(image->path, clipboardImageFolder()));
    }

    void emptyClipboardGivesNone()
    {
        FakeClipboard clipboard;
        MethodChannelRegistry registry;
        registerClipboardImageChannel(registry, clipboard, clipboardImageBaseDirectory());
        QCOMPARE(read(registry), std::nullopt);
    }

    // The bytes are 37 times 'x' and no real JPEG, so image/jpeg has to come from the suffix,
    // which also matches in capitals. The name keeps its case.
    void onlyPathTakesTheRestFromTheFile()
    {
        QTemporaryDir dir;
        const QString path = writeClipboardFile(dir.filePath(QStringLiteral("shot.JPG")), QByteArray(37, 'x'));
        QVERIFY(!path.isEmpty());
        MethodChannelRegistry registry;
        answerWith(registry, MethodResult::success(QVariantMap{{QStringLiteral("path"), path}}));
        const std::optional<PendingChatAttachment> image = read(registry);
        QVERIFY(image);
        QCOMPARE(image->name, QStringLiteral("shot.JPG"));
        QCOMPARE(image->size, qint64(37));
        QCOMPARE(image->mimeType, QStringLiteral("image/jpeg"));
        QVERIFY(image->isImage);
    }

    // File and answer disagree on purpose: 5 bytes against 12, a.png against Named, PNG against
    // HEIC. The size comes as the double 12.0 and ends up as the integer 12.
    void answerFieldsWin()
    {
        QTemporaryDir dir;
        const QString path = writeClipboardFile(dir.filePath(QStringLiteral("a.png")), QByteArray(5, 'x'));
        MethodChannelRegistry registry;
        answerWith(registry,
                   MethodResult::success(QVariantMap{{QStringLiteral("path"), path},
                                                     {QStringLiteral("name"), QStringLiteral("Named")},
                                                     {QStringLiteral("size"), 12.0},
                                                     {QStringLiteral("mimeType"), QStringLiteral("image/heic")}}));
        const std::optional<PendingChatAttachment> image = read(registry);
        QVERIFY(image);
        QCOMPARE(image->name, QStringLiteral("Named"));
        QCOMPARE(image->size, qint64(12));
        QCOMPARE(image->mimeType, QStringLiteral("image/heic"));
    }

    void nothingUsableGivesNone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing file") << 0;
        QTest::newRow("host failure") << 1;
        QTest::newRow("no handler") << 2;
        QTest::newRow("no value") << 3;
        QTest::newRow("empty path") << 4;
    }
    // Kind 2 has no branch, which leaves the registry without a handler. A reported host error
    // gives none just like a missing file, unlike a mistyped size, which throws.
    void nothingUsableGivesNone()
    {
        QFETCH(int, kind);
        MethodChannelRegistry registry;
        if (kind == 0)
            answerWith(registry, MethodResult::success(
                                     QVariantMap{{QStringLiteral("path"), QStringLiteral("/nonexistent/clip.png")}}));
        else if (kind == 1)
            answerWith(registry, MethodResult::error(QStringLiteral("CLIPBOARD_IMAGE_READ_FAILED"),
                                                     QStringLiteral("无法读取剪贴板图片")));
        else if (kind == 3)
            answerWith(registry, MethodResult::success());
        else if (kind == 4)
            answerWith(registry, MethodResult::success(QVariantMap{{QStringLiteral("path"), QString()}}));
        QCOMPARE(read(registry), std::nullopt);
    }

    void mistypedSizeIsPassedOn()
    {
        QTemporaryDir dir;
        const QString path = writeClipboardFile(dir.filePath(QStringLiteral("a.png")), QByteArray(5, 'x'));
        MethodChannelRegistry registry;
        answerWith(registry, MethodResult::success(QVariantMap{{QStringLiteral("path"), path},
                                                               {QStringLiteral("size"), QStringLiteral("12")}}));
        // The string "12" isn't parsed as a number, and the mismatch isn't softened to "no
        // picture": the caller gets the exception.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, read(registry));
    }

    void onlyUnsentHostPicturesAreDeleted()
    {
        // Needed when this test runs alone, as no earlier one has then created the folder.
        QDir().mkpath(clipboardImageFolder());
        const QString pasted =
            writeClipboardFile(QDir(clipboardImageFolder()).filePath(QStringLiteral("clipboard-x.png")), "png");
        QTemporaryDir user;
        const QString own = writeClipboardFile(user.filePath(QStringLiteral("mine.png")), "png");
        QVERIFY(!pasted.isEmpty() && !own.isEmpty());
        QVERIFY(isHostClipboardImage(pasted, clipboardImageFolder()));
        QVERIFY(!isHostClipboardImage(own, clipboardImageFolder()));
        PendingChatAttachment picked{QStringLiteral("mine.png"), own, 3, QStringLiteral("image/png"), true, false};
        // Type, size and flags are equal in both attachments, so it is the path or name that must
        // tell the user's own file, which has to survive, from the pasted one.
        discardUnsentClipboardImage(picked);
        QVERIFY(QFile::exists(own));
        PendingChatAttachment chip{QStringLiteral("clipboard-x.png"), pasted, 3,
                                   QStringLiteral("image/png"),       true,   false};
        discardUnsentClipboardImage(chip);
        QVERIFY(!QFile::exists(pasted));
    }

private:
    QTemporaryDir m_runtime;
};

APP_TEST(TestClipboardImageReader)
#include "test_clipboard_image_reader.moc"
