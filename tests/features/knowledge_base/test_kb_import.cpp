/*
 * Covers the way of a file into a knowledge base: type and icon lookup, the consent question, the
 * submitters for files and folders, and the import dialog that joins them. The consent and
 * submitter tests call the real functions with a FakeImportService that records attempts and can
 * fail a set number of times. Most dialog tests put a Recorder in place of consent and submission.
 * An approved import asks for consent, closes the dialog and then submits, with one operation id
 * running through the whole way. The wiring test also checks that the progress watcher, the file
 * list and the feedback react to a submission.
 */
#include "core/debug/keys/core.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/knowledge_base/data/services/local_path_source.h"
#include "features/knowledge_base/presentation/providers/ingest_progress_providers.h"
#include "features/knowledge_base/presentation/providers/kb_file_providers.h"
#include "features/knowledge_base/ui/import/import_drop_zone.h"
#include "features/knowledge_base/ui/import/import_file_list.h"
#include "features/knowledge_base/ui/import/kb_import_dialog.h"
#include "file_pool_test_support.h"
#include "import_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <memory>

using State = ImportDataProcessingConsentState;

namespace {

// Keeps the order of the list, so comparisons also check how the dialog sorts.
QStringList namesOf(const QList<PendingFile> &files)
{
    QStringList names;
    for (const PendingFile &file : files)
        names << file.name;
    return names;
}

QStringList pathsOf(const std::vector<LocalPathEntry> &entries)
{
    QStringList paths;
    for (const LocalPathEntry &entry : entries)
        paths << entry.path;
    // The order in which a directory is walked is not fixed, so the paths are sorted. Expected
    // lists have to be sorted too.
    paths.sort();
    return paths;
}

QPushButton *buttonIn(QWidget *dialog, const QString &key)
{
    // A missing dialog and a missing button both give null.
    return dialog ? dialog->findChild<QPushButton *>(key) : nullptr;
}

QString titleOf(QWidget *dialog)
{
    auto *title = dialog ? dialog->findChild<QLabel *>(MCPDebugKeys::dialogTitle()) : nullptr;
    // Without a dialog or a title this is an empty string, so a comparison fails instead of
    // crashing.
    return title ? title->text() : QString();
}

// A consent requester and two submitters that record what they were given.
struct Recorder
{
    // Used up from the front, one per question. When none are left the answer is a refusal.
    QList<bool> consentAnswers;
    // Has an entry for refused questions too, since the id is noted before the answer is taken.
    QStringList consentIds;
    QStringList fileIds;
    QStringList folderIds;
    // One inner list per submission, so the outer size is the number of calls.
    QList<QList<PendingFile>> fileCalls;
    QList<QStringList> folderCalls;
    // Shows whether the dialog was still on screen at the moment the submitter ran, which cannot
    // be found out afterwards.
    QList<bool> frameOpenAtSubmit;
    // Set by tests that care about the closing. It turns null by itself when the dialog is
    // deleted.
    QPointer<ResponsiveDialog> frame;
    // Given back by both submitters. A default result unless the test fills it in.
    UploadResult answer;

