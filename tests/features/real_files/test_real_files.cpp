// The document and picture tools over every real PDF and picture the
// documentation packages of `scripts/install-deps --real-files` install.
// Not in the suite (it takes minutes): `scripts/test --real-files`, or
//   QT_QPA_PLATFORM=offscreen build-test/tests/features/real_files/test_real_files
// (REAL_FILES_ROOT takes the PDFs and pictures of one folder instead,
// REAL_FILES_JOBS sets how many files are worked on at once, REAL_FILES_MATCH
// keeps only the paths that contain it, REAL_FILES_STALL_SECONDS how long
// without a finished file counts as hung, REAL_FILES_REFERENCE_SECONDS how
// long Qt Pdf may take to read a source).
#include "core/log/app_log_service.h"
#include "core/log/rotating_file_log_output.h"
#include "core/raster/image_fixtures.h"
#include "features/real_files/real_file_tally.h"
#include "features/real_files/real_pdf_checks.h"
#include "features/real_files/real_picture_checks.h"
#include "packages/pagewright/ffi/pdf_engine_bindings.h"
#include "pdf_fixtures.h"
#include "support/app_test.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <functional>
#include <limits>

namespace {

// A file's checks, named for the report of a stalled run.
struct Job
{
    QString what;
    std::function<void()> run;
};

// Without a finished job for this long the run counts as hung
// (REAL_FILES_STALL_SECONDS sets it): the slowest single file takes a few
// minutes on a busy machine.
std::chrono::seconds stallLimit()
{
    const int seconds = qEnvironmentVariableIntValue("REAL_FILES_STALL_SECONDS");
    return std::chrono::seconds(seconds > 0 ? seconds : 900);
}

// Runs every job on pool while this thread keeps its event loop going; says
// how far it got every tenth of the way. A run that stops finishing jobs
// ends the program, naming the files still at work: their threads cannot
// be got back.
void runOnPool(QThreadPool &pool, QList<Job> &jobs, const char *what, std::chrono::seconds limit)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QMutex mutex;
    QSet<QString> running;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    const int step = std::max(1, int(jobs.size()) / 10);
    QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &loop, [&, step](int done) {
        sinceProgress.restart();
        if (done % step == 0)
            qInfo().noquote() << QStringLiteral("%1: %2/%3").arg(QLatin1String(what)).arg(done).arg(jobs.size());
    });
    QTimer stall;
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        if (std::chrono::milliseconds(sinceProgress.elapsed()) < limit)
            return;
        QMutexLocker lock(&mutex);
        QStringList names(running.begin(), running.end());
        names.sort();
        qFatal("%s: no job finished for %lld s; still at work: %s", what, qlonglong(limit.count()),
               qPrintable(names.join(QStringLiteral(", "))));
    });
    stall.start(std::chrono::seconds(10));
    watcher.setFuture(QtConcurrent::map(&pool, jobs, [&](const Job &job) {
        {
            QMutexLocker lock(&mutex);
            running.insert(job.what);
        }
        job.run();
        QMutexLocker lock(&mutex);
        running.remove(job.what);
    }));
    if (!watcher.isFinished())
        loop.exec();
}

QStringList matching(QStringList paths)
{
    const QString part = qEnvironmentVariable("REAL_FILES_MATCH");
    paths.removeIf([&](const QString &path) { return !path.contains(part); });
    return paths;
}

// Every PDF (surveyed first, so each merge takes pages of a file known to be
// readable) and every picture through the tools, into tally.
void runCorpus(const QStringList &pdfs, const QStringList &pictures, RealFileTally &tally, std::chrono::seconds stall)
{
    QThreadPool pool;
    const int jobs = qEnvironmentVariableIntValue("REAL_FILES_JOBS");
    pool.setMaxThreadCount(jobs > 0 ? jobs : std::max(2, QThread::idealThreadCount()));
    QTemporaryDir work;
    QVERIFY(work.isValid());

    // First every PDF's count, so each merge takes pages of a file known to be readable.
    QList<RealPdfs::Survey> surveys(pdfs.size());
    QList<Job> surveying;
    for (qsizetype i = 0; i < pdfs.size(); ++i)
        surveying.append({pdfs.at(i), [&, i] { surveys[i] = RealPdfs::survey(pdfs.at(i), tally); }});
    runOnPool(pool, surveying, "page counts", stall);
    QList<RealPdfs::Survey> usable;
    for (const RealPdfs::Survey &survey : std::as_const(surveys))
        if (survey.usable)
            usable.append(survey);

    QList<Job> checking;
    for (qsizetype i = 0; i < usable.size(); ++i)
        checking.append({usable.at(i).path, [&, i] {
                             RealPdfs::check(usable.at(i), usable.at((i + 1) % usable.size()), work.path(), tally);
                         }});
    for (const QString &picture : pictures)
        checking.append({picture, [&, picture] { RealPictures::check(picture, work.path(), tally); }});
    runOnPool(pool, checking, "files", stall);
}

