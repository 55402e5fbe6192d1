/*
 * Drives the file hash page from picking a file to its digests, checking, copying, clearing and
 * drawing them. A test queues a path in the fake file picker, starts `selectFile` and waits for
 * the task, then reads the page through its accessors and through child widgets found by their
 * debug keys. The answer has to be queued before the selection starts. The fake platform is shared
 * by all tests and reset before each row, while every test builds its own container and page. Two
 * tests leave the calculation running on purpose, to watch the event loop turn meanwhile and to
 * delete the page under the worker.
 */
#include "core/async/background.h"
#include "core/debug/keys/document_tools.h"
#include "core/widgets/tools/tool_style.h"
#include "features/document_tools/ui/pages/file_hash/file_hash_page.h"
#include "features/document_tools/ui/pages/file_hash/file_hash_widgets.h"
#include "page_test_support.h"
#include "support/app_test.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QAccessible>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace {

// A file of `size` bytes that takes no disk space.
QString sparseFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    // Only the length is set and no data is written, so a file system with sparse files stores no
    // blocks for it. Reading it back gives zeros at the full length.
    const QString path = dir.filePath(name);
    QFile file(path);
    // `QVERIFY` returns without a value and so cannot be used in a function that returns a string;
    // a fixture that cannot be made ends the run instead.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make sparse fixture");
    return path;
}

// The result rows in the order they show, and their parts found by their keys.
QList<FileHashRow *> hashRows(FileHashPage &page)
{
    // The search starts at the results widget, which must exist. It exists even while it is
    // hidden, so this also works before a file has been hashed.
    return page.findChild<FileHashResults *>()->findChildren<FileHashRow *>();
}

// Gives null when the row has no child with both this type and this object name. The callers here
// use the result without a check.
template <typename Part>
Part *rowPart(const FileHashRow *row, const QString &key)
{
    return row->findChild<Part *>(key);
}

QString rowLabel(const FileHashRow *row)
{
    return rowPart<QLabel>(row, MCPDebugKeys::fileHashLabel())->text();
}

// Joins each row to `label=value`, for example `CRC32=CBF43926`, so a single comparison covers
// labels, values and row order.
QStringList rowValues(FileHashPage &page)
{
    QStringList values;
    for (const FileHashRow *row : hashRows(page))
        values << rowLabel(row) + QLatin1Char('=')
                      + rowPart<QPlainTextEdit>(row, MCPDebugKeys::fileHashValue())->toPlainText();
    return values;
}

// The selector's parts, found by their keys.
QWidget *hashSelectorPart(FileHashPage &page, const char *name)
{
    return page.findChild<FileHashSelector *>()->findChild<QWidget *>(QString::fromLatin1(name));
}

QToolButton *hashSelectorButton(FileHashPage &page, const char *name)
{
    return qobject_cast<QToolButton *>(hashSelectorPart(page, name));
}

// A text the selector shows; empty while it is hidden.
QString hashSelectorText(FileHashPage &page, const char *name)
{
    const auto *label = qobject_cast<QLabel *>(hashSelectorPart(page, name));
    // `isHidden` is true only for a widget hidden itself, not for one whose window was never
    // shown. That lets tests read the texts of a page they do not show.
    return label && !label->isHidden() ? label->text() : QString();
}

// The buttons sit under the file's name rather than beside it.
bool hashSelectorIsCompact(FileHashPage &page)
{
    // Both positions are mapped into the selector because the two widgets may have different
    // parents. With the name at y 10 and 20 high, its lower edge is at 30, and the buttons count
    // as below it from y 30 on.
    const QWidget *name = hashSelectorPart(page, MCPDebugKeys::text::fileHashFileName);
    const QWidget *actions = hashSelectorPart(page, MCPDebugKeys::text::fileHashFileActions);
    return actions->mapTo(page.findChild<FileHashSelector *>(), QPoint()).y()
           >= name->mapTo(page.findChild<FileHashSelector *>(), QPoint(0, name->height())).y();
}

} // namespace