    // The functions capture this recorder, so it has to outlive the container. Tests declare it
    // first for that reason.
    std::vector<Override> overrides()
    {
        return {
            kbImportConsentRequesterProvider.overrideWithValue(
                [this](QPointer<QWidget>, QString, QString operationId) -> QCoro::Task<bool> {
                    consentIds << operationId;
                    const bool approved = consentAnswers.isEmpty() ? false : consentAnswers.takeFirst();
                    co_return approved;
                }),
            kbSelectedFilesSubmitterProvider.overrideWithValue(
                [this](QList<PendingFile> files, QString, QString operationId) -> QCoro::Task<UploadResult> {
                    fileIds << operationId;
                    fileCalls << files;
                    // A frame that is unset, deleted or hidden is recorded as closed.
                    frameOpenAtSubmit << (frame && frame->isVisible());
                    const UploadResult result = answer;
                    co_return result;
                }),
            kbDirectorySubmitterProvider.overrideWithValue(
                [this](QStringList paths, QString, QString operationId) -> QCoro::Task<UploadResult> {
                    folderIds << operationId;
                    folderCalls << paths;
                    frameOpenAtSubmit << (frame && frame->isVisible());
                    const UploadResult result = answer;
                    co_return result;
                }),
            knowledgeImportLimitsLoaderProvider.overrideWithValue([]() -> QCoro::Task<KnowledgeImportLimits> {
                throw StateError(QStringLiteral("gRPC service unavailable"));
                // Not reached, but a co_return makes the lambda a coroutine. The exception
                // therefore ends up in the task, as a failed load would, and is not thrown at the
                // caller.
                co_return {};
            }),
        };
    }
};

// Plays a whole drag: the enter event comes first, as in a real drag, so the target can set its
// dragging state and the drop can end it.
void dropUrls(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns after the event has been handled, so the event and its data may live on
    // the stack. Posted events would outlive them.
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

class TestKBImport final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot ending in _data first and then runs its namesake once per row.
    void mimeTypes_data();
    void mimeTypes();
    void icons_data();
    void icons();
    void consentWithoutDialog_data();
    void consentWithoutDialog();
    void consentPending_data();
    void consentPending();
    void consentFailure();
    void fileSubmitterRetries();
    void folderScan();
    void folderScanWithoutEntries();
    void folderScanReleasesListing();
    void folderScanNestedRoots();
    void dialogListsDroppedFiles();
    void dialogDropWithFolder();
    void dialogDuplicates();
    void dialogOneFileUnderSeveralSpellings_data();
    void dialogOneFileUnderSeveralSpellings();
    void dialogSelection();
    void dialogLimitsAndEmptyImport();
    void dialogConsentErrorKeepsList();
    void operationIds();
    void wiring();
};

void TestKBImport::mimeTypes_data()
{
    // Column names and types have to match the QFETCH lines of the test.
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("mime");
    // clang-format off
    QTest::newRow("Md") << "Md" << "text/markdown";
    // Upper and mixed case rows show that the lookup ignores case.
    QTest::newRow("TIF") << "TIF" << "image/tiff";
    QTest::newRow("epub") << "epub" << "application/epub+zip";
    QTest::newRow("PDF") << "PDF" << "application/pdf";
    // Extensions without an entry of their own, and the empty one, get the generic binary type.
    QTest::newRow("docm") << "docm" << "application/octet-stream";
    QTest::newRow("pptx") << "pptx" << "application/octet-stream";
    QTest::newRow("empty") << "" << "application/octet-stream";
    // clang-format on
}

void TestKBImport::mimeTypes()
{
    QFETCH(QString, extension);
    QFETCH(QString, mime);
    QCOMPARE(getMimeType(extension), mime);
}

void TestKBImport::icons_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("icon");
    // clang-format off
    QTest::newRow("csv") << "csv" << "table_chart";
    QTest::newRow("htm") << "htm" << "language";
    // An extension without an icon of its own gets the plain file icon.
    QTest::newRow("zip") << "zip" << "insert_drive_file";
    QTest::newRow("pdf") << "pdf" << "picture_as_pdf";
    QTest::newRow("epub") << "epub" << "menu_book";
    // clang-format on
}

void TestKBImport::icons()
{
    QFETCH(QString, extension);
    QFETCH(QString, icon);
    PendingFile file;
    file.extension = extension;
    QCOMPARE(file.icon(), icon);
    // Pins the size of the accepted set, so adding or removing an extension has to be reflected
    // here.
    QCOMPARE(acceptedImportExtensions().size(), 21);
}

void TestKBImport::consentWithoutDialog_data()
{
    // The state travels as an int and is cast back in the test, which spares registering the enum
    // with Qt's type system.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("expected");
    QTest::newRow("not required") << int(State::notRequired) << true;
    QTest::newRow("approved") << int(State::approved) << true;
    QTest::newRow("denied") << int(State::denied) << false;
    // An unspecified state counts as a refusal: consent has to be given explicitly or not be
    // needed.
    QTest::newRow("unspecified") << int(State::unspecified) << false;
}

void TestKBImport::consentWithoutDialog()
{
    QFETCH(int, state);
    QFETCH(bool, expected);
    FakeImportService service;
    // One answer is enough, since none of these four states leads to a second question to the
    // service.
    service.prepareAnswers = {State(state)};
    QWidget parent;
    const bool answer = waitForTask(
        requestImportDataProcessingConsent(service, nullptr, &parent, QStringLiteral("kb"), QStringLiteral("op-1")));
    QCOMPARE(answer, expected);
    QCOMPARE(service.prepareOperationIds, QStringList{QStringLiteral("op-1")});
    // A parent was given, so a dialog could have opened. These states are decided without the
    // user.
    QVERIFY(!openDialog(&parent));
}