// A 16-bit RGB PNG with a tRNS colour: a quarter of it is the key, as many
// pixels differ from it in one low byte only, the rest is a gradient.
QByteArray keyedRgb16Png(int width, int height)
{
    const QList<quint16> key{0x1234, 0x5678, 0x9ABC};
    QList<quint16> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool block = (x / 32 + y / 32) % 2 == 0;
            if (block)
                samples << quint16(key[0] + (x < width / 2 ? 0 : 1)) << key[1] << key[2];
            else
                samples << quint16(x * 65535 / width) << quint16(y * 65535 / height) << quint16(0x8000);
        }
    }
    return Fixtures::deepPng(width, height, 3, samples, key);
}

} // namespace

class TestRealFiles final : public QObject
{
    Q_OBJECT

public:
    // The corpus takes as long as it holds files: Qt Test's clock per function
    // is out of the way, runOnPool ends a run that stops making progress.
    TestRealFiles() { qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(std::numeric_limits<int>::max())); }

private Q_SLOTS:
    // The smallest files the run once judged wrongly, in a folder of their
    // own: a page tree Qt Pdf's load never leaves (the service refuses it), a
    // 16-bit PNG with a tRNS colour (read as libpng reads it), and the picture
    // types users open besides PNG, JPEG and GIF. The run ends, refuses the
    // loop, takes every picture and finds nothing.
    void smallestMisjudgedFilesRunToTheEnd()
    {
        PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
        AppLogService::instance().output().setConsoleSink([](const QStringList &) {});
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString loop =
            Fixtures::write(folder, QStringLiteral("deep_loop.pdf"),
                            rawPdfOf({"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Page /MediaBox [0 0 612 792] >>",
                                      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                                      "<< /Type /Pages /Kids [5 0 R] /Count 1 /Parent 3 0 R >>",
                                      "<< /Type /Pages /Kids [5 0 R] /Count 1 /Parent 4 0 R >>"}));
        Fixtures::write(folder, QStringLiteral("sound.pdf"), makePdf({200, 300}));
        Fixtures::write(folder, QStringLiteral("keyed16.png"), keyedRgb16Png(128, 96));
        const QImage photo = Fixtures::photo(96, 64);
        Fixtures::write(folder, QStringLiteral("photo.jpeg"), Fixtures::jpeg(photo));
        Fixtures::write(folder, QStringLiteral("photo.tif"), Fixtures::viaQt(photo, "tiff"));
        Fixtures::write(folder, QStringLiteral("photo.BMP"), Fixtures::viaQt(photo, "bmp"));
        Fixtures::write(folder, QStringLiteral("photo.webp"), Fixtures::viaQt(photo, "webp"));

        RealFileTally tally;
        runCorpus(RealPdfs::find(folder.path()), RealPictures::find({folder.path()}), tally, std::chrono::seconds(60));
        const QString summary = tally.summaryLine();
        QVERIFY2(summary.startsWith(QStringLiteral("real files: 7 inputs (2 PDFs, 5 pictures)")), qPrintable(summary));
        QVERIFY2(tally.failureCount() == 0, qPrintable(tally.detailLines().join(QLatin1Char('\n'))));
        QCOMPARE(tally.detailLines().filter(QStringLiteral("REFUSED ") + loop).size(), 1);
    }

    void everyDocumentAndPictureThroughTheTools()
    {
        PdfEngineBindings::setSharedLibraryPath(QStringLiteral(PDF_ENGINE_PATH));
        // The services log every step; only the summary belongs on the console.
        AppLogService::instance().output().setConsoleSink([](const QStringList &) {});

        const QString root = qEnvironmentVariable("REAL_FILES_ROOT");
        const QStringList pdfs = matching(RealPdfs::find(root.isEmpty() ? QStringLiteral("/usr/share/doc") : root));
        const QStringList pictures = matching(
            RealPictures::find(root.isEmpty() ? QStringList{QStringLiteral("/usr/share/desktop-base"),
                                                            QStringLiteral("/usr/share/doc/imagemagick-6-common")}
                                              : QStringList{root}));
        if (pdfs.isEmpty() && pictures.isEmpty())
            QSKIP("no real files: install them with scripts/install-deps --real-files");

        RealFileTally tally;
        QElapsedTimer clock;
        clock.start();
        runCorpus(pdfs, pictures, tally, stallLimit());
        for (const QString &line : tally.detailLines())
            qInfo().noquote() << line;
        qInfo().noquote() << tally.psnrLine();
        qInfo().noquote() << tally.summaryLine() + QStringLiteral(" in %1 s").arg(clock.elapsed() / 1000);
        QVERIFY2(tally.failureCount() == 0, qPrintable(tally.summaryLine()));
    }
};

APP_TEST(TestRealFiles)
#include "test_real_files.moc"
