/*
 * Checks the bookmark channel and the clipboard image channel through a MethodChannelRegistry, the
 * way a caller would reach them. Each test gets a new temporary folder and freshly registered
 * channels, fills the FakeClipboard if it needs one, and then sends a method call and waits for
 * its reply. Bookmarks are compared as base64 text made from canonical paths. For clipboard images
 * the tests look at the file on disk as well as the reply: its pixels or bytes, its mode and the
 * folder it lies in. The conversion test invokes the registry directly, since it has to inspect
 * the task before it ends.
 */
#include "core/file/app_dir.h"
#include "host/clipboard_image_channel.h"
#include "host/security_scoped_bookmark_channel.h"
#include "platform/method_channel.h"
#include "support/fake_platform.h"

#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the expected bookmark text without the handler, from the UTF-8 bytes of the path.
QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The sides differ, so swapped width and height would show. A single fill colour lets any pixel
// stand for the whole picture.
QImage testImage()
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    return image;
}

// Every pixel different from its neighbours, so a changed pixel shows.
QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Blue is 0 at the origin, 7 one step to the right and 13 one step down, wrapping at 256.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * 7 + y * 13) % 256));
    return image;
}

// Gives an empty array when Qt can't write the format, for example because its image plugin isn't
// installed. Callers have to check for that.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

// Uses lstat() so that a symbolic link is judged itself and not its target. The mask drops the
// file type and keeps the permission bits, so a regular file with mode 0100600 gives 0600. A
// failure gives -1, which equals no real mode.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Waits for a task while counting how often a UI-thread timer fired before it ended.
QCoro::Task<MethodResult> countTicks(QCoro::Task<MethodResult> task, const int &ticks, int &ticksAtEnd)
{
    MethodResult result = co_await std::move(task);
    // Copied the moment the reply resumes this coroutine, so later ticks don't count. Both
    // references have to outlive the coroutine.
    ticksAtEnd = ticks;
    co_return result;
}

// A failed QVERIFY marks the test as failed but returns from this helper alone. The file is closed
// on return, so the bytes are there for the next step to read.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestHostChannels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void createBookmarkGivesBase64OfTheCanonicalPath();
    void createBookmarkErrors_data();
    void createBookmarkErrors();
    void resolveBookmarkRoundTrip();
    void resolveBookmarkRejectsBadInput_data();
    void resolveBookmarkRejectsBadInput();
    void accessTableStartsOnceAndStops();
    void removedWhenTheHandlerGoes();

    void clipboardWithoutImageAnswersNothing();
    void clipboardImageIsWrittenAsNewPngFile();
    void clipboardPngBytesAreKeptAsTheyAre();
    void firstCopiedImageFileWins();
    void clipboardFolderAndFilesArePrivate();
    void clipboardFolderHeldByOthersFails_data();
    void clipboardFolderHeldByOthersFails();
    void clipboardTiffIsConvertedToPng_data();
    void clipboardTiffIsConvertedToPng();
    void conversionLeavesTheUiThreadFree();
    void baseDirectoryIsPrivate_data();
    void baseDirectoryIsPrivate();
    void otherMethodsAreNotImplemented();
    void mimeTypeByExtension_data();
    void mimeTypeByExtension();

private:
    MethodResult callBookmark(const QString &method, const QVariant &arguments = {});
    MethodResult readImage();
    QString createBookmark(const QString &path);

    // Optional so that init() can replace it: emplace() destroys the previous folder, which
    // removes it from disk, and makes a new one.
    std::optional<QTemporaryDir> m_dir;
    // Has to stay declared before m_bookmarks. Members are destroyed in reverse order, and the
    // handler takes its channel out of this registry when it goes.
    MethodChannelRegistry m_registry;
    std::unique_ptr<SecurityScopedBookmarkHandler> m_bookmarks;
    FakeClipboard m_clipboard;
};