void TestKBImport::consentPending_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("expected");
    // The node agent decides, whatever the user pressed.
    QTest::newRow("agree, approved") << "kb-import-consent-approve" << int(State::approved) << true;
    QTest::newRow("agree, still pending") << "kb-import-consent-approve" << int(State::pending) << false;
    // The user cancels, but the second answer of the service is approved, and that one counts.
    QTest::newRow("cancel, approved") << "kb-import-consent-cancel" << int(State::approved) << true;
}

void TestKBImport::consentPending()
{
    QFETCH(QString, button);
    QFETCH(int, second);
    QFETCH(bool, expected);
    FakeImportService service;
    // The first answer opens the dialog, and the second is read after a button was pressed.
    service.prepareAnswers = {State::pending, State(second)};
    QWidget parent;
    parent.show();
    auto task =
        requestImportDataProcessingConsent(service, nullptr, &parent, QStringLiteral("kb"), QStringLiteral("op-2"));
    // The task has already run up to the point where it waits for the user, so the dialog is there
    // before anything waits for the task.
    ResponsiveDialog *dialog = openDialog(&parent);
    QVERIFY(dialog);
    QVERIFY(!dialog->barrierDismissible());
    // A tap outside must neither close the dialog nor trigger the second question, hence the
    // single id below.
    dialog->tapOutside();
    QVERIFY(dialog->isVisible());
    QCOMPARE(service.prepareOperationIds.size(), 1);
    buttonIn(dialog, button)->click();
    QCOMPARE(waitForTask(std::move(task)), expected);
    // Both questions carry the id of the same operation.
    QCOMPARE(service.prepareOperationIds, QStringList(2, QStringLiteral("op-2")));
}

void TestKBImport::consentFailure()
{
    FakeImportService service; // no answer: the question throws
    QWidget parent;
    parent.show();
    auto task =
        requestImportDataProcessingConsent(service, nullptr, &parent, QStringLiteral("kb"), QStringLiteral("op-3"));
    // The dialog is opened after a failure, which may take a turn of the event loop, so this
    // polls.
    QTRY_VERIFY(openDialog(&parent));
    ResponsiveDialog *dialog = openDialog(&parent);
    QCOMPARE(titleOf(dialog), QStringLiteral("无法确认数据处理授权"));
    dialog->findChild<QPushButton *>()->click();
    // An unanswered question counts as a refusal, so a failure cannot let an import through.
    QCOMPARE(waitForTask(std::move(task)), false);

    // Without the dialog nothing is shown.
    FakeImportService again;
    QCOMPARE(waitForTask(requestImportDataProcessingConsent(again, nullptr, nullptr, QStringLiteral("kb"),
                                                            QStringLiteral("op-4"))),
             false);
}

void TestKBImport::fileSubmitterRetries()
{
    FakeImportService service;
    // As many failures as there are attempts, so the submission as a whole fails.
    service.failuresLeft = 2;
    const QList<PendingFile> files{
        PendingFile{QStringLiteral("/d/a.pdf"), QStringLiteral("a.pdf"), 1, QStringLiteral("pdf"), true},
        PendingFile{QStringLiteral("/d/b.MD"), QStringLiteral("b.MD"), 2, QStringLiteral("md"), true},
        PendingFile{QStringLiteral("/d/c.txt"), QStringLiteral("c.txt"), 3, QStringLiteral("txt"), true}};
    const UploadResult result =
        waitForTask(submitFiles(service, files, QStringLiteral("kb-1"), QStringLiteral("op-files")));
    // No attempt was answered, so the three files count as failed and the outcome stays
    // unspecified.
    QCOMPARE(result.acceptedCount, 0);
    QCOMPARE(result.failedCount, 3);
    QCOMPARE(result.outcome, BatchSubmitOutcome::unspecified);
    QVERIFY(result.isFailure());
    QCOMPARE(service.attempts.size(), std::size_t(2));
    // The retry repeats the operation id and the full list. A path source partly read by the first
    // attempt must not be carried over to the second.
    for (const auto &attempt : service.attempts) {
        QCOMPARE(attempt.operationId, QStringLiteral("op-files"));
        QCOMPARE(attempt.knowledgeBaseId, QStringLiteral("kb-1"));
        QCOMPARE(attempt.batchSize, 1000);
        QCOMPARE(attempt.entries.size(), std::size_t(3));
        // The type follows from the extension regardless of its case, while the name keeps its
        // spelling.
        QCOMPARE(attempt.entries[1],
                 (LocalPathEntry{QStringLiteral("/d/b.MD"), QStringLiteral("b.MD"), QStringLiteral("text/markdown")}));
    }

    // A second attempt that succeeds answers its result.
    FakeImportService once;
    // The first attempt fails and the second succeeds, so the earlier failure leaves no mark on
    // the result.
    once.failuresLeft = 1;
    const UploadResult second = waitForTask(submitFiles(once, files, QStringLiteral("kb-1"), QStringLiteral("op")));
    QCOMPARE(second.acceptedCount, 3);
    QCOMPARE(once.attempts.size(), std::size_t(2));
}

