/*
 * Checks how result files get their names and contents. A result goes to the first free name in
 * its folder and appears there only when it is whole, so existing files keep their contents.
 * Failures are provoked with child processes, small or read-only mounts and folders that vanish,
 * then judged by the cause in FileWriteError and by what is left on disk. Tests that use the
 * shared temporary directory each work under a name of their own there, which keeps their folder
 * listings apart. The last tests cover splitting and building file names and the base path taken
 * from HOME.
 */
#include "base/errors.h"
#include "core/file/app_dir.h"
#include "core/file/file_write_error.h"
#include "core/file/lite_output_file_target.h"
#include "core/file/safe_output_file.h"
#include "support/app_test.h"
#include "support/special_files.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sys/mount.h> // MS_RDONLY
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// The default content "old" lets a test prove later that the file was not replaced. A failed
// QVERIFY in here only leaves this helper: the test is marked as failed, but the caller runs on.
void touch(const QString &path, const QByteArray &content = "old")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that cannot be opened reads as empty, so callers compare with content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything in a folder, hidden part files included.
QStringList everything(const QDir &dir)
{
    // The list comes sorted by name, which the comparisons with whole lists depend on.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Runs write in a child process whose files may hold at most limit bytes:
// the kernel stops the write half-way, by killing the child (SIGXFSZ) or,
// with the signal ignored, by failing the write. Answers how the child ended:
// the signal, or 100 + the cause of the FileWriteError it caught.
int writeInLimitedChild(qint64 limit, bool kill, const std::function<void()> &write)
{
    const pid_t child = ::fork();
    // The child leaves only through _exit or a signal. If it returned, it would go on running the
    // tests, and destructors in its copy of the process could remove the temporary folder the
    // parent still uses.
    if (child == 0) {
        ::alarm(20); // a child that hangs ends anyway
        std::signal(SIGXFSZ, kill ? SIG_DFL : SIG_IGN);
        // The limit counts for each file, not for their sum, and ends with the child; the parent
        // writes without it.
        const rlimit cap{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        // Exit codes: 0 for a write that succeeded, 99 for an exception of another type, 100 and
        // up for a FileWriteError. Only eight bits of an exit code reach the parent, so 100 plus
        // the cause has to stay below 256.
        try {
            write();
        } catch (const FileWriteError &e) {
            ::_exit(100 + int(e.cause()));
        } catch (...) {
            ::_exit(99);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Signal numbers lie below 99, so a killed child cannot be mistaken for one that reported an
    // exception.
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

class TestOutputFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeTakesFirstFreeName();
    void folderWithTheNameIsTaken();
    void blankPathFails();
    void unwritableFolderFailsAtOnce();
    void missingFoldersAreCreated();
    void streamWritesPiecesInOrder();
    void failedStreamLeavesNoFile();
    void streamAppearsOnlyWhole();
    void publishedPartialTakesFirstFreeName();
    void killedWriteLeavesNoResult();
    void killedWriteOnTmpfsLeavesNothing();
    // Qt Test calls the slot ending in _data first to fill a table, then runs the test of the same
    // name once for each row.
    void runFolderGoneFailsAndMakesNothing_data();
    void runFolderGoneFailsAndMakesNothing();
    void writeStoppedHalfWayLeavesNoFile();
    void fullDiskNamesTheCause();
    void readOnlyFolderNamesTheCause();
    void folderGoneNamesTheCause();
    void writeFailureCauses_data();
    void writeFailureCauses();
    void concurrentWritersEachGetAWholeFile();
    void nameParts_data();
    void nameParts();
    void normalizeFileName_data();
    void normalizeFileName();
    void fileNameFromInput_data();
    void fileNameFromInput();
    void basePath_data();
    void basePath();
    void ensureBasePathCreatesTmp();

private:
    // Lives as long as the test object and is removed with its contents. A new test needs a
    // subfolder name that is not used yet.
    QTemporaryDir m_tmp;
};

void TestOutputFiles::writeTakesFirstFreeName()
{
    const QDir out(m_tmp.filePath(QStringLiteral("series")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    touch(out.filePath(QStringLiteral("a.png")));
    touch(out.filePath(QStringLiteral("a_1.png")));

    // a.png and a_1.png exist, so counting goes on to a_2.png, and both old files keep their
    // content.
    const QString written = SafeOutputFile::writeBytes(out.filePath(QStringLiteral("a.png")), "new");
    QCOMPARE(written, out.filePath(QStringLiteral("a_2.png")));
    QCOMPARE(readAll(written), QByteArray("new"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("a.png"))), QByteArray("old"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("a_1.png"))), QByteArray("old"));
}

void TestOutputFiles::folderWithTheNameIsTaken()
{
    const QDir out(m_tmp.filePath(QStringLiteral("folder")));
    // This makes a folder called a.png. Anything under the name counts as taken, not only a
    // regular file, so the text goes to a_1.png.
    QVERIFY(out.mkpath(QStringLiteral("a.png")));
    const QString written = SafeOutputFile::writeString(out.filePath(QStringLiteral("a.png")), QStringLiteral("文本"));
    QCOMPARE(written, out.filePath(QStringLiteral("a_1.png")));
    QCOMPARE(QString::fromUtf8(readAll(written)), QStringLiteral("文本"));
}

void TestOutputFiles::blankPathFails()
{
    // Three spaces count as no path at all. The exception is caught by hand because its message is
    // compared too.
    try {
        SafeOutputFile::writeBytes(QStringLiteral("   "), "x");
        QFAIL("expected an ArgumentError");
    } catch (const ArgumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("输出文件不能为空"));
    }
}

void TestOutputFiles::unwritableFolderFailsAtOnce()
{
    if (::geteuid() == 0)
        QSKIP("root ignores folder permissions");
    const QDir out(m_tmp.filePath(QStringLiteral("locked")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    // Reading and entering stay allowed, so the folder can still be listed below, but no entry can
    // be made in it.
    QVERIFY(QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A refused folder must not be handled like a taken name: a_1.png could no more be made than
    // a.png, and trying further numbers would not end.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, SafeOutputFile::writeBytes(out.filePath(QStringLiteral("a.png")), "x"));
    QVERIFY(out.entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestOutputFiles::missingFoldersAreCreated()
{
    const QString path = m_tmp.filePath(QStringLiteral("deep/er/.png"));
    const QString written = SafeOutputFile::writeBytes(path, "x");
    // A name whose only dot leads has no extension: it is the stem itself.
    QCOMPARE(written, path);
    // The number goes between stem and extension. With ".png" as the whole stem it lands at the
    // end, giving ".png_1" and not "_1.png".
    QCOMPARE(SafeOutputFile::writeBytes(path, "y"), m_tmp.filePath(QStringLiteral("deep/er/.png_1")));
}

void TestOutputFiles::streamWritesPiecesInOrder()
{
    const QString path = m_tmp.filePath(QStringLiteral("stream/a.bin"));
    QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("stream"))));
    touch(path);
    const QString written = SafeOutputFile::writeStream(path, [](const SafeOutputFile::Sink &sink) {
        sink("ab", 2);
        // An empty piece is allowed and adds nothing.
        sink("", 0);
        // One piece of 3 MiB between pieces of a few bytes: the order has to hold whether pieces
        // are gathered first or written directly.
        const QByteArray big(3 * 1024 * 1024, 'z');
        sink(big.constData(), big.size());
        sink("!", 1);
    });
    QCOMPARE(written, m_tmp.filePath(QStringLiteral("stream/a_1.bin")));
    QCOMPARE(readAll(written), QByteArray("ab") + QByteArray(3 * 1024 * 1024, 'z') + QByteArray("!"));
    QCOMPARE(readAll(path), QByteArray("old"));
}

// A producer that fails half-way (as an encoder whose input breaks off)
// leaves neither its part nor an empty file.
void TestOutputFiles::failedStreamLeavesNoFile()
{
    const QDir out(m_tmp.filePath(QStringLiteral("broken")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    QVERIFY_THROWS_EXCEPTION(StateError, SafeOutputFile::writeStream(out.filePath(QStringLiteral("b.png")),
                                                                     [](const SafeOutputFile::Sink &sink) {
                                                                         // Some bytes are handed over before the failure, so
                                                                         // there is something to clean up. The producer's own
                                                                         // StateError must come out of writeStream, not a
                                                                         // write error in its place.
                                                                         sink("part", 4);
                                                                         throw StateError(QStringLiteral("cut"));
                                                                     }));
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A reader (another program, a test waiting for the file) must never find a
// half-written result under its name.
void TestOutputFiles::streamAppearsOnlyWhole()
{
    const QDir out(m_tmp.filePath(QStringLiteral("whole")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString path = out.filePath(QStringLiteral("w.tif"));
    QStringList seenWhileWriting;
    const QString written = SafeOutputFile::writeStream(path, [&](const SafeOutputFile::Sink &sink) {
        sink("first", 5);
        // Listed from inside the producer, the only moment at which the unfinished file could be
        // seen from outside.
        seenWhileWriting = out.entryList(QDir::Files | QDir::Hidden);
        sink("second", 6);
    });
    QCOMPARE(written, path);
    // Unnamed where the file system allows, else one hidden part file.
    QVERIFY(seenWhileWriting.size() <= 1);
    for (const QString &name : seenWhileWriting)
        QVERIFY2(name.startsWith(QLatin1String(".w.tif.")), qPrintable(name));
    QCOMPARE(out.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("w.tif")});
    QCOMPARE(readAll(path), QByteArray("firstsecond"));
    // The same permissions as a result written in one go.
    const QString plain = SafeOutputFile::writeBytes(out.filePath(QStringLiteral("p.tif")), "x");
    QCOMPARE(QFileInfo(written).permissions(), QFileInfo(plain).permissions());
}

void TestOutputFiles::publishedPartialTakesFirstFreeName()
{
    const QDir out(m_tmp.filePath(QStringLiteral("publish")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString path = out.filePath(QStringLiteral("r.pdf"));
    // The final name is settled by publish(), not here. r.pdf is still free at this point, is
    // taken by the touch below, and the result becomes r_1.pdf.
    const std::unique_ptr<SafeOutputFile::Partial> partial = SafeOutputFile::createPartial(path);
    // Nothing under the name while it is written; at most a hidden part file.
    for (const QString &name : everything(out))
        QVERIFY2(name.startsWith(QStringLiteral(".r.pdf.")), qPrintable(name));
    // The name is taken while the partial is written: it is not replaced.
    touch(path);
    // The bytes go straight to the descriptor, without a sink; publish() then gives the finished
    // file its name.
    QCOMPARE(::write(partial->fd(), "new", 3), 3);
    QCOMPARE(partial->publish(), out.filePath(QStringLiteral("r_1.pdf")));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("r_1.pdf"))), QByteArray("new"));
    // Sorted by name, "r.pdf" comes before "r_1.pdf" because the dot sorts before the underscore.
    QCOMPARE(everything(out), (QStringList{QStringLiteral("r.pdf"), QStringLiteral("r_1.pdf")}));
    // A partial that was published cannot be published again and leaves nothing.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, partial->publish());
    QCOMPARE(everything(out).size(), 2);
}

// A result written in one piece is killed between its first and last byte:
// its name must not exist afterwards (the next run would write name_1 beside
// a truncated picture).
void TestOutputFiles::killedWriteLeavesNoResult()
{
    const QDir out(m_tmp.filePath(QStringLiteral("killed")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString path = out.filePath(QStringLiteral("k.jpg"));
    const QByteArray bytes(1 << 20, 'j');
    // The child wants to write 1,048,576 bytes and may write 65,536, so the signal kills it inside
    // the write, where no clean-up code can run.
    QCOMPARE(writeInLimitedChild(64 * 1024, true, [&] { SafeOutputFile::writeBytes(path, bytes); }), int(SIGXFSZ));
    QVERIFY(!QFileInfo::exists(path));
    // A part file may stay behind, since nobody was left to remove it, but its leading dot keeps
    // it apart from results.
    for (const QString &name : everything(out))
        QVERIFY2(name.startsWith(QLatin1Char('.')), qPrintable(name));
    // The next run takes the name itself.
    QCOMPARE(SafeOutputFile::writeBytes(path, "whole"), path);
    QCOMPARE(readAll(path), QByteArray("whole"));
}

// Where the file system makes files without a name (tmpfs does), a write
// killed half-way leaves nothing at all, not even a hidden part file; the
// next result still never replaces a file.
void TestOutputFiles::killedWriteOnTmpfsLeavesNothing()
{
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        QSKIP("no /dev/shm here");
    QTemporaryDir shm(QStringLiteral("/dev/shm/orvane-test-XXXXXX"));
    QVERIFY(shm.isValid());
    const QDir out(shm.path());
    const QString path = out.filePath(QStringLiteral("k.bin"));
    // The child reports through this pipe that its bytes were handed over. Killing it without that
    // sign could hit it before the write had begun, and the test would prove nothing.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    // After its report the child sleeps inside the producer, so the write is still open when the
    // kill arrives.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        ::close(ready[0]);
        try {
            SafeOutputFile::writeStream(path, [&](const SafeOutputFile::Sink &sink) {
                // More than is gathered: these bytes are in the file.
                const QByteArray chunk(1 << 20, 'k');
                sink(chunk.constData(), chunk.size());
                const char written = 'w';
                (void)!::write(ready[1], &written, 1);
                ::pause();
            });
        } catch (...) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its own copy of the write end. If the child ends early, the read gives
    // 0 and the check fails, instead of waiting for a byte that never comes.
    char written = 0;
    QCOMPARE(::read(ready[0], &written, 1), ssize_t(1));
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Rules out a child that ended by itself through _exit, in which case the empty folder would
    // say nothing about a kill.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
    // A file without a name vanishes when its last descriptor closes, and the kernel closes the
    // descriptors of a killed process.
    QCOMPARE(everything(out), QStringList());

    // With the name taken, the next result has to move on to k_1.bin and leave these bytes alone.
    touch(path);
    QCOMPARE(SafeOutputFile::writeBytes(path, "whole"), out.filePath(QStringLiteral("k_1.bin")));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(readAll(out.filePath(QStringLiteral("k_1.bin"))), QByteArray("whole"));
    QCOMPARE(everything(out), (QStringList{QStringLiteral("k.bin"), QStringLiteral("k_1.bin")}));
}

void TestOutputFiles::runFolderGoneFailsAndMakesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("removed") << QStringLiteral("removed");
    QTest::newRow("moved away") << QStringLiteral("moved");
    QTest::newRow("replaced") << QStringLiteral("replaced");
}

// A run's folder that goes after its first result fails every later write
// (streamed or not) as gone; it is never made again and nothing lands in the
// folder that was moved away or in the one put in its place.
void TestOutputFiles::runFolderGoneFailsAndMakesNothing()
{
    QFETCH(QString, how);
    // A directory of its own, because the test removes and renames folders in it.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("run"));
    const QString moved = QDir(dir.path()).filePath(QStringLiteral("moved"));
    // The object stands for the folder that is made here, not just for its path; the writes below
    // are bound to it.
    const std::shared_ptr<const OutputFolder> folder = OutputFolder::make(path);
    QVERIFY(folder->isThere());
    const QString first = SafeOutputFile::writeBytes(folder, QDir(path).filePath(QStringLiteral("a.png")), "a");
    QCOMPARE(first, QDir(path).filePath(QStringLiteral("a.png")));
    if (how == QLatin1String("removed"))
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QDir().rename(path, moved));
    // The "replaced" row is a move followed by a new, empty folder at the old path.
    if (how == QLatin1String("replaced"))
        QVERIFY(QDir().mkdir(path));
    // In the "replaced" row the path exists again, yet the answer is no: a different folder under
    // the same name does not count.
    QVERIFY(!folder->isThere());
    const QString second = QDir(path).filePath(QStringLiteral("b.png"));
    // Both ways of writing must refuse. The second round also shows that the first one did not
    // bring the folder back.
    for (const bool streamed : {false, true}) {
        try {
            if (streamed)
                SafeOutputFile::writeStream(folder, second, [](const SafeOutputFile::Sink &sink) { sink("b", 1); });
            else
                SafeOutputFile::writeBytes(folder, second, "b");
            QFAIL("the write should fail");
        } catch (const FileWriteError &e) {
            QCOMPARE(e.cause(), FileWriteError::Cause::folderMissing);
            // The error carries the path of the file that was asked for, while its message names
            // the folder that is gone.
            QCOMPARE(e.path(), second);
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        }
    }
    // Only the "replaced" row has a folder at the path, the one made by the test. A write given a
    // plain path creates missing folders, but one given an OutputFolder must not.
    QCOMPARE(QFileInfo::exists(path), how == QLatin1String("replaced"));
    if (how == QLatin1String("replaced"))
        QCOMPARE(everything(QDir(path)), QStringList());
    // The moved folder keeps the first result and gains nothing, so a write cannot have followed
    // the folder to its new place.
    if (how != QLatin1String("removed"))
        QCOMPARE(everything(QDir(moved)), QStringList{QStringLiteral("a.png")});
}

void TestOutputFiles::writeStoppedHalfWayLeavesNoFile()
{
    const QDir out(m_tmp.filePath(QStringLiteral("stopped")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QByteArray bytes(1 << 20, 's');
    // With the signal ignored, the write that goes past 64 KiB fails inside the child with an
    // error, and the code there can react to it.
    const int ended = writeInLimitedChild(
        64 * 1024, false, [&] { SafeOutputFile::writeBytes(out.filePath(QStringLiteral("s.png")), bytes); });
    // Reaching the size limit is reported as a full disk. A success would give 0 here and any
    // other exception 99.
    QCOMPARE(ended, 100 + int(FileWriteError::Cause::diskFull));
    // Unlike the killed child, this one lived on after the failure, so not even a hidden part file
    // may remain.
    QCOMPARE(everything(out), QStringList());
}

// A 2 MiB file system takes no 3 MiB picture: the failure says the disk is
// full and nothing is left, neither the result nor its part file.
void TestOutputFiles::fullDiskNamesTheCause()
{
    const ScratchMount full(m_tmp.filePath(QStringLiteral("full")), "size=2m");
    if (!full.mounted())
        QSKIP("mounting a small file system needs root");
    const QDir out(full.path());
    const QString path = out.filePath(QStringLiteral("big.png"));
    // 3 << 20 is 3,145,728 bytes, more than the whole mount can hold.
    const QByteArray bytes(3 << 20, 'b');
    for (const bool streamed : {false, true}) {
        try {
            if (streamed)
                SafeOutputFile::writeStream(
                    path, [&](const SafeOutputFile::Sink &sink) { sink(bytes.constData(), bytes.size()); });
            else
                SafeOutputFile::writeBytes(path, bytes);
            QFAIL("the write should fail");
        } catch (const FileWriteError &e) {
            QCOMPARE(e.cause(), FileWriteError::Cause::diskFull);
            QCOMPARE(e.osError(), ENOSPC);
            QCOMPARE(e.path(), path);
            QVERIFY2(e.message().contains(QStringLiteral("big.png")), qPrintable(e.message()));
        }
        // Checked after each round, so leftovers of the plain write cannot be blamed on the
        // streamed one.
        QCOMPARE(everything(out), QStringList());
    }
}

void TestOutputFiles::readOnlyFolderNamesTheCause()
{
    // Root ignores a folder's permissions, not a read-only file system.
    const ScratchMount readOnly(m_tmp.filePath(QStringLiteral("ro")), "size=1m", MS_RDONLY);
    if (!readOnly.mounted())
        QSKIP("mounting a read-only file system needs root");
    // The second name needs a folder that does not exist. Making that folder is what fails there,
    // and the error must still give the same cause and the path of the file.
    for (const QString &name : {QStringLiteral("a.png"), QStringLiteral("sub/b.png")}) {
        const QString path = QDir(readOnly.path()).filePath(name);
        try {
            SafeOutputFile::writeBytes(path, "x");
            QFAIL("the write should fail");
        } catch (const FileWriteError &e) {
            QCOMPARE(e.cause(), FileWriteError::Cause::noPermission);
            QCOMPARE(e.osError(), EROFS);
            QCOMPARE(e.path(), path);
        }
    }
    QCOMPARE(everything(QDir(readOnly.path())), QStringList());
}

// The folder the result was to go into is a file now (or was removed by
// another program): the failure says the folder is gone.
void TestOutputFiles::folderGoneNamesTheCause()
{
    // A regular file stands where a folder is needed, so neither gone/out nor the result in it can
    // be made.
    const QString blocker = m_tmp.filePath(QStringLiteral("gone"));
    touch(blocker);
    const QString path = blocker + QStringLiteral("/out/r.pdf");
    try {
        SafeOutputFile::writeBytes(path, "x");
        QFAIL("the write should fail");
    } catch (const FileWriteError &e) {
        QCOMPARE(e.cause(), FileWriteError::Cause::folderMissing);
        QCOMPARE(e.path(), path);
    }
    // The file in the way is neither removed nor changed to make room.
    QCOMPARE(readAll(blocker), QByteArray("old"));
}

void TestOutputFiles::writeFailureCauses_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<FileWriteError::Cause>("cause");
    // A used-up quota counts as a full disk, and a path that runs through a regular file counts as
    // a missing folder. An error outside these groups, such as EIO, becomes "other".
    QTest::newRow("ENOSPC") << ENOSPC << FileWriteError::Cause::diskFull;
    QTest::newRow("EDQUOT") << EDQUOT << FileWriteError::Cause::diskFull;
    QTest::newRow("EACCES") << EACCES << FileWriteError::Cause::noPermission;
    QTest::newRow("EROFS") << EROFS << FileWriteError::Cause::noPermission;
    QTest::newRow("ENOENT") << ENOENT << FileWriteError::Cause::folderMissing;
    QTest::newRow("ENOTDIR") << ENOTDIR << FileWriteError::Cause::folderMissing;
    QTest::newRow("EIO") << EIO << FileWriteError::Cause::other;
}

void TestOutputFiles::writeFailureCauses()
{
    QFETCH(int, error);
    QFETCH(FileWriteError::Cause, cause);
    // Built directly from an error number, so causes that are hard to provoke on a real disk are
    // covered as well.
    const FileWriteError failure(QStringLiteral("/out/a.jpg"), error);
    QCOMPARE(failure.cause(), cause);
    QCOMPARE(failure.osError(), error);
    QVERIFY2(failure.message().contains(QStringLiteral("a.jpg")), qPrintable(failure.message()));
}

// Writers racing for one name each get a whole file of their own.
void TestOutputFiles::concurrentWritersEachGetAWholeFile()
{
    const QDir out(m_tmp.filePath(QStringLiteral("race")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    const QString path = out.filePath(QStringLiteral("r.jpg"));
    constexpr int writers = 8;
    // Sized before the threads start, so the vector never moves its elements. Each thread writes
    // only its own slot, which is why no lock is needed.
    std::vector<QString> written(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        // The index is captured by value: by reference, a thread could read it after the loop has
        // moved on.
        threads.emplace_back(
            [&, i] { written[size_t(i)] = SafeOutputFile::writeBytes(path, QByteArray(256 * 1024, char('a' + i))); });
    }
    // Every thread has to be finished before the names and files are read.
    for (std::thread &thread : threads)
        thread.join();
    QSet<QString> names;
    for (int i = 0; i < writers; ++i) {
        names.insert(written[size_t(i)]);
        // Writer 0 fills its file with 'a', writer 1 with 'b' and so on, so a mixed or shortened
        // file would show.
        QCOMPARE(readAll(written[size_t(i)]), QByteArray(256 * 1024, char('a' + i)));
    }
    // The set drops duplicates, so eight entries mean that no two writers were given the same
    // name.
    QCOMPARE(names.size(), writers);
    // Counts hidden files too: eight results and no part files.
    QCOMPARE(everything(out).size(), writers);
}

void TestOutputFiles::nameParts_data()
{
    // In each row stem and extension joined give the name again. That is why "a." has the
    // extension "." and not an empty one.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("extension");
    // clang-format off
    QTest::newRow("plain") << "a.png" << "a" << ".png";
    // Only the last dot splits, so a numbered name would be a.tar_1.gz.
    QTest::newRow("two dots") << "a.tar.gz" << "a.tar" << ".gz";
    QTest::newRow("leading dot only") << ".png" << ".png" << "";
    QTest::newRow("trailing dot") << "a." << "a" << ".";
    QTest::newRow("no dot") << "README" << "README" << "";
    // clang-format on
}

void TestOutputFiles::nameParts()
{
    QFETCH(QString, name);
    QFETCH(QString, stem);
    QFETCH(QString, extension);
    QCOMPARE(FileNameParts::of(name), (FileNameParts{stem, extension}));
}

void TestOutputFiles::normalizeFileName_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("defaultBase");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("empty request") << "pdf" << "merged" << "" << "merged.pdf";
    // The extension is compared without regard to case, and the spelling that was asked for is
    // kept.
    QTest::newRow("extension kept, any case") << "pdf" << "merged" << "report.PDF" << "report.PDF";
    // The wanted extension may come with or without its dot: ".pdf" here and "pdf" above lead to
    // the same ending.
    QTest::newRow("other extension replaced") << ".pdf" << "merged" << "notes.txt" << "notes.pdf";
    // The folder part of a request is dropped, and "dat" stands in when neither the wanted
    // extension nor the name offers one.
    QTest::newRow("no extension anywhere") << "" << "" << "a/b" << "b.dat";
    // A blank request falls back to the default base, whose own extension is replaced: photo.jpeg
    // becomes photo.png.
    QTest::newRow("default base with extension") << "png" << "photo.jpeg" << "  " << "photo.png";
    // clang-format on
}

void TestOutputFiles::normalizeFileName()
{
    QFETCH(QString, extension);
    QFETCH(QString, defaultBase);
    QFETCH(QString, requested);
    QFETCH(QString, expected);
    QCOMPARE(LiteOutputFileTarget::normalizeFileName(extension, defaultBase, requested), expected);
}

void TestOutputFiles::fileNameFromInput_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("given extension") << "png" << "/a/photo.jpeg" << "_converted" << "photo_converted.png";
    // A null string stands for "no extension given", and the input's own extension is used. The
    // suffix goes in front of it.
    QTest::newRow("input extension") << QString() << "/a/photo.jpeg" << "_c" << "photo_c.jpeg";
    QTest::newRow("no extension") << QString() << "/a/photo" << "_c" << "photo_c.dat";
    // clang-format on
}

void TestOutputFiles::fileNameFromInput()
{
    QFETCH(QString, extension);
    QFETCH(QString, input);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    // Only a null string becomes nullopt; an empty string that is not null would be passed on as a
    // given extension.
    const std::optional<QString> ext = extension.isNull() ? std::nullopt : std::optional<QString>(extension);
    QCOMPARE(LiteOutputFileTarget::fileNameFromInput(ext, input, suffix), expected);
    // The same name must come out when the whole target is built, placed in the given folder
    // instead of the input's.
    QCOMPARE(LiteOutputFileTarget::fromInput(input, QStringLiteral("/out"), suffix, ext).expectedPath(),
             QStringLiteral("/out/") + expected);
}

void TestOutputFiles::basePath_data()
{
    // Built with the identifier the code itself reports, so the rows do not depend on its value.
    const QString suffix = QStringLiteral("Library/Containers/%1/Data").arg(AppDir::bundleIdentifier());
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("plain home") << "/home/u" << "/home/u/" + suffix;
    // The path is cleaned before the suffix is added: the double slash collapses, "." drops out
    // and "x/.." cancels, leaving /home/u.
    QTest::newRow("messy home") << "/home//u/./x/.." << "/home/u/" + suffix;
    // A home that already ends in the container path is kept as it is; adding the suffix again
    // would nest one container in another.
    QTest::newRow("already the container") << "/Users/u/" + suffix << "/Users/u/" + suffix;
    // clang-format on
}

void TestOutputFiles::basePath()
{
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // HOME belongs to the whole process, so the old value is kept here and put back after the
    // checks for the tests that follow.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    QCOMPARE(AppDir::basePath(), std::optional<QString>(expected));
    // The agent folder is derived from the same base, so it follows the changed HOME as well.
    QCOMPARE(AppDir::nodeAgentDir(), std::optional<QString>(expected + QStringLiteral("/node_agent")));
    qputenv("HOME", saved);
}

void TestOutputFiles::ensureBasePathCreatesTmp()
{
    const QByteArray saved = qgetenv("HOME");
    // This home does not exist yet, so the whole chain of folders down to tmp has to be made by
    // the call.
    qputenv("HOME", m_tmp.filePath(QStringLiteral("home")).toUtf8());
    const auto base = AppDir::ensureBasePath();
    QVERIFY(base);
    QVERIFY(QFileInfo(*base + QStringLiteral("/tmp")).isDir());
    qputenv("HOME", saved);
}

// A class with Q_OBJECT declared in a .cpp file needs its moc output included in that same file,
// after the class.
APP_TEST(TestOutputFiles)
#include "test_output_files.moc"