void TestHostChannels::init()
{
    // A fresh folder per test: the clipboard folder must start absent.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_registry.clear();
    // The assignment destroys the previous handler, which removes its channel from the registry.
    // Registering comes afterwards, so the entry removed can't be the new one.
    m_bookmarks = std::make_unique<SecurityScopedBookmarkHandler>();
    m_bookmarks->registerChannel(m_registry);
    // Assigned in place because the channel keeps working on this very object: tests fill it after
    // registration and the next readImage call sees the change.
    m_clipboard = FakeClipboard();
    registerClipboardImageChannel(m_registry, m_clipboard, m_dir->path());
}

MethodResult TestHostChannels::callBookmark(const QString &method, const QVariant &arguments)
{
    return waitForTask(m_registry.invoke(SecurityScopedBookmarkHandler::channelName, method, arguments));
}

// Returns the bare text without looking at the kind of result. Tests about errors use
// callBookmark() instead.
QString TestHostChannels::createBookmark(const QString &path)
{
    const QVariantMap arguments{{QStringLiteral("path"), path}};
    return callBookmark(QStringLiteral("createBookmark"), arguments).value().toString();
}

MethodResult TestHostChannels::readImage()
{
    return waitForTask(m_registry.invoke(clipboardImageChannelName, QStringLiteral("readImage")));
}

void TestHostChannels::createBookmarkGivesBase64OfTheCanonicalPath()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
    const QString file = m_dir->filePath(QStringLiteral("real/a b.txt"));
    writeFile(file, "x");
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("real")), m_dir->filePath(QStringLiteral("link"))));

    // Through a symbolic link and a "..": the answer names the real file.
    const QString indirect = m_dir->filePath(QStringLiteral("link/../link/a b.txt"));
    const MethodResult result =
        callBookmark(QStringLiteral("createBookmark"), QVariantMap{{QStringLiteral("path"), indirect}});
    QCOMPARE(result.kind(), MethodResult::Kind::success);
    // The expected path is made canonical too, since the temporary folder may itself lie behind a
    // symbolic link.
    QCOMPARE(result.value().toString(), base64(QFileInfo(file).canonicalFilePath()));
}

void TestHostChannels::createBookmarkErrors_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("messageStart");

    // clang-format off
    QTest::newRow("no arguments") << QVariant() << "INVALID_ARGS" << "path required";
    // A bare string isn't accepted in place of the argument map.
    QTest::newRow("not a map") << QVariant(QStringLiteral("/tmp")) << "INVALID_ARGS" << "path required";
    // The number isn't converted to the text "5"; a path of the wrong type counts as no path.
    QTest::newRow("path not a string") << QVariant(QVariantMap{{QStringLiteral("path"), 5}}) << "INVALID_ARGS"
                                       << "path required";
    // This row gives just the fixed start of the message, because the system's own description
    // comes after it.
    QTest::newRow("missing file") << QVariant(QVariantMap{{QStringLiteral("path"), QStringLiteral("/nonexistent/q")}})
                                  << "BOOKMARK_CREATE_FAILED" << "无法创建 bookmark: ";
    // clang-format on
}

void TestHostChannels::createBookmarkErrors()
{
    QFETCH(QVariant, arguments);
    QFETCH(QString, code);
    QFETCH(QString, messageStart);
    const MethodResult result = callBookmark(QStringLiteral("createBookmark"), arguments);
    QCOMPARE(result.kind(), MethodResult::Kind::error);
    QCOMPARE(result.error().code, code);
    QVERIFY2(result.error().message.startsWith(messageStart), qPrintable(result.error().message));
    if (code == QLatin1String("BOOKMARK_CREATE_FAILED")) {
        // The system's description follows, and the details name the path as sent.
        QVERIFY(result.error().message.size() > messageStart.size());
        QCOMPARE(result.error().details.toString(), QStringLiteral("/nonexistent/q"));
    }
}

