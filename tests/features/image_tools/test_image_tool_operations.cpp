/*
 * Runs the image tools' services as asynchronous tasks and checks what a caller gets: the path of
 * a written file, or an exception. A table pairs a tool's name with a function that fills in the
 * request and starts the service, so one test body can drive every tool in it, first on a photo
 * and then on a missing file. Another test borrows some of these entries to compare grey and RGBA
 * input with transparency. The barcode and QR code services are called directly, since they draw
 * from text and read no input picture.
 */
#include "base/errors.h"
#include "core/raster/image_fixtures.h"
#include "core/raster/raster_decoder.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_effect_service.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/data/services/image_watermark_service.h"
#include "features/image_tools/data/services/overlay/image_overlay_service.h"
#include "features/image_tools/data/services/transform/image_crop_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <functional>
#include <vector>

namespace {

// One tool's operation on an input, into a folder: the path it wrote.
using ImageOperationRun = std::function<QCoro::Task<QString>(QString input, QString folder)>;

// The services return different result types that share an optional outputPath, and this reduces
// them to the path. An exception passes through co_await to whoever waits. A result without a path
// becomes an empty string, which then fails the folder check in writesOrThrows().
template <typename Result>
QCoro::Task<QString> writtenPathOf(QCoro::Task<Result> task)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the work is
    // done. QCoro tasks cannot be copied, hence the move.
    const Result result = co_await std::move(task);
    co_return result.outputPath.value_or(QString());
}

struct ImageOperationRow
{
    // Serves as the test row's name and as the key for operationNamed(), so it must be unique: the
    // lookup stops at the first match.
    const char *name;
    ImageOperationRun run;
};

// Built at the first call and kept until the program ends, so references to its rows stay valid. A
// new entry is picked up by writesOrThrows() without further changes.
const std::vector<ImageOperationRow> &imageOperations()
{
    static const std::vector<ImageOperationRow> all{
        {"compress",
         [](QString input, QString folder) {
             // Some requests name the whole output path. Others, such as metadata removal and
             // stitch, pass a folder and a suffix and leave the file name to the service, so the
             // tests go by the returned path.
             return writtenPathOf(ImageCompressService::instance().compress(
                 {input, QStringLiteral("_c"), 80, {}, {}, folder + QStringLiteral("/photo_c.jpg")}));
         }},
        {"resize",
         [](QString input, QString folder) {
             ImageResizeRequest request;
             request.inputPath = input;
             request.suffix = QStringLiteral("_r");
             request.width = 30;
             request.height = 20;
             request.outputPath = folder + QStringLiteral("/photo_r.jpg");
             return writtenPathOf(ImageResizeService::instance().resize(request));
         }},
        {"crop",
         [](QString input, QString folder) {
             return writtenPathOf(ImageCropService::instance().crop(
                 {input, folder + QStringLiteral("/photo_cropped.jpg"), 90, {0.25, 0.25, 0.5, 0.5}}));
         }},
        {"rotate",
         [](QString input, QString folder) {
             return writtenPathOf(ImageRotateService::instance().transform(
                 {input, folder + QStringLiteral("/photo_rotated.jpg"), 90, false, false, 90}));
         }},
        {"metadata removal",
         [](QString input, QString folder) {
             return writtenPathOf(
                 ImageMetadataRemoveService::instance().remove({input, 90, false, folder, QStringLiteral("_clean")}));
         }},
        {"effects",
         [](QString input, QString folder) {
             ImageEffectParameters parameters;
             parameters.inputPath = input;
             parameters.outputPath = folder + QStringLiteral("/photo_effect.jpg");
             parameters.brightness = 20;
             return writtenPathOf(ImageEffectService::instance().applyEffects(parameters));
         }},
        {"stitch",
         [](QString input, QString folder) {
             // Using the input twice gives the stitch two pictures without a second fixture.
             // Designated initialisers must keep the order in which the members are declared, and
             // members left out take their defaults.
             return writtenPathOf(ImageStitchService::instance().stitch(
                 {.images = {{input, QStringLiteral("a")}, {input, QStringLiteral("b")}},
                  .unifiedWidth = QStringLiteral("none"),
                  .unifiedHeight = QStringLiteral("none"),
                  .outputDir = folder,
                  .outputFormat = QStringLiteral("jpg"),
                  .suffix = QStringLiteral("_s")}));
         }},
        {"text watermark",
         [](QString input, QString folder) {
             return writtenPathOf(
                 ImageWatermarkService::instance().addWatermark({.inputPath = input,
                                                                 .outputPath = folder + QStringLiteral("/photo_w.jpg"),
                                                                 .text = QStringLiteral("A")}));
         }},
        {"overlay",
         [](QString input, QString folder) {
             const QList<OverlayImage> layers{{input, QStringLiteral("base"), 80, 60},
                                              {input, QStringLiteral("top"), 80, 60, 0.5}};
             // compose() already yields the path itself, so this entry needs no writtenPathOf().
             return ImageOverlayService::instance().compose(
                 {QStringLiteral("no picture"), QStringLiteral("center"), layers, folder, QStringLiteral("_o")});
         }},
    };
    return all;
}