void TestKBImport::folderScan()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("docs"));
    // The tree mixes upper and lower case extensions, a hidden folder and a nested one. Their
    // files are expected in the result.
    QVERIFY(writeFile(root + QStringLiteral("/a.PDF")));
    QVERIFY(writeFile(root + QStringLiteral("/sub/b.Md")));
    QVERIFY(writeFile(root + QStringLiteral("/.hidden/c.docx")));
    QVERIFY(writeFile(root + QStringLiteral("/sub/deeper/photo.JPEG")));
    // Not an accepted extension, so this file must be missing from the entries.
    QVERIFY(writeFile(root + QStringLiteral("/setup.exe")));
    // Links inside a scanned folder, to a file and to a folder, are not followed. Otherwise a.PDF
    // and the content of sub would be listed twice.
    QVERIFY(QFile::link(root + QStringLiteral("/a.PDF"), root + QStringLiteral("/link.pdf")));
    QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/linked-sub")));
    // A root may be a file itself and is then taken as it is.
    const QString fileRoot = dir.filePath(QStringLiteral("other/e.TXT"));
    QVERIFY(writeFile(fileRoot));
    const QString dangling = dir.filePath(QStringLiteral("dangling.pdf"));
    // A root whose target does not exist. It is passed first below, to show that the roots after
    // it are still scanned.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing.pdf")), dangling));

    FakeImportService service;
    service.failuresLeft = 2;
    const UploadResult result = waitForTask(
        streamSubmitDirectory(service, {dangling, root, fileRoot}, QStringLiteral("kb"), QStringLiteral("op-dir")));
    QCOMPARE(service.attempts.size(), std::size_t(2));
    const QStringList expected{root + QStringLiteral("/.hidden/c.docx"), root + QStringLiteral("/a.PDF"),
                               root + QStringLiteral("/sub/b.Md"), root + QStringLiteral("/sub/deeper/photo.JPEG"),
                               fileRoot};
    QStringList sorted = expected;
    sorted.sort();
    // Both attempts see the complete tree, so the scan starts again for the retry.
    for (const auto &attempt : service.attempts) {
        QCOMPARE(attempt.operationId, QStringLiteral("op-dir"));
        QCOMPARE(attempt.batchSize, 1000);
        QCOMPARE(pathsOf(attempt.entries), sorted);
    }
    const auto &entries = service.attempts.back().entries;
    const auto markdown = std::find_if(entries.begin(), entries.end(),
                                       [](const LocalPathEntry &e) { return e.name == QLatin1String("b.Md"); });
    QVERIFY(markdown != entries.end());
    QCOMPARE(markdown->mimeType, QStringLiteral("text/markdown"));
    // The number of files found is the number reported as failed: five in the tree and beside it,
    // without the links and setup.exe.
    QCOMPARE(result.failedCount, 5);
    QCOMPARE(result.acceptedCount, 0);
    // The count is shared by the scans as a whole, so zero means that both attempts have released
    // their directory listings.
    QCOMPARE(FolderScanPathSource::openListings(), 0);
}

void TestKBImport::folderScanWithoutEntries()
{
    QTemporaryDir dir;
    // A folder without an accepted file, joined below by a root that does not exist: the scan
    // yields nothing at all.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("only/tool.exe"))));
    FakeImportService service;
    service.failuresLeft = 2;
    const UploadResult result = waitForTask(streamSubmitDirectory(
        service, {dir.filePath(QStringLiteral("only")), dir.filePath(QStringLiteral("nothing-here"))},
        QStringLiteral("kb"), QStringLiteral("op")));
    // Nothing was read, yet the failed count is 1 and not 0, so the failed submission does not
    // look like an empty success.
    QCOMPARE(result.failedCount, 1);
    QVERIFY(service.attempts.back().entries.empty());
}