class TestFileHashPage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Screens::applyLook(); }
    // QtTest calls `init` before every row of every test, so picker answers, recorded requests and
    // clipboard text do not carry over from one to the next.
    void init() { PageTestSupport::resetPlatform(m_platform); }
    void digitsFile();
    void selectorAsksForWhatIsClicked();
    void verify_data();
    void verify();
    void copyNamesRow();
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
    void valuesShowWhole_data();
    void valuesShowWhole();
    void formatFileSize_data();
    void formatFileSize();
    void failingReadKeepsSelection();
    void largeFileKeepsWindowResponsive();
    void closingStopsWorker();
    void screens();

private:
    // The tests' side of the platform: they queue answers in its file picker and read back the
    // requests and the clipboard text.
    FakePlatform m_platform;
};

void TestFileHashPage::digitsFile()
{
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("digits.txt")), "123456789");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    // The page is never shown in this test, so `isVisible` would be false throughout.
    // `isVisibleTo` asks whether the widget would show if the page did.
    QVERIFY(!page.findChild<FileHashResults *>()->isVisibleTo(&page));
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.selectFile());
    const FilePickRequest request = m_platform.filePicker->fileRequests.constLast();
    QVERIFY(request.extensions.isEmpty());
    QCOMPARE(request.title, QStringLiteral("Select File"));
    QVERIFY(page.result());
    // Digests of the nine ASCII bytes `123456789`, for which CBF43926 is the usual CRC-32 check
    // value. The order is the order on screen, and only the CRC is in upper case.
    QCOMPARE(
        rowValues(page),
        (QStringList{
            "MD5=25f9e794323b453885f5181f1b624d0b", "SHA-1=f7c3bc1d808e04732adf679965ccc34ca7ae3441",
            "SHA-256=15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225",
            "SHA-512="
            "d9e6762dd1c8eaf6d61b3c6192fc408d4d6d5f1176d0c29169bc24e71c3f274ad27fcd5811b313d681f7e55ec02d73d499c95455b6"
            "b5bb503acf574fba8ffe85",
            "CRC32=CBF43926"}));
    QCOMPARE(hashSelectorText(page, MCPDebugKeys::text::fileHashFileName), QStringLiteral("digits.txt"));
    QCOMPARE(hashSelectorText(page, MCPDebugKeys::text::fileHashFileSize), QStringLiteral("9 B"));
    QVERIFY(page.findChild<FileHashResults *>()->isVisibleTo(&page));
    QVERIFY(page.findChild<FileHashVerifyBox *>()->isVisibleTo(&page));
    // Clear returns to the prompt.
    hashSelectorButton(page, MCPDebugKeys::text::fileHashClear)->click();
    // Clearing takes effect within the click: path, result and rows are gone without a turn of the
    // event loop.
    QVERIFY(!page.selectedPath());
    QVERIFY(!page.result());
    QVERIFY(!page.findChild<FileHashResults *>()->isVisibleTo(&page));
}

// The selector only asks; the page connects the asking to picking, hashing
// and clearing.
void TestFileHashPage::selectorAsksForWhatIsClicked()
{
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashSelector selector(container, toolKitTheme(container));
    // The spies have to be attached before the first click, since they record only what is emitted
    // after that.
    QSignalSpy selects(&selector, &FileHashSelector::selectRequested);
    QSignalSpy recalculations(&selector, &FileHashSelector::recalculateRequested);
    QSignalSpy clears(&selector, &FileHashSelector::clearRequested);
    PageTestSupport::buttonWithText<QPushButton>(&selector, QStringLiteral("Select File"))->click();
    // Puts a file into the selector before its recalculate and clear buttons are used; the select
    // button above works without one.
    selector.setState(QStringLiteral("a.bin"), QStringLiteral("1 B"), false);
    selector.findChild<QToolButton *>(MCPDebugKeys::fileHashRecalculate())->click();
    selector.findChild<QToolButton *>(MCPDebugKeys::fileHashClear())->click();
    // One click each and one signal each: no button may set off another's request as well.
    QCOMPARE(selects.size(), 1);
    QCOMPARE(recalculations.size(), 1);
    QCOMPARE(clears.size(), 1);
}