void TestHostChannels::resolveBookmarkRoundTrip()
{
    // Bookmarks hold canonical paths, so the folder is made canonical first; otherwise the
    // resolved path could differ from the one compared with it.
    const QString folder = QFileInfo(m_dir->path()).canonicalFilePath();
    const QString bookmark = createBookmark(folder);
    const MethodResult resolved =
        callBookmark(QStringLiteral("resolveBookmark"), QVariantMap{{QStringLiteral("bookmark"), bookmark}});
    QCOMPARE(resolved.kind(), MethodResult::Kind::success);
    QCOMPARE(resolved.value().toMap(),
             (QVariantMap{{QStringLiteral("path"), folder}, {QStringLiteral("isStale"), false}}));

    // A bookmark of something removed since no longer resolves.
    const QString gone = m_dir->filePath(QStringLiteral("gone.txt"));
    writeFile(gone, "x");
    // The bookmark has to be made while the file exists, since creating one for a missing file
    // fails.
    const QString goneBookmark = createBookmark(gone);
    QVERIFY(QFile::remove(gone));
    const MethodResult failed =
        callBookmark(QStringLiteral("resolveBookmark"), QVariantMap{{QStringLiteral("bookmark"), goneBookmark}});
    QCOMPARE(failed.error().code, QStringLiteral("BOOKMARK_RESOLVE_FAILED"));
    QVERIFY(failed.error().message.startsWith(QStringLiteral("无法解析 bookmark: ")));
}

void TestHostChannels::resolveBookmarkRejectsBadInput_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("bookmark");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // Encodes to "L3RtcA==", which the line break row splits after its first group of four
    // characters.
    const QString valid = base64(QStringLiteral("/tmp"));
    // clang-format off
    QTest::newRow("number") << "startAccessFromBookmark" << QVariant(12) << "INVALID_ARGS" << "bookmark required";
    QTest::newRow("missing") << "resolveBookmark" << QVariant() << "INVALID_ARGS" << "bookmark required";
    // The asterisk isn't a base64 character. A lenient decoder would skip it and carry on, so this
    // row demands strict decoding.
    QTest::newRow("outside alphabet") << "resolveBookmark" << QVariant(QStringLiteral("L3Rt*A==")) << "INVALID_BOOKMARK"
                                      << "bookmark 数据无效";
    // Correct text apart from the break between two groups, so it is refused for the extra
    // character alone.
    QTest::newRow("line break") << "resolveBookmark" << QVariant(valid.left(4) + QLatin1Char('\n') + valid.mid(4))
                                << "INVALID_BOOKMARK" << "bookmark 数据无效";
    // Six characters don't make whole groups of four. The missing padding is enough to refuse the
    // text, although its bytes could be worked out.
    QTest::newRow("unpadded") << "startAccessFromBookmark" << QVariant(QStringLiteral("L3Rtcg"))
                              << "INVALID_BOOKMARK" << "bookmark 数据无效";
    // clang-format on
}

void TestHostChannels::resolveBookmarkRejectsBadInput()
{
    QFETCH(QString, method);
    QFETCH(QVariant, bookmark);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QVariantMap arguments;
    // An invalid variant leaves the key out altogether, so the row tests a missing argument and
    // not an empty one.
    if (bookmark.isValid())
        arguments.insert(QStringLiteral("bookmark"), bookmark);
    const MethodResult result = callBookmark(method, arguments);
    QCOMPARE(result.kind(), MethodResult::Kind::error);
    QCOMPARE(result.error().code, code);
    QCOMPARE(result.error().message, message);
}