void TestKBImport::folderScanReleasesListing()
{
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("tree/f%1.txt").arg(i))));
    FakeImportService service;
    // The reader stops after two of the five files, which leaves the scan unfinished.
    service.readLimit = 2;
    service.failuresLeft = 2;
    const UploadResult result = waitForTask(streamSubmitDirectory(service, {dir.filePath(QStringLiteral("tree"))},
                                                                  QStringLiteral("kb"), QStringLiteral("op")));
    QCOMPARE(service.attempts.size(), std::size_t(2));
    QCOMPARE(service.attempts.back().entries.size(), std::size_t(2));
    // Open while the reader read, released once it stopped.
    QCOMPARE(service.attempts.back().openListingsWhileReading, 1);
    QCOMPARE(FolderScanPathSource::openListings(), 0);
    // Counts what one attempt read. It is neither the five files on disk nor the four reads of
    // both attempts together.
    QCOMPARE(result.failedCount, 2);
}

void TestKBImport::folderScanNestedRoots()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("docs"));
    QVERIFY(writeFile(root + QStringLiteral("/a.pdf")));
    QVERIFY(writeFile(root + QStringLiteral("/sub/b.txt")));
    FakeImportService service;
    // The roots overlap: a subfolder, its parent twice and a file inside the parent. Scanned one
    // by one, they would list the same files several times.
    waitForTask(streamSubmitDirectory(service,
                                      {root + QStringLiteral("/sub"), root, root + QStringLiteral("/a.pdf"), root},
                                      QStringLiteral("kb"), QStringLiteral("op")));
    QCOMPARE(pathsOf(service.attempts.back().entries),
             (QStringList{root + QStringLiteral("/a.pdf"), root + QStringLiteral("/sub/b.txt")}));
    // Roots inside another root are dropped, and a trailing slash makes no difference, so one root
    // remains.
    QCOMPARE(distinctImportRoots({root + QStringLiteral("/sub"), root, root + QStringLiteral("/"), root}),
             QStringList{root});
}

void TestKBImport::dialogListsDroppedFiles()
{
    FakePlatform platform;
    QTemporaryDir dir;
    // Five bytes of content each, which is the size checked below.
    for (const char *name : {"Zeta.pdf", "alpha.TXT", "setup.exe"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name)), "12345"));
    Recorder recorder;
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.resize(1280, 800);
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb-1"), QStringLiteral("手册"));
    auto *zone = dialog->findChild<ImportDropZone *>();
    // Of the four dropped addresses one is not a local file and one has an extension that is not
    // accepted, so two files remain.
    dropUrls(zone, {QUrl::fromLocalFile(dir.filePath(QStringLiteral("Zeta.pdf"))),
                    QUrl(QStringLiteral("https://example.invalid/remote.pdf")),
                    QUrl::fromLocalFile(dir.filePath(QStringLiteral("alpha.TXT"))),
                    QUrl::fromLocalFile(dir.filePath(QStringLiteral("setup.exe")))});
    QVERIFY(!zone->isDragging());
    // The scan runs on after the drop event, so this polls. The order ignores case: compared by
    // character code, "Zeta" would come before "alpha".
    QTRY_COMPARE(namesOf(dialog->files()), (QStringList{QStringLiteral("alpha.TXT"), QStringLiteral("Zeta.pdf")}));
    // The extension is stored in lower case although the file is named alpha.TXT.
    QCOMPARE(dialog->files().constFirst().extension, QStringLiteral("txt"));
    QCOMPARE(dialog->files().constFirst().size, 5);
    QVERIFY(!dialog->isScanning());
    // A drop without a folder fills the list and submits nothing yet.
    QVERIFY(recorder.folderCalls.isEmpty());
}

void TestKBImport::dialogDropWithFolder()
{
    FakePlatform platform;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("loose.pdf"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("folder/inside.pdf"))));
    Recorder recorder;
    recorder.consentAnswers = {true};
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb-1"), QStringLiteral("kb"));
    // Lets the recorder tell whether the dialog was still open when the submission started.
    recorder.frame = dialog->frame();
    const QStringList dropped{dir.filePath(QStringLiteral("loose.pdf")), dir.filePath(QStringLiteral("folder"))};
    waitForTask(dialog->handleDroppedPaths(dropped));
    // One folder in the drop is enough to send the whole drop to the folder submitter, the loose
    // file included. The list with its selection is bypassed.
    QCOMPARE(recorder.folderCalls, QList<QStringList>{dropped});
    QVERIFY(recorder.fileCalls.isEmpty());
    // The dialog closes after the consent and before the submission, so it does not stay open for
    // a long scan.
    QCOMPARE(recorder.frameOpenAtSubmit, QList<bool>{false});

    // The folder button takes the same way.
    FakePlatform again;
    // Scripts the folder that the picker will return.
    again.filePicker->answers = {{dir.filePath(QStringLiteral("folder"))}};
    Recorder second;
    second.consentAnswers = {true};
    ProviderContainer other(second.overrides());
    KBImportDialog *next = KBImportDialog::open(&window, other, QStringLiteral("kb-1"), QStringLiteral("kb"));
    waitForTask(next->pickFolderStream());
    QCOMPARE(second.folderCalls, QList<QStringList>{{dir.filePath(QStringLiteral("folder"))}});
}