void TestFileHashPage::verify_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("outcome");
    // The SHA-256 of `123456789`, the content that `verify` writes to its file, so the rows differ
    // only in how the digest is typed.
    const QString sha256 = QStringLiteral("15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225");
    // clang-format off
    QTest::newRow("upper sha256 with white space around")
        << QStringLiteral("  \n") + sha256.toUpper() + QStringLiteral(" \n") << "Match found. Hash type: SHA-256"
        << int(FileHashPage::VerifyOutcome::matched);
    // The page shows the CRC in upper case, so typing it in lower case shows that case is ignored
    // here too. The message names the algorithm that matched, which the user never has to choose.
    QTest::newRow("lower crc32") << "cbf43926"
                                 << "Match found. Hash type: CRC32" << int(FileHashPage::VerifyOutcome::matched);
    // Only white space around the value is dropped. A space inside it stays and makes it a
    // different value.
    QTest::newRow("inner space") << "cbf4 3926"
                                 << "Hash value does not match" << int(FileHashPage::VerifyOutcome::notMatched);
    // The whole input is compared as a digest, so a prefix naming the algorithm is not understood,
    // even in front of the right value.
    QTest::newRow("algorithm prefix") << QStringLiteral("sha256:") + sha256 << "Hash value does not match"
                                      << int(FileHashPage::VerifyOutcome::notMatched);
    // clang-format on
}

void TestFileHashPage::verify()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("digits.txt")), "123456789");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.selectFile());
    FileHashVerifyBox *box = page.findChild<FileHashVerifyBox *>();
    // The thin border is the resting state. It becomes 2 with a message, whether that reports a
    // match or a mismatch, and goes back to 1 without one.
    QCOMPARE(box->borderWidth(), 1);
    box->input()->setPlainText(input);
    // Read straight after the text is set, so checking has to happen on the text change itself,
    // without a button or a delay.
    QCOMPARE(int(page.verifyOutcome()), outcome);
    QCOMPARE(page.verifyMessage(), std::optional(message));
    QVERIFY(box->showsMessage());
    QCOMPARE(box->messageText(), message);
    QCOMPARE(box->borderWidth(), 2);
    // Emptying the field removes the message and the thick border.
    box->input()->clear();
    QVERIFY(!page.verifyMessage());
    QVERIFY(!box->showsMessage());
    QCOMPARE(box->borderWidth(), 1);
    // White space alone counts as an empty field, not as a value that fails to match.
    box->input()->setPlainText(QStringLiteral("   "));
    QVERIFY(!page.verifyMessage());
}

void TestFileHashPage::copyNamesRow()
{
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("digits.txt")), "123456789");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.selectFile());
    // Index 1 is SHA-1, by the row order that `digitsFile` fixes.
    FileHashRow *sha1 = hashRows(page).at(1);
    QCOMPARE(rowPart<QToolButton>(sha1, MCPDebugKeys::fileHashCopy())->toolTip(), QStringLiteral("Copy"));
    rowPart<QToolButton>(sha1, MCPDebugKeys::fileHashCopy())->click();
    // The clipboard gets the bare digest. The label goes only into the notice, so the copied text
    // can be pasted into the verify field as it is.
    QCOMPARE(m_platform.clipboard->currentText, QStringLiteral("f7c3bc1d808e04732adf679965ccc34ca7ae3441"));
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->message, QStringLiteral("SHA-1 copied to clipboard"));
}

void TestFileHashPage::fieldsAreNamedByTheirLabels_data()
{
    // Two languages, because the spoken names have to change with the translated labels; a name
    // fixed in one language would fail the other row.
    QTest::addColumn<QString>("language");
    QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

// A screen reader reads each digest and the verify field under the label
// the screen shows beside or above it.
void TestFileHashPage::fieldsAreNamedByTheirLabels()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("digits.txt")), "123456789");
    ProviderContainer container(Screens::languageOverrides(language));
    FileHashPage page(container);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.selectFile());
    // Asks the accessibility layer rather than the widget's own property, so it gets the name a
    // screen reader would be given. Without an interface the result is empty, which then fails the
    // comparison.
    const auto spoken = [](QWidget *widget) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    };
    const QList<FileHashRow *> rows = hashRows(page);
    // Without this count an empty list would let the loop below pass without checking anything.
    QCOMPARE(rows.size(), 5);
    for (const FileHashRow *row : rows)
        QCOMPARE(spoken(rowPart<QPlainTextEdit>(row, MCPDebugKeys::fileHashValue())), rowLabel(row));
    const QString verifyName = spoken(page.findChild<FileHashVerifyBox *>()->input());
    // An empty name has to be ruled out first, so that the search among the visible texts means
    // something.
    QVERIFY(!verifyName.isEmpty());
    QVERIFY2(Screens::visibleTexts(&page).contains(verifyName), qPrintable(verifyName));
}