// Starting access twice for the same bookmark gives the same full answer, so a repeat isn't an
// error. A missing path is answered with false, also without an error.
void TestHostChannels::accessTableStartsOnceAndStops()
{
    const QString folder = QFileInfo(m_dir->path()).canonicalFilePath();
    const QString bookmark = createBookmark(folder);
    const QVariantMap args{{QStringLiteral("bookmark"), bookmark}};
    const QVariantMap expected{
        {QStringLiteral("path"), folder}, {QStringLiteral("isStale"), false}, {QStringLiteral("accessGranted"), true}};
    QCOMPARE(callBookmark(QStringLiteral("startAccessFromBookmark"), args).value().toMap(), expected);
    QCOMPARE(callBookmark(QStringLiteral("startAccessFromBookmark"), args).value().toMap(), expected);

    const QString missing = m_dir->filePath(QStringLiteral("missing"));
    QCOMPARE(callBookmark(QStringLiteral("startAccess"), QVariantMap{{QStringLiteral("path"), missing}}).value(),
             QVariant(false));
    QCOMPARE(callBookmark(QStringLiteral("isPathAccessible"), QVariantMap{{QStringLiteral("path"), missing}}).value(),
             QVariant(false));
    // Without arguments this query answers false, whereas stopAccess further down reports
    // INVALID_ARGS for the same omission.
    QCOMPARE(callBookmark(QStringLiteral("isPathAccessible")).value(), QVariant(false));

    const MethodResult stopped =
        callBookmark(QStringLiteral("stopAccess"), QVariantMap{{QStringLiteral("path"), folder}});
    QCOMPARE(stopped.kind(), MethodResult::Kind::success);
    // Stopping succeeds without a value, so callers have to go by the kind of result.
    QVERIFY(!stopped.value().isValid());
    QCOMPARE(callBookmark(QStringLiteral("stopAccess")).error().code, QStringLiteral("INVALID_ARGS"));
    QCOMPARE(callBookmark(QStringLiteral("stopAccessAll")).kind(), MethodResult::Kind::success);
    QCOMPARE(callBookmark(QStringLiteral("openBookmark")).kind(), MethodResult::Kind::notImplemented);
}

// Destroying the handler is what removes the channel; nobody has to unregister it by hand.
void TestHostChannels::removedWhenTheHandlerGoes()
{
    m_bookmarks.reset();
    QVERIFY(!m_registry.hasHandler(SecurityScopedBookmarkHandler::channelName));
}

// The URL ends in .png but isn't a local file, so it doesn't count as a copied image. Finding no
// image is a success without a value, not an error.
void TestHostChannels::clipboardWithoutImageAnswersNothing()
{
    m_clipboard.currentText = QStringLiteral("only text");
    m_clipboard.currentUrls = {QUrl(QStringLiteral("https://example.com/a.png"))};
    const MethodResult result = readImage();
    QCOMPARE(result.kind(), MethodResult::Kind::success);
    QVERIFY(!result.value().isValid());
}

void TestHostChannels::clipboardImageIsWrittenAsNewPngFile()
{
    m_clipboard.currentImage = testImage();
    const QVariantMap first = readImage().value().toMap();
    const QVariantMap second = readImage().value().toMap();

    const QString path = first.value(QStringLiteral("path")).toString();
    const QString name = first.value(QStringLiteral("name")).toString();
    QCOMPARE(QFileInfo(path).absolutePath(), m_dir->filePath(QStringLiteral("tessaramundelion-clipboard")));
    QCOMPARE(QFileInfo(path).fileName(), name);
    // The name carries a UUID in lower-case hex without braces: groups of 8, 4, 4, 4 and 12
    // digits.
    const QRegularExpression namePattern(
        QStringLiteral("^clipboard-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$"));
    QVERIFY2(namePattern.match(name).hasMatch(), qPrintable(name));
    QCOMPARE(first.value(QStringLiteral("mimeType")).toString(), QStringLiteral("image/png"));
    QCOMPARE(first.value(QStringLiteral("size")).toLongLong(), QFileInfo(path).size());
    // Naming the format makes the load fail if the file has the right extension but other
    // contents.
    const QImage written(path, "PNG");
    QCOMPARE(written.size(), QSize(7, 5));
    QCOMPARE(written.pixelColor(3, 2), QColor(10, 200, 30));

    // The clipboard didn't change between the two reads, yet the second one gets its own file, so
    // the path handed out first isn't reused.
    QVERIFY(second.value(QStringLiteral("path")).toString() != path);
}