void TestKBImport::dialogDuplicates()
{
    FakePlatform platform;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a.pdf"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("b.md"))));
    Recorder recorder;
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb"), QStringLiteral("kb"));
    const QString a = dir.filePath(QStringLiteral("a.pdf"));
    // Two scans of one file under way together list it once.
    auto first = dialog->scanPathsToList({a});
    // Started while the first scan is under way, so neither finds the file in the list at its
    // start. It also names the file twice itself.
    auto second = dialog->scanPathsToList({a, a, dir.filePath(QStringLiteral("b.md"))});
    QVERIFY(dialog->isScanning());
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    QCOMPARE(namesOf(dialog->files()), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.md")}));
    // The dialog stops scanning when the last of the overlapping scans is done, not with the
    // first.
    QVERIFY(!dialog->isScanning());
    // A listed file dropped again adds nothing.
    waitForTask(dialog->handleDroppedPaths({a}));
    QCOMPARE(dialog->files().size(), 2);

    // Picked files take the same scan; the picker is filtered to the accepted set.
    platform.filePicker->answers = {{a, dir.filePath(QStringLiteral("missing.txt"))}};
    // One picked file is already listed and the other does not exist, so the list stays at two.
    waitForTask(dialog->pickFiles());
    QCOMPARE(dialog->files().size(), 2);
    QCOMPARE(platform.filePicker->fileRequests.constFirst().extensions, acceptedImportExtensions());
}

void TestKBImport::dialogOneFileUnderSeveralSpellings_data()
{
    QTest::addColumn<QStringList>("spellings"); // relative to the temp dir; "link" is made beside a.pdf
    QTest::addColumn<bool>("dropped");          // dropped at once, or added by two scans
    // Four ways to reach one file: plain, with a dot segment, with a doubled slash and through a
    // symbolic link. Comparing the path text would take them for four files.
    const QStringList spellings{QStringLiteral("d/a.pdf"), QStringLiteral("d/./a.pdf"), QStringLiteral("/d/a.pdf"),
                                QStringLiteral("d/link.pdf")};
    // The spellings arrive in one call, so duplicates have to be found within the scan.
    QTest::newRow("one drop") << spellings << true;
    // Here the spellings arrive in separate scans, so duplicates have to be found against the
    // files already listed.
    QTest::newRow("one scan each") << spellings << false;
    // The link comes first and is kept as the listed path. It is not replaced by its target.
    QTest::newRow("link first") << QStringList{QStringLiteral("d/link.pdf"), QStringLiteral("d/a.pdf")} << true;
}

void TestKBImport::dialogOneFileUnderSeveralSpellings()
{
    QFETCH(QStringList, spellings);
    QFETCH(bool, dropped);
    FakePlatform platform;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("d/a.pdf"));
    QVERIFY(writeFile(target));
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("d/link.pdf"))));
    QStringList paths;
    for (const QString &spelling : std::as_const(spellings))
        paths << dir.path() + QLatin1Char('/') + spelling; // "/d/a.pdf" gives a doubled slash
    Recorder recorder;
    recorder.consentAnswers = {true};
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb"), QStringLiteral("kb"));
    if (dropped) {
        waitForTask(dialog->handleDroppedPaths(paths));
    } else {
        for (const QString &path : std::as_const(paths))
            waitForTask(dialog->scanPathsToList({path}));
    }
    // Listed once, under the spelling added first.
    QCOMPARE(dialog->files().size(), 1);
    // Compared with the path exactly as it was passed in: finding duplicates must not rewrite what
    // is listed.
    QCOMPARE(dialog->files().constFirst().path, paths.constFirst());
    waitForTask(dialog->startUploadSelected());
    QCOMPARE(recorder.fileCalls.size(), 1);
    QCOMPARE(recorder.fileCalls.constFirst().size(), 1);
    // The submission gets the same spelling as the list.
    QCOMPARE(recorder.fileCalls.constFirst().constFirst().path, paths.constFirst());
}