void TestFileHashPage::valuesShowWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("medium") << 900;
    QTest::newRow("narrow") << 560;
}

void TestFileHashPage::valuesShowWhole()
{
    QFETCH(int, width);
    QTemporaryDir dir;
    const QString path = PageTestSupport::writeFile(dir.filePath(QStringLiteral("digits.txt")), "123456789");
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    page.resize(width, 850);
    page.show();
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.selectFile());
    // Layout changes arrive as posted events, so sizes read before the loop has turned could be
    // old ones. The second pass handles what the first may have set off.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QList<FileHashRow *> rows = hashRows(page);
    // The first row's font is the reference. A row that shrank its text to make a long digest fit
    // would differ from it.
    const QFont font = rowPart<QPlainTextEdit>(rows.first(), MCPDebugKeys::fileHashValue())->font();
    for (FileHashRow *row : rows) {
        QPlainTextEdit *field = rowPart<QPlainTextEdit>(row, MCPDebugKeys::fileHashValue());
        // One font for every value; nothing scrolls, every line is inside the field.
        QCOMPARE(field->font(), font);
        QVERIFY(!field->horizontalScrollBar()->isVisible());
        QVERIFY(!field->verticalScrollBar()->isVisible());
        // A digest is a single paragraph that may wrap, so the end of the last block is the end of
        // the whole text. SHA-512, with 128 characters, is the hardest to fit.
        const QRectF last = field->document()->documentLayout()->blockBoundingRect(field->document()->lastBlock());
        QVERIFY2(
            last.bottom() <= field->viewport()->height() + 1,
            qPrintable(rowLabel(row) + QStringLiteral(" %1 > %2").arg(last.bottom()).arg(field->viewport()->height())));
        // Checks the width as the lines above check the height. Both allow one pixel, since text
        // is measured in fractions and widgets in whole pixels.
        QVERIFY(field->document()->idealWidth() <= field->viewport()->width() + 1);
        // A field could fit inside its row while the row itself ran past the results area, so the
        // row's right edge is checked too.
        QVERIFY(row->geometry().right() <= page.findChild<FileHashResults *>()->width());
    }
    // The verify field holds one pasted value without a scroll bar.
    page.findChild<FileHashVerifyBox *>()->input()->setPlainText(page.result()->sha256);
    QCoreApplication::processEvents();
    QVERIFY(!page.findChild<FileHashVerifyBox *>()->input()->verticalScrollBar()->isVisible());
    QVERIFY(!page.findChild<FileHashVerifyBox *>()->input()->horizontalScrollBar()->isVisible());
    if (width == 900)
        QVERIFY(Screens::shoot(&page, QStringLiteral("file_hash_values_900.png")));
}

void TestFileHashPage::formatFileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    // The unit changes exactly at 1024, and from there on two decimals are shown; plain bytes have
    // none.
    QTest::newRow("1024") << qint64(1024) << "1.00 KB";
    QTest::newRow("1536") << qint64(1536) << "1.50 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1.00 MB";
    // The unit is picked from the byte count before rounding. One byte short of 1 GB is still in
    // MB, and 1023.999999 rounds to `1024.00`.
    QTest::newRow("1073741823") << qint64(1073741823) << "1024.00 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1.00 GB";
}

void TestFileHashPage::formatFileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatBytes(bytes, FileHashPage::fileSizeStyle), text);
}