void TestHostChannels::clipboardPngBytesAreKeptAsTheyAre()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 differs from the default setting, so decoding the image and saving it again with
    // defaults would show up as different bytes.
    QVERIFY(testImage().save(&buffer, "PNG", 0));
    m_clipboard.formats.insert(QStringLiteral("image/png"), png);
    // The raw bytes win over the decoded image.
    m_clipboard.currentImage = QImage(1, 1, QImage::Format_RGB32);
    const QVariantMap answer = readImage().value().toMap();
    QFile file(answer.value(QStringLiteral("path")).toString());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), png);
    QCOMPARE(answer.value(QStringLiteral("size")).toLongLong(), png.size());
}

// The text file comes first in the list and is passed over, so the first image wins and not the
// first URL. The upper-case extension is recognised as well.
void TestHostChannels::firstCopiedImageFileWins()
{
    const QString text = m_dir->filePath(QStringLiteral("notes.txt"));
    writeFile(text, "not an image");
    const QString photo = m_dir->filePath(QStringLiteral("photo.JPG"));
    QVERIFY(testImage().save(photo, "JPEG"));
    m_clipboard.currentUrls = {QUrl::fromLocalFile(text), QUrl::fromLocalFile(photo)};
    m_clipboard.currentImage = testImage(); // files come first

    const QVariantMap answer = readImage().value().toMap();
    // The answer describes the copied file itself, with its own name and path, instead of a PNG
    // made from it.
    QCOMPARE(answer, (QVariantMap{{QStringLiteral("name"), QStringLiteral("photo.JPG")},
                                  {QStringLiteral("path"), photo},
                                  {QStringLiteral("size"), QFileInfo(photo).size()},
                                  {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")}}));
    // Nothing had to be written, so the private folder isn't even created.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("tessaramundelion-clipboard"))));
}

void TestHostChannels::clipboardFolderAndFilesArePrivate()
{
    m_clipboard.currentImage = testImage();
    const QString path = readImage().value().toMap().value(QStringLiteral("path")).toString();
    // The folder gets 0700 and the file 0600, so the owner alone can list the one and read the
    // other.
    QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("tessaramundelion-clipboard"))), 0700);
    QCOMPARE(modeOf(path), 0600);

    // A folder of ours that others could read is closed again.
    QVERIFY(::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 0755) == 0);
    // The read has to succeed and also take the mode from 0755 back to 0700; a folder that is too
    // open isn't a reason to refuse.
    QVERIFY(readImage().kind() == MethodResult::Kind::success);
    QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
}

// In each row something unsuitable already sits where the private folder should be, and the read
// has to fail instead of using it.
void TestHostChannels::clipboardFolderHeldByOthersFails_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("file") << "file";
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("another user's folder") << "foreign";
}