void TestKBImport::dialogSelection()
{
    FakePlatform platform;
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"one.pdf", "two.pdf", "three.pdf"}) {
        paths << dir.filePath(QString::fromLatin1(name));
        QVERIFY(writeFile(paths.constLast()));
    }
    Recorder recorder;
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb"), QStringLiteral("kb"));
    waitForTask(dialog->scanPathsToList(paths));
    QCheckBox *box = dialog->findChild<QCheckBox *>(MCPDebugKeys::kbImportSelectAll());
    // Newly scanned files start out selected, so the box is fully checked without a click.
    QCOMPARE(box->checkState(), Qt::Checked);
    // Deselects two of three files, which leaves the box in its partial state.
    dialog->toggle(0);
    dialog->toggle(1);
    QCOMPARE(dialog->selectedCount(), 1);
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    // From the partial state a click clears the selection. It takes the next click to select all
    // three.
    box->click();
    QCOMPARE(dialog->selectedCount(), 0);
    QCOMPARE(box->checkState(), Qt::Unchecked);
    box->click();
    QCOMPARE(dialog->selectedCount(), 3);
    QCOMPARE(box->checkState(), Qt::Checked);
    box->click();
    QCOMPARE(dialog->selectedCount(), 0);

    // Nothing is selected at this point, so the toggle selects just the third file and the removal
    // leaves two.
    dialog->toggle(2);
    // The control is looked up as a plain QWidget, which has no click(). Its slot is therefore
    // called by name through the meta object.
    dialog->findChild<QWidget *>(MCPDebugKeys::kbImportRemoveSelected())
        ->metaObject()
        ->invokeMethod(dialog->findChild<QWidget *>(MCPDebugKeys::kbImportRemoveSelected()), "click");
    QCOMPARE(dialog->files().size(), 2);
    dialog->clearList();
    QVERIFY(dialog->files().isEmpty());
}

void TestKBImport::dialogLimitsAndEmptyImport()
{
    FakePlatform platform;
    Recorder recorder;
    // The limits loader among these overrides throws, which leads to the text about unavailable
    // limits.
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb"), QStringLiteral("kb"));
    auto *limits = dialog->findChild<QLabel *>(MCPDebugKeys::kbImportCapacityUnavailable());
    // The limits are loaded as a task, so the label may take some turns of the event loop to
    // appear.
    QTRY_VERIFY(limits->isVisible());
    QCOMPARE(limits->text(), QStringLiteral("暂时无法读取导入容量限制，请稍后重试。"));
    // The loading text has to go when the failure text appears.
    QVERIFY(!dialog->findChild<QWidget *>(MCPDebugKeys::kbImportCapacityLoading())->isVisible());
    auto *submit = dialog->frame()->findChild<QPushButton *>(MCPDebugKeys::kbImportSubmit());
    QCOMPARE(submit->text(), QStringLiteral("导入 0 个文件"));
    QVERIFY(!submit->isEnabled());
    // Called directly, past the disabled button. With no file selected the method has to stop
    // before it asks for consent.
    waitForTask(dialog->startUploadSelected());
    QVERIFY(recorder.consentIds.isEmpty());
}

void TestKBImport::dialogConsentErrorKeepsList()
{
    // This edition: the real consent requester fails at the service.
    FakePlatform platform;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a.pdf"))));
    // Without overrides the real consent requester runs. It fails in this setup, which opens the
    // information dialog.
    ProviderContainer container;
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb"), QStringLiteral("kb"));
    waitForTask(dialog->scanPathsToList({dir.filePath(QStringLiteral("a.pdf"))}));
    // Not waited for yet: the task goes on only after the dialog below is closed, so waiting here
    // would not end.
    auto task = dialog->startUploadSelected();
    QTRY_VERIFY(openDialog(dialog));
    ResponsiveDialog *info = openDialog(dialog);
    QCOMPARE(titleOf(info), QStringLiteral("无法确认数据处理授权"));
    info->findChild<QPushButton *>()->click();
    waitForTask(std::move(task));
    // A failed question leaves the import dialog open with its file, so the user can try again.
    QVERIFY(dialog->frame()->isVisible());
    QCOMPARE(dialog->files().size(), 1);
}