// Finds an entry by the text of its name. The reference points into the static table, so callers
// may keep it.
const ImageOperationRun &operationNamed(const char *name)
{
    for (const ImageOperationRow &row : imageOperations()) {
        if (qstrcmp(row.name, name) == 0)
            return row.run;
    }
    // An unknown name is a mistake in the test code, so the run is aborted. qFatal does not
    // return, which is why no return follows.
    qFatal("no image operation %s", name);
}

} // namespace

// Every tool's operation runs on a worker and has one failure channel: a
// written result comes back, a failure is thrown with the text the blocking
// work gives.
class TestImageToolOperations final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the other slots. The photo written here is the input for
    // every row of writesOrThrows().
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_input = Fixtures::write(m_dir, "in/photo.jpg", Fixtures::jpeg(Fixtures::photo(80, 60), 90));
    }

    void writesOrThrows_data()
    {
        // A row carries the index into the table, as an int passes through QFETCH without
        // registering a type for the function.
        QTest::addColumn<int>("tool");
        for (int i = 0; i < int(imageOperations().size()); ++i)
            QTest::addRow("%s", imageOperations().at(i).name) << i;
    }

    void writesOrThrows()
    {
        QFETCH(int, tool);
        // A folder for each row, out_0, out_1 and so on, keeps one tool's output from taking a
        // name another tool wants.
        const QString folder = m_dir.filePath(QStringLiteral("out_%1").arg(tool));
        QVERIFY(QDir().mkpath(folder));
        // Blocks until the task has finished, then gives its value or throws its exception. The
        // catch below relies on the latter.
        const QString written = waitForTask(imageOperations().at(tool).run(m_input, folder));
        // The slash belongs to the check: without it, a path in out_10 would also pass for out_1.
        QVERIFY(written.startsWith(folder + QLatin1Char('/')));
        // QFileInfo gives size 0 for a file that does not exist, so this catches a missing output
        // as well as an empty one.
        QVERIFY(QFileInfo(written).size() > 0);

        const QString missing = m_dir.filePath(QStringLiteral("in/gone.jpg"));
        try {
            waitForTask(imageOperations().at(tool).run(missing, folder));
            // Reached when the tool returned normally, with or without a path. Exceptions that do
            // not derive from AppException are not caught below, so they do not count as a proper
            // failure.
            QFAIL("a missing input must fail");
        } catch (const AppException &error) {
            // The text names the file, or a file-system failure carries it.
            const auto *fileError = dynamic_cast<const FileSystemError *>(&error);
            // Either form is enough, since the tools fail at different places. The pointer cast
            // gives null for other error types, so path() is read only from a real
            // FileSystemError.
            QVERIFY(error.message().contains(QStringLiteral("gone.jpg"))
                    || (fileError && fileError->path() == missing));
        }
    }

    void greyAlphaAsRgba_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QPoint>("transparentAt"); // where the top right pixel lands
        QTest::addColumn<bool>("keepsAlpha");
        // The picture is 2 x 2, so its top right pixel is (1, 0). Tools that do not turn it leave
        // it there, while a quarter turn clockwise takes it to the bottom right, (1, 1).
        QTest::newRow("compress") << "compress" << QPoint(1, 0) << false;
        QTest::newRow("rotate") << "rotate" << QPoint(1, 1) << false;
        // This name is not in the table. greyAlphaAsRgba() maps it to a function of its own.
        QTest::newRow("rotate to png") << "rotate to png" << QPoint(1, 1) << true;
        QTest::newRow("metadata removal") << "metadata removal" << QPoint(1, 0) << false;
    }

    // A grey TIFF with transparency comes out of every tool as the same
    // pixels as an RGBA TIFF do: transparent, or white where the format has
    // no alpha.
    void greyAlphaAsRgba()
    {
        QFETCH(QString, tool);
        QFETCH(QPoint, transparentAt);
        QFETCH(bool, keepsAlpha);
        // The table's rotate entry writes a JPEG, which has no alpha. This one differs in the
        // output name, so that transparency can survive.
        const ImageOperationRun toPng = [](QString input, QString folder) {
            return writtenPathOf(ImageRotateService::instance().transform(
                {input, folder + QStringLiteral("/photo_rotated.png"), 90, false, false, 90}));
        };
        // Both branches are lvalues of the same const type, so the reference binds without a copy.
        // toPng outlives it, and the text from qPrintable is needed only during the lookup.
        const ImageOperationRun &run = tool == QLatin1String("rotate to png") ? toPng
                                                                              : operationNamed(qPrintable(tool));
        const QImage source = Fixtures::greyAlpha2x2();
        // Runs the tool on one kind of TIFF and decodes what it wrote. Input and output have
        // separate folders for each tool and kind, so the grey and the RGBA run cannot collide.
        // Unlike in writesOrThrows(), the output folder is not made beforehand.
        const auto outputOf = [&](const QString &kind, const QByteArray &tiff) {
            const QString folder = m_dir.filePath(QStringLiteral("grey_alpha/%1/%2").arg(tool, kind));
            const QString input =
                Fixtures::write(m_dir, QStringLiteral("grey_alpha/%1/in/%2.tif").arg(tool, kind), tiff);
            const QString written = waitForTask(run(input, folder));
            const std::optional<RasterImage> decoded = RasterDecoder::decodeFile(written);
            return decoded ? decoded->image : QImage();
        };
        const QImage grey = outputOf(QStringLiteral("grey"), Fixtures::greyAlphaTiff(source));
        const QImage rgba = outputOf(QStringLiteral("rgba"), Fixtures::viaQt(source, "tiff"));
        QCOMPARE(grey.size(), rgba.size());
        QCOMPARE(grey.hasAlphaChannel(), keepsAlpha);
        QCOMPARE(rgba.hasAlphaChannel(), keepsAlpha);
        // Small differences are accepted, but a grey picture whose alpha was lost or read as
        // colour would be far off.
        QVERIFY(Fixtures::pixelDifference(grey, rgba, grey.size()).max <= 3);
        // Looks at the pixel itself, because two outputs that were wrong in the same way would
        // still match. White is tested as 230 or more, since JPEG does not keep values exactly.
        const QRgb shown = grey.pixel(transparentAt);
        if (keepsAlpha)
            QCOMPARE(qAlpha(shown), 0);
        else
            QVERIFY2(qRed(shown) >= 230 && qGreen(shown) >= 230 && qBlue(shown) >= 230,
                     qPrintable(QString::number(shown, 16)));
    }

    void codesThrowWhatTheyRaise()
    {
        const QString folder = m_dir.filePath(QStringLiteral("codes"));
        QVERIFY(QDir().mkpath(folder));
        const ImageBarcodeRequest bars{QStringLiteral("12"),
                                       QStringLiteral("EAN13"),
                                       300,
                                       100,
                                       Qt::black,
                                       Qt::white,
                                       true,
                                       QStringLiteral("png"),
                                       folder + QStringLiteral("/bars.png")};
        // EAN-13 needs twelve digits plus a check digit, so "12" cannot be encoded. The error must
        // arrive with its own type through the task, not as a general failure.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, waitForTask(ImageBarcodeService::instance().writeBarcode(bars)));
        // Copies the rejected request and changes just the data and the type, so these two decide
        // between failure and success. Code 128 can hold letters and the hyphen.
        ImageBarcodeRequest code128 = bars;
        code128.data = QStringLiteral("ABC-123");
        code128.type = QStringLiteral("Code128");
        QCOMPARE(waitForTask(ImageBarcodeService::instance().writeBarcode(code128)), bars.outputPath);

        const ImageQRCodeRenderRequest qr{QStringLiteral("hello"),
                                          200,
                                          QStringLiteral("M"),
                                          Qt::black,
                                          Qt::white,
                                          QStringLiteral("png"),
                                          std::nullopt,
                                          0.2,
                                          folder + QStringLiteral("/qr.png")};
        // The call returns the path directly, without a result object, and it must be exactly the
        // one asked for.
        QCOMPARE(waitForTask(ImageQrcodeRenderService::instance().writeQRCode(qr)), qr.outputPath);
    }

private:
    // Deletes the folder and everything in it when the test object is destroyed, so outputs are
    // not removed one by one.
    QTemporaryDir m_dir;
    QString m_input;
};

// As the Q_OBJECT class lives in this .cpp file, the moc code included after this line supplies
// its meta-object. Without it the slots could not be found and the program would not link.
APP_TEST(TestImageToolOperations)
#include "test_image_tool_operations.moc"