void TestHostChannels::clipboardFolderHeldByOthersFails()
{
    QFETCH(QString, holder);
    const QString folder = m_dir->filePath(QStringLiteral("tessaramundelion-clipboard"));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    if (holder == QLatin1String("file")) {
        writeFile(folder, "blocker");
    } else if (holder == QLatin1String("link")) {
        // The target is an ordinary folder of the same user, so a check that follows links would
        // find nothing wrong and write there.
        QVERIFY(QFile::link(elsewhere, folder));
    } else {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QVERIFY(QDir().mkdir(folder));
        // The test runs as root here and could write into the folder anyway, so the refusal has to
        // come from looking at the owner.
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
    }

    m_clipboard.currentImage = testImage();
    const MethodResult result = readImage();
    QCOMPARE(result.kind(), MethodResult::Kind::error);
    // The reply is the same for every kind of holder, and its details stay empty.
    QCOMPARE(result.error(),
             (MethodError{QStringLiteral("CLIPBOARD_IMAGE_READ_FAILED"), QStringLiteral("无法读取剪贴板图片"), {}}));
    // Hidden entries count too, so a leftover file whose name starts with a dot would also be
    // found.
    QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (holder == QLatin1String("foreign"))
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestHostChannels::clipboardTiffIsConvertedToPng_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered");
    const QImage picture = gradientImage(37, 23);
    // Whether this row can run depends on Qt having TIFF support; the test checks that the bytes
    // aren't empty before it uses them.
    QTest::newRow("tiff") << "image/tiff" << encoded(picture, "TIFF") << true;
    // The length of 10 is given because the text contains a zero byte. Without it the array would
    // stop after three characters.
    QTest::newRow("tiff that does not decode") << "image/tiff" << QByteArray("II*\0broken", 10) << false;
    QTest::newRow("other image type on offer") << "image/bmp" << encoded(picture, "BMP") << true;
}

void TestHostChannels::clipboardTiffIsConvertedToPng()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    // Stops a missing image plugin from passing for a clipboard that simply holds no picture.
    QVERIFY(!bytes.isEmpty());
    m_clipboard.formats.insert(type, bytes);
    // A format that isn't an image lies next to the picture and must not get in its way.
    m_clipboard.formats.insert(QStringLiteral("text/plain"), "not a picture");

    const MethodResult result = readImage();
    QCOMPARE(result.kind(), MethodResult::Kind::success);
    // Bytes that don't decode count as no image: the call succeeds without a value, and no folder
    // is left behind.
    if (!answered) {
        QVERIFY(!result.value().isValid());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("tessaramundelion-clipboard"))));
        return;
    }
    const QVariantMap answer = result.value().toMap();
    QCOMPARE(answer.value(QStringLiteral("mimeType")).toString(), QStringLiteral("image/png"));
    const QString path = answer.value(QStringLiteral("path")).toString();
    QVERIFY(path.endsWith(QLatin1String(".png")));
    QCOMPARE(answer.value(QStringLiteral("size")).toLongLong(), QFileInfo(path).size());
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    // QImage comparison includes the pixel format, and a PNG may load in another one than the
    // picture was made in, so both sides are brought to RGB32.
    const QImage written = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written, gradientImage(37, 23));
}

void TestHostChannels::conversionLeavesTheUiThreadFree()
{
    // An 8K screenshot: flat panels, a few shapes, text-like stripes.
    QImage screen(7680, 4320, QImage::Format_RGB32);
    // At four bytes a pixel, 7680 by 4320 comes to about 133 MB. The conversion has to last long
    // enough for the timer to fire in the meantime.
    screen.fill(QColor(236, 238, 242));
    {
        // The painter lives in its own block so that it has finished before the image is encoded.
        QPainter painter(&screen);
        painter.fillRect(0, 0, 7680, 180, QColor(40, 44, 52));
        painter.fillRect(300, 400, 3000, 3000, QColor(255, 255, 255));
        // The widths vary from line to line: y = 500 gives 1800 + 500 = 2300, y = 560 gives 1800 +
        // 20 = 1820.
        for (int y = 500; y < 3300; y += 60)
            painter.fillRect(360, y, 1800 + (y * 37) % 900, 24, QColor(60, 60, 70));
        painter.setBrush(QColor(30, 120, 220));
        painter.drawEllipse(4200, 900, 2400, 2400);
    }
    m_clipboard.formats.insert(QStringLiteral("image/tiff"), encoded(screen, "TIFF"));

    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    // An interval of 0 fires on each pass of the event loop, so the count stands still while this
    // thread is blocked.
    timer.start(0);
    // Stays at -1 if the coroutine never gets to its end, which tells that case from a reply that
    // came without a single tick.
    int ticksAtEnd = -1;
    auto task = m_registry.invoke(clipboardImageChannelName, QStringLiteral("readImage"));
    // Converting on this thread would have ended the call before it returned.
    QVERIFY(!task.isReady());
    // The task is moved into countTicks(), so it can't be used after this. Waiting runs the event
    // loop, which serves both the timer and the reply.
    const MethodResult result = waitForTask(countTicks(std::move(task), ticks, ticksAtEnd));
    QVERIFY2(ticksAtEnd > 0, qPrintable(QString::number(ticksAtEnd)));
    const QImage written(result.value().toMap().value(QStringLiteral("path")).toString());
    QCOMPARE(written.size(), screen.size());
    // This point lies inside the ellipse, 400 left of and 100 above its centre at (5400, 2100), so
    // drawn content is compared and not just background. PNG is lossless, so the pixel has to
    // match exactly.
    QCOMPARE(written.pixel(5000, 2000), screen.pixel(5000, 2000));
}