void TestKBImport::operationIds()
{
    FakePlatform platform;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a.pdf"))));
    Recorder recorder;
    // The first import is refused, the second approved.
    recorder.consentAnswers = {false, true};
    ProviderContainer container(recorder.overrides());
    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb"), QStringLiteral("kb"));
    waitForTask(dialog->scanPathsToList({dir.filePath(QStringLiteral("a.pdf"))}));
    waitForTask(dialog->startUploadSelected());
    QCOMPARE(recorder.consentIds.size(), 1);
    // After the refusal nothing was submitted, and the file is still listed for the second try.
    QVERIFY(recorder.fileIds.isEmpty());
    waitForTask(dialog->startUploadSelected());
    QCOMPARE(recorder.consentIds.size(), 2);
    // An id stands for one press of the import button, so a new try gets a new one.
    QVERIFY(recorder.consentIds[0] != recorder.consentIds[1]);
    // The submission carries the id for which the consent was given, not one of its own.
    QCOMPARE(recorder.fileIds, QStringList{recorder.consentIds[1]});
    const QUuid id = QUuid::fromString(recorder.consentIds[1]);
    QVERIFY(!id.isNull());
    // Version 4, the random kind of UUID.
    QCOMPARE(id.version(), QUuid::Random);

    // Through the real submitter the service sees the same id on both attempts.
    FakeImportService service;
    // Makes both attempts fail, so there are two recorded ids to compare.
    service.failuresLeft = 2;
    const UploadResult result =
        waitForTask(submitFiles(service, recorder.fileCalls.constFirst(), QStringLiteral("kb"), recorder.fileIds[0]));
    QCOMPARE(result.failedCount, 1);
    QCOMPARE(service.attempts[0].operationId, recorder.fileIds[0]);
    QCOMPARE(service.attempts[1].operationId, recorder.fileIds[0]);
}

void TestKBImport::wiring()
{
    FakePlatform platform;
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a.pdf"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("b.pdf"))));
    Recorder recorder;
    recorder.consentAnswers = {true};
    // Two failed and none accepted, which has to show up as an error message at the end.
    recorder.answer.failedCount = 2;
    std::vector<Override> overrides = recorder.overrides();
    int watcherCalls = 0;
    overrides.push_back(kbIngestProgressWatcherProvider.overrideWithValue(
        [&watcherCalls](const QString &, const std::optional<QString> &) {
            // Counts subscriptions. A new one after the import shows that the progress is followed
            // afresh.
            ++watcherCalls;
            return Stream<IngestBatchProgress>();
        }));
    ProviderContainer container(std::move(overrides));
    int fileListChanges = 0;
    // The list and the progress are both listened to, as an open page would do. Without a listener
    // an invalidation would cause no change to count.
    auto fileList = container.listen(kbFileListProvider(QStringLiteral("kb-1")),
                                     [&fileListChanges](const auto *, const auto &) { ++fileListChanges; });
    auto progress = container.listen(ingestProgressProvider(QStringLiteral("kb-1")), [](const auto *, const auto &) {});
    // The first load has to settle before the counts are taken, or its own change could pass for
    // an effect of the import.
    QTRY_VERIFY(!container.read(kbFileListProvider(QStringLiteral("kb-1"))).isLoading());
    const int watcherBefore = watcherCalls;
    const int fileListBefore = fileListChanges;

    QWidget window;
    window.show();
    KBImportDialog *dialog = KBImportDialog::open(&window, container, QStringLiteral("kb-1"), QStringLiteral("kb"));
    recorder.frame = dialog->frame();
    waitForTask(
        dialog->scanPathsToList({dir.filePath(QStringLiteral("a.pdf")), dir.filePath(QStringLiteral("b.pdf"))}));
    // The frame may be deleted when it closes. The guarded pointer turns null then, and the check
    // below accepts a deleted frame as well as a hidden one.
    QPointer<ResponsiveDialog> frame = dialog->frame();
    waitForTask(dialog->startUploadSelected());
    QCOMPARE(recorder.frameOpenAtSubmit, QList<bool>{false});
    QCOMPARE(recorder.fileCalls.constFirst().size(), 2);
    QVERIFY(!frame || !frame->isVisible());
    // The import has to make the progress provider subscribe again and the file list load again.
    // The counts are compared with those taken before the dialog opened.
    QVERIFY(watcherCalls > watcherBefore);
    QVERIFY(fileListChanges > fileListBefore);
    const std::optional<AppFeedbackEvent> event = container.read(appFeedbackProvider);
    QVERIFY(event);
    // The submitter returned normally, so the error comes from the counts in its result and not
    // from an exception.
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    QCOMPARE(event->message, QStringLiteral("未能确认导入提交结果，请检查服务连接后重试"));
}

APP_TEST(TestKBImport)
#include "test_kb_import.moc"
