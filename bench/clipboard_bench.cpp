// Times the clipboard image channel's answer for an 8K screenshot offered as
// TIFF (decode, PNG encode, private file write) beside ImageMagick's convert
// turning the same TIFF into PNG. Every measured run is a child process.
// Usage: clipboard_bench [path of convert]
#include "bench_support.h"
#include "host/clipboard_image_channel.h"
#include "platform/clipboard.h"
#include "platform/method_channel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <cstdio>

using namespace BenchSupport;

namespace {

// A clipboard that offers one TIFF picture.
class TiffClipboard final : public Clipboard
{
public:
    explicit TiffClipboard(QByteArray tiff)
        : m_tiff(std::move(tiff))
    {
    }

    QString text() const override { return {}; }
    void setText(const QString &) override {}
    QImage image() const override { return {}; }
    void setImage(const QImage &) override {}
    QList<QUrl> urls() const override { return {}; }
    // The picture can be had only as raw bytes of this one type: image() returns a null image and
    // the other types get an empty array, so the reader has to decode the TIFF itself.
    QByteArray data(const QString &mimeType) const override
    {
        return mimeType == QLatin1String("image/tiff") ? m_tiff : QByteArray();
    }
    QStringList mimeTypes() const override { return {QStringLiteral("image/tiff")}; }

private:
    QByteArray m_tiff;
};

// Window chrome, text lines, a photo and flat panels, like a desktop capture.
QImage screenshotLike(int width, int height)
{
    // Positions and most sizes are fractions of the width and height, so the picture keeps its
    // proportions at other resolutions.
    QImage screen(width, height, QImage::Format_RGB32);
    screen.fill(QColor(236, 238, 242));
    QPainter painter(&screen);
    painter.fillRect(0, 0, width, height / 24, QColor(40, 44, 52));
    painter.fillRect(width / 25, height / 10, width / 2, height * 3 / 4, Qt::white);
    // At 7680 x 4320 the text lines are 24 pixels high and 60 apart. The remainder varies their
    // length: at y = 540 it is 19980 % 960 = 780, so the line is 1920 + 780 = 2700 wide. A height
    // below 72 would make the step 0 and the loop endless.
    for (int y = height / 8; y < height * 4 / 5; y += height / 72)
        painter.fillRect(width / 20, y, width / 4 + (y * 37) % (width / 8), height / 180, QColor(60, 60, 70));
    painter.drawImage(width * 3 / 5, height / 8, photoLike(width / 3, height / 3));
    painter.setBrush(QColor(30, 120, 220));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(width * 3 / 5, height * 3 / 5, width / 3, height / 4, 40, 40);
    return screen;
}

// Both arguments are references that are used again after the co_await, so the caller has to keep
// the registry and the size alive until the event loop has ended.
QCoro::Task<> answerOnce(MethodChannelRegistry &registry, qint64 &size)
{
    auto call = registry.invoke(clipboardImageChannelName, QStringLiteral("readImage"));
    const MethodResult result = co_await call;
    // A result of another kind gives -1, and a map without a size gives 0. Both count as failure
    // in the exit code below.
    size = result.kind() == MethodResult::Kind::success
               ? result.value().toMap().value(QStringLiteral("size")).toLongLong()
               : -1;
    QCoreApplication::exit(size > 0 ? 0 : 1);
}

// The child: offers the TIFF file's bytes and asks the channel once.
int answer(const QString &tiffPath, const QString &base)
{
    QFile file(tiffPath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    TiffClipboard clipboard(file.readAll());
    MethodChannelRegistry registry;
    // The clipboard and the registry are declared before the task, so they are destroyed after it.
    registerClipboardImageChannel(registry, clipboard, base);
    qint64 size = 0;
    auto task = answerOnce(registry, size);
    // The loop runs until answerOnce() calls exit(), and the code given there becomes the exit
    // code of the child.
    const int code = QCoreApplication::exec();
    std::printf("%lld\n", size);
    return code;
}

// Finds the output without knowing its name. A missing or empty folder gives 0, and so shows in
// the table as 0 bytes.
qint64 sizeOfOnlyFile(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    return files.isEmpty() ? 0 : files.first().size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The benchmark starts itself again with --answer, the TIFF and a base folder; this branch has
    // to come before the input is generated, or each child would make its own.
    if (argc == 4 && qstrcmp(argv[1], "--answer") == 0)
        return answer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir dir;
    const QString tiff = dir.filePath("screen8k.tiff");
    QImageWriter writer(tiff, "tiff");
    if (!writer.write(screenshotLike(7680, 4320))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(tiff));
        return 1;
    }
    std::printf("input: 7680 x 4320 TIFF, %lld bytes\n", qlonglong(QFileInfo(tiff).size()));
    const QString self = QCoreApplication::applicationFilePath();
    const int runs = 3;
    std::printf("%-20s %9s %9s %12s\n", "8K TIFF -> PNG", "ms", "MiB", "bytes");

    // These start values let the first run replace both numbers, as ms keeps the smallest and
    // peakKiB the largest of the runs. One failed run marks the whole row as failed.
    Measure ours{1e30, 0, true};
    qint64 oursBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run gets its own base folder, so the one file found there can only come from that
        // run. Its size has to be read before the folder is removed.
        const QString base = dir.filePath(QStringLiteral("base-%1").arg(run));
        const Measure m = spawn({self, "--answer", tiff, base}, true);
        ours.ok = ours.ok && m.ok;
        ours.ms = std::min(ours.ms, m.ms);
        ours.peakKiB = std::max(ours.peakKiB, m.peakKiB);
        oursBytes = sizeOfOnlyFile(base + "/tessaramundelion-clipboard");
        QDir(base).removeRecursively();
    }
    std::printf("%-20s %9.0f %9.1f %12lld%s\n", "clipboard channel", ours.ms, ours.peakKiB / 1024.0,
                qlonglong(oursBytes), ours.ok ? "" : " (failed)");

    const QString convert = findConvert(argc, argv);
    // The comparison is optional, so a machine without convert still ends with success.
    if (convert.isEmpty()) {
        std::printf("convert not found: install Debian imagemagick to compare\n");
        return 0;
    }
    // convert picks the output format from the extension of this name.
    const QString output = dir.filePath("magick.png");
    const Measure c = best({convert, tiff, output}, runs);
    std::printf("%-20s %9.0f %9.1f %12lld%s\n", "convert", c.ms, c.peakKiB / 1024.0,
                qlonglong(QFileInfo(output).size()), c.ok ? "" : " (failed)");
    return 0;
}