// The runtime folder is used when it is an absolute path. A relative, empty or unset value leads
// to the fallback.
void TestHostChannels::baseDirectoryIsPrivate_data()
{
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<bool>("usesRuntime");
    QTest::newRow("runtime folder") << QByteArray("/run/user/1234") << true;
    QTest::newRow("relative runtime folder") << QByteArray("run/user/1234") << false;
    QTest::newRow("empty runtime folder") << QByteArray("") << false;
    // A null array stands for a variable that isn't set. The test removes the variable for it,
    // while it writes any other value, even an empty one, to the environment.
    QTest::newRow("no runtime folder") << QByteArray() << false;
}

void TestHostChannels::baseDirectoryIsPrivate()
{
    QFETCH(QByteArray, runtime);
    QFETCH(bool, usesRuntime);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Kept apart from the value, because a variable that is set but empty has to be restored as
    // empty and not removed.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    const QString base = clipboardImageBaseDirectory();
    // Restored before the comparison: a failing QCOMPARE returns at once and would leave the
    // changed variable to later tests.
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");

    // The fallback is a tmp folder below the application's own base path, not the shared temporary
    // folder of the system.
    QCOMPARE(base,
             usesRuntime ? QString::fromUtf8(runtime) : QDir(*AppDir::basePath()).filePath(QStringLiteral("tmp")));
}

// An unknown method is answered as not implemented, which callers can tell from a read that
// failed.
void TestHostChannels::otherMethodsAreNotImplemented()
{
    const MethodResult result = waitForTask(m_registry.invoke(clipboardImageChannelName, QStringLiteral("readText")));
    QCOMPARE(result.kind(), MethodResult::Kind::notImplemented);
}

// None of these rows needs a file on disk; the type follows from the extension, whatever its case.
void TestHostChannels::mimeTypeByExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mimeType");
    // clang-format off
    QTest::newRow("jpg upper") << "/a/B.JPG" << "image/jpeg";
    QTest::newRow("jpe") << "x.jpe" << "image/jpeg";
    QTest::newRow("jpeg") << "x.jpeg" << "image/jpeg";
    QTest::newRow("gif") << "x.gif" << "image/gif";
    QTest::newRow("webp") << "x.webp" << "image/webp";
    QTest::newRow("heic") << "x.heic" << "image/heic";
    QTest::newRow("heif") << "x.HEIF" << "image/heif";
    QTest::newRow("tif") << "x.tif" << "image/tiff";
    QTest::newRow("tiff") << "x.tiff" << "image/tiff";
    QTest::newRow("bmp") << "x.bmp" << "image/bmp";
    // An extension without an entry of its own gets image/png, just like a path with no extension.
    QTest::newRow("svg") << "x.svg" << "image/png";
    QTest::newRow("no extension") << "/a/picture" << "image/png";
    // clang-format on
}

void TestHostChannels::mimeTypeByExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, mimeType);
    QCOMPARE(clipboardImageMimeType(path), mimeType);
}

APP_TEST(TestHostChannels)
#include "test_host_channels.moc"
