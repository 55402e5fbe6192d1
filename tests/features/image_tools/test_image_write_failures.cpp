/*
 * Makes five image tools fail while writing their result and checks that each reports the same
 * thing: the target file and the system's reason. A table holds one callable per tool, and the
 * test runs each of them against three causes: a folder path that leads through a plain file, a
 * full disk and a read-only disk. The last two need a mounted file system and are skipped where
 * mounting is not possible.
 */
#include "core/file/file_write_error.h"
#include "core/raster/image_fixtures.h"
#include "features/image_tools/data/services/image_compress_service.h"
#include "features/image_tools/data/services/image_metadata_remove_service.h"
#include "features/image_tools/data/services/image_resize_service.h"
#include "features/image_tools/data/services/image_stitch_service.h"
#include "features/image_tools/data/services/transform/image_rotate_service.h"
#include "support/app_test.h"
#include "support/special_files.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/mount.h> // MS_RDONLY

#include <cerrno>
#include <functional>
#include <optional>

namespace {

// A tool run that writes its result into a folder, answering its error text.
using WriteFailureTool = std::function<std::optional<QString>(const QString &input, const QString &folder)>;

// One tool under test. The output name has to match what the run function makes the tool write,
// because the expected message is built from it.
struct WriteFailureRow
{
    const char *name;
    const char *output; // the result's name in the folder
    WriteFailureTool run;
};

// Built once and returned by reference. Test rows refer to a tool by its index here, so the order
// only has to stay fixed during a run.
const std::vector<WriteFailureRow> &writeFailureTools()
{
    static const std::vector<WriteFailureRow> all{
        {"compress", "photo_c.jpg",
         [](const QString &input, const QString &folder) {
             return ImageCompressService::compressFile(input, QStringLiteral("_c"), 80, {}, {},
                                                       folder + QStringLiteral("/photo_c.jpg"))
                 .error;
         }},
        {"resize", "photo_r.jpg",
         [](const QString &input, const QString &folder) {
             ImageResizeRequest request;
             request.inputPath = input;
             request.suffix = QStringLiteral("_r");
             // Slightly smaller than the 800 by 600 input, so the result still does not fit on the
             // small disk.
             request.width = 700;
             request.height = 500;
             request.outputPath = folder + QStringLiteral("/photo_r.jpg");
             return ImageResizeService::resizeFile(request).error;
         }},
        {"rotate", "photo_t.jpg",
         [](const QString &input, const QString &folder) {
             return ImageRotateService::transformFile(input, folder + QStringLiteral("/photo_t.jpg"), 90, false, false,
                                                      90)
                 .error;
         }},
        {"metadata removal", "photo_clean.jpg",
         [](const QString &input, const QString &folder) {
             // Unlike the others this tool gets a folder and a suffix and forms the name itself:
             // photo, _clean, .jpg.
             return ImageMetadataRemoveService::removeFromFile(input, 90, false, folder, QStringLiteral("_clean"))
                 .error;
         }},
        {"stitch", "s.jpg",
         [](const QString &input, const QString &folder) {
             // Joins the one input with itself, which spares a second fixture.
             return ImageStitchService::stitchPaths({input, input}, StitchDirection::horizontal, 1, 0, qRgb(0, 0, 0),
                                                    QString(), QString(), folder + QStringLiteral("/s.jpg"), 90)
                 .error;
         }},
    };
    return all;
}

} // namespace

// A result the machine cannot write (full disk, read-only folder, folder
// gone) says which file and why, in every tool, never the service's words.
class TestImageWriteFailures final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Noise does not compress: the result is far above the small disk.
        m_input = Fixtures::write(m_dir, "in/photo.jpg", Fixtures::jpeg(Fixtures::photo(800, 600), 95));
    }

    // Five tools times three causes make 15 rows; the cause is the errno value that the message
    // must be built from.
    void namesFileAndCause_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("error");
        for (int i = 0; i < int(writeFailureTools().size()); ++i) {
            QTest::addRow("%s, folder gone", writeFailureTools().at(i).name) << i << ENOTDIR;
            QTest::addRow("%s, disk full", writeFailureTools().at(i).name) << i << ENOSPC;
            QTest::addRow("%s, read-only", writeFailureTools().at(i).name) << i << EROFS;
        }
    }

    void namesFileAndCause()
    {
        QFETCH(int, tool);
        QFETCH(int, error);
        const WriteFailureRow &row = writeFailureTools().at(tool);
        // Unique per tool and cause, so no row finds what another one left.
        const QString where = m_dir.filePath(QStringLiteral("out_%1_%2").arg(tool).arg(error));
        QString folder = where;
        // Declared outside the branch so that the mount object still exists while the tool runs
        // and its folder is listed.
        std::optional<ScratchMount> disk;
        if (error == ENOTDIR) {
            // A file where the folder should be.
            Fixtures::write(m_dir, QStringLiteral("out_%1_%2").arg(tool).arg(error), "x");
            // Nothing can be created beneath a plain file, and that holds for root as well, so
            // this cause needs no mount.
            folder = where + QStringLiteral("/sub");
        } else {
            // 16k is too little for the noisy result; with MS_RDONLY writing fails whatever the
            // size.
            disk.emplace(where, "size=16k", error == EROFS ? MS_RDONLY : 0);
            if (!disk->mounted())
                QSKIP("mounting a small or read-only file system needs root");
        }
        const std::optional<QString> shown = row.run(m_input, folder);
        // Hidden entries are listed too, so a half-written temporary file would show. For the
        // missing folder the list is simply empty.
        const QList<QString> left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // No error text would mean the tool claimed success.
        QVERIFY(shown);
        // The whole message is compared, with the full path and the cause, so the five tools
        // cannot differ in wording.
        const QString expected =
            FileWriteError(QDir(folder).filePath(QString::fromLatin1(row.output)), error).message();
        QCOMPARE(*shown, expected);
        QVERIFY(!shown->contains(QStringLiteral("QX-")));
        // A failed write must leave nothing behind in the folder, not even a partial result.
        QCOMPARE(left, QList<QString>());
    }

private:
    QTemporaryDir m_dir;
    QString m_input;
};

APP_TEST(TestImageWriteFailures)
#include "test_image_write_failures.moc"