void TestFileHashPage::failingReadKeepsSelection()
{
    QTemporaryDir dir;
    // Only a path is made here, not a file, so the picker hands over a name that cannot be read.
    const QString path = dir.filePath(QStringLiteral("later.bin"));
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    m_platform.filePicker->answers.push_back({path});
    waitForTask(page.selectFile());
    // The path is kept although hashing failed, which is what lets recalculate try again without a
    // new pick.
    QCOMPARE(page.selectedPath(), std::optional(path));
    QVERIFY(!page.result());
    QVERIFY(!page.findChild<FileHashResults *>()->isVisibleTo(&page));
    QCOMPARE(hashSelectorText(page, MCPDebugKeys::text::fileHashFileName), QStringLiteral("later.bin"));
    // The size is not known while the file cannot be read, so the selector shows none rather than
    // `0 B`.
    QVERIFY(hashSelectorText(page, MCPDebugKeys::text::fileHashFileSize).isEmpty());
    const std::optional<AppFeedbackEvent> event = PageTestSupport::notice(container);
    QVERIFY(event);
    QCOMPARE(event->severity, AppFeedbackSeverity::error);
    QCOMPARE(event->message, QStringLiteral("Hash calculation failed: No such file or directory"));
    // Recalculate tries again.
    PageTestSupport::writeFile(path, QByteArray());
    // No new answer is queued for the picker: the retry works from the kept path.
    hashSelectorButton(page, MCPDebugKeys::text::fileHashRecalculate)->click();
    // The click only starts the calculation, so the result has to be waited for.
    QTRY_VERIFY(page.result());
    // The MD5 of empty input. An empty file is a valid one with a real result, and its CRC of zero
    // is written with all eight digits.
    QCOMPARE(page.result()->md5, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(page.result()->crc32, QStringLiteral("00000000"));
    QCOMPARE(hashSelectorText(page, MCPDebugKeys::text::fileHashFileSize), QStringLiteral("0 B"));
}

void TestFileHashPage::largeFileKeepsWindowResponsive()
{
    QTemporaryDir dir;
    // 2 shifted left by 30 is 2147483648 bytes, shown as `2.00 GB` below. It does not fit in a
    // 32-bit `int`, so the shift has to be done in `qint64`.
    const QString path = sparseFile(dir, QStringLiteral("sparse.bin"), qint64(2) << 30);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    FileHashPage page(container);
    page.resize(1000, 800);
    page.show();
    int ticksWhileCalculating = 0;
    QTimer timer;
    timer.setInterval(5);
    // Ticks count only while the page is calculating, so those before and after cannot make up for
    // a blocked event loop.
    connect(&timer, &QTimer::timeout, &page, [&] {
        if (page.isCalculating())
            ++ticksWhileCalculating;
    });
    timer.start();
    m_platform.filePicker->answers.push_back({path});
    auto select = page.selectFile();
    // No event has been handled since `selectFile` was called, so the page is already busy when
    // that call returns.
    QVERIFY(page.isCalculating());
    // The spinner stands where recalculate and clear were.
    QVERIFY(hashSelectorPart(page, MCPDebugKeys::text::fileHashSpinner)->isVisible());
    QVERIFY(!hashSelectorButton(page, MCPDebugKeys::text::fileHashClear)->isVisible());
    QVERIFY(!hashSelectorButton(page, MCPDebugKeys::text::fileHashRecalculate)->isVisible());
    // The spinner goes once the calculation has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!hashSelectorPart(page, MCPDebugKeys::text::fileHashSpinner)->isVisible(), 120000);
    // The wait above keeps the event loop turning, and that is what lets the timer tick. Only
    // after it is the task itself waited for, so its work is over before the results are read.
    waitForTask(std::move(select));
    // Hashing on the window's own thread would hold up the timer for the whole file and leave this
    // near zero. Three ticks are few for 2 GB, so a quick machine passes as well.
    QVERIFY2(ticksWhileCalculating >= 3, qPrintable(QString::number(ticksWhileCalculating)));
    QVERIFY(page.result());
    QCOMPARE(hashSelectorText(page, MCPDebugKeys::text::fileHashFileSize), QStringLiteral("2.00 GB"));
    QVERIFY(!hashSelectorPart(page, MCPDebugKeys::text::fileHashSpinner)->isVisible());
    QVERIFY(hashSelectorButton(page, MCPDebugKeys::text::fileHashClear)->isVisible());
}

void TestFileHashPage::closingStopsWorker()
{
    QTemporaryDir dir;
    // Far more than a hash finishes in the wait below.
    const QString path = sparseFile(dir, QStringLiteral("huge.bin"), qint64(64) << 30);
    ProviderContainer container(Screens::languageOverrides(QStringLiteral("en_US")));
    // Made with `new` because the test deletes the page itself in the middle of the calculation.
    auto *page = new FileHashPage(container);
    m_platform.filePicker->answers.push_back({path});
    // The task is let go instead of being waited for, as the page it belongs to is about to
    // disappear.
    fireAndForget(page->selectFile());
    QVERIFY(page->isCalculating());
    // The worker must really be running before the page is deleted. Otherwise the later count of
    // zero could mean that it had never started.
    QTRY_VERIFY(backgroundPool()->activeThreadCount() > 0);
    delete page;
    // Ten seconds are far too few to hash 64 GB, so a count of zero in that time shows that the
    // worker was stopped and did not finish.
    QTRY_COMPARE_WITH_TIMEOUT(backgroundPool()->activeThreadCount(), 0, 10000);
    // The late end of the calculation touched nothing and published nothing.
    QVERIFY(!PageTestSupport::notice(container));
}

void TestFileHashPage::screens()
{
    QTemporaryDir dir;
    // 1536 bytes, which the page's size style writes as `1.50 KB`, a size with decimals for the
    // pictures.
    const QString path =
        PageTestSupport::writeFile(dir.filePath(QStringLiteral("release-notes-2024.pdf")), QByteArray(1536, 'x'));
    for (const QString &tag : Screens::languageTags()) {
        for (const bool dark : {false, true}) {
            // Every language is drawn in the light look, but the dark one only in `zh_CN`.
            if (dark && tag != QLatin1String("zh_CN"))
                continue;
            // The look is applied before the container and page are built, so the page starts out
            // in it.
            Screens::applyLook(dark);
            ProviderContainer container(Screens::languageOverrides(tag));
            FileHashPage page(container);
            page.resize(1280, 850);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            const QString suffix = tag + (dark ? QStringLiteral("_dark") : QString());
            // The empty page is drawn before the picker gets its answer, and only in the light
            // look.
            if (!dark)
                QVERIFY(PageTestSupport::shootSettled(&page, QStringLiteral("file_hash_empty_%1.png").arg(suffix)));
            m_platform.filePicker->answers.push_back({path});
            waitForTask(page.selectFile());
            // The page's own digest in upper case is a match, so the picture includes the verify
            // message.
            page.findChild<FileHashVerifyBox *>()->input()->setPlainText(page.result()->sha256.toUpper());
            if (tag == QLatin1String("en_US")) {
                const QStringList texts = Screens::visibleTexts(&page);
                // Catches texts left untranslated in English. The failure prints every visible
                // text, so the stray one can be found.
                QVERIFY2(!Screens::hasHan(texts.join(QLatin1Char(' '))), qPrintable(texts.join(QLatin1Char('|'))));
            }
            QVERIFY(PageTestSupport::shootSettled(&page, QStringLiteral("file_hash_%1.png").arg(suffix)));
            if (tag == QLatin1String("zh_CN") && !dark) {
                page.findChild<FileHashVerifyBox *>()->input()->setPlainText(QStringLiteral("not a hash"));
                page.resize(560, 850);
                // The selector changes its arrangement only after the resize has been handled, so
                // the test waits for it before looking at the rows.
                QTRY_VERIFY(hashSelectorIsCompact(page));
                PageTestSupport::settle();
                for (FileHashRow *row : hashRows(page))
                    QVERIFY(row->isCompactLayout());
                QVERIFY(PageTestSupport::shootSettled(&page, QStringLiteral("file_hash_narrow.png")));
            }
        }
    }
    // Leaves the light look in place, whichever pass of the loop came last.
    Screens::applyLook(false);
}

APP_TEST(TestFileHashPage)
#include "test_file_hash_page.moc"
