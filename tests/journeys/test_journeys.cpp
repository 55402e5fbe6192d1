#include "journey_driver.h"
#include "pdf_fixtures.h"
#include "support/app_test.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include <atspi/atspi.h>

#include <algorithm>
#include <memory>

using Journey::Match;
using Journey::Node;
using Journey::Program;
using Journey::Stopwatch;
using Journey::withRole;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString failure(Program &program, const QString &what)
{
    return what + QStringLiteral("\n--- what the window shows ---\n") + program.dump()
           + QStringLiteral("\n--- what the program printed last ---\n") + program.output().right(4000);
}

// The texts of the program's log files under its private HOME.
QString logText(const QString &home)
{
    QString text;
    QDirIterator it(home, {QStringLiteral("*.log")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        text += QString::fromUtf8(readAll(it.next()));
    return text;
}

// The mean lightness (0..255) of a screen region, read from the X server.
std::optional<double> screenLightness(const QString &display, const QRect &region)
{
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    import.setProcessEnvironment(env);
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(20000)) {
        import.kill();
        import.waitForFinished(1000);
        return std::nullopt;
    }
    QImage shot;
    if (!shot.loadFromData(import.readAllStandardOutput(), "PNG"))
        return std::nullopt;
    const QRect area = region.intersected(shot.rect());
    if (area.isEmpty())
        return std::nullopt;
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4) {
        for (int x = area.left(); x <= area.right(); x += 4) {
            sum += QColor(shot.pixel(x, y)).lightness();
            ++count;
        }
    }
    return sum / count;
}

QByteArray jpegOf(const QColor &from, const QColor &to, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 37) % width, (i * 53) % height, 30, 20), QColor::fromHsv((i * 29) % 360, 200, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 98);
    return bytes;
}

constexpr int kWait = 20000;

// A screen reader that follows the focus, in a process of its own: what it
// says for each focus, read through its own libatspi cache.
class FocusReader final
{
public:
    explicit FocusReader(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(FOCUS_READER), {});
    }
    ~FocusReader()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    Q_DISABLE_COPY_MOVE(FocusReader)

    bool waitReady()
    {
        return QTest::qWaitFor([this] { return heard().contains(QStringLiteral("ready")); }, kWait);
    }
    // Every line it printed so far.
    QStringList heard()
    {
        m_lines += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // One focus it heard: the name said, the role, the object and the role
    // of the window holding it.
    struct Focus
    {
        QString name;
        QString role;
        QString path;
        QString window;
    };
    // Every focus it heard so far, in order.
    QList<Focus> focuses()
    {
        QList<Focus> found;
        for (const QString &line : heard()) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() >= 5 && fields.constFirst() == QLatin1String("focus"))
                found << Focus{fields.at(1), fields.at(2), fields.at(3), fields.at(4)};
        }
        return found;
    }
    // The name it said for the latest focus.
    QString lastSaid()
    {
        const QList<Focus> all = focuses();
        return all.isEmpty() ? QString() : all.constLast().name;
    }

private:
    QProcess m_process;
    QString m_lines;
};

// What a reader said for each focus from `from` on, a mark before each one
// that is nameless or neither on `ours` nor in a dialog of the window (a
// picker); `stray` tells whether any was.
QStringList focusesSaid(const QList<FocusReader::Focus> &heard, qsizetype from, const QStringList &ours, bool &stray)
{
    QStringList said;
    stray = false;
    for (qsizetype i = from; i < heard.size(); ++i) {
        const FocusReader::Focus &focus = heard.at(i);
        const bool picker = focus.window == QLatin1String("dialog");
        const bool wrong = focus.name.isEmpty() || (!ours.contains(focus.path) && !picker);
        stray = stray || wrong;
        said << QStringLiteral("%1%2[%3]%4")
                    .arg(wrong ? QStringLiteral("!") : QString(), focus.name, focus.role,
                         picker ? QStringLiteral(" in the picker") : QString());
    }
    return said;
}

} // namespace

#define NEED(var, program, match, what)                                                                                \
    const std::optional<Node> var = (program).find(match, kWait);                                                      \
    if (!var)                                                                                                          \
        QFAIL(qPrintable(failure(program, what)));

// A notice that shows for a few seconds: looked for among the latest widgets.
#define NEED_NOTICE(var, program, match, what)                                                                         \
    const std::optional<Node> var = (program).findLatest(match, kWait);                                                \
    if (!var)                                                                                                          \
        QFAIL(qPrintable(failure(program, what)));

#define DO(program, expr, what)                                                                                        \
    if (!(expr))                                                                                                       \
        QFAIL(qPrintable(failure(program, what)));

// The program as a user starts it, driven through its window from outside.
class TestJourneys final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void pdfMerge_data();
    void pdfMerge();
    void pdfSplitAndExtract();
    void pdfPagesSayEngineMissing();
    void imageCompress_data();
    void imageCompress();
    void qrCodeRoundTrip();
    void markdownAsksBeforeLeaving();
    void markdownEditorLeavesByCtrlTab();
    void signInDialogReadsWithItsName();
    void settingsFollowAtOnce();
    void assistantGivesMessageBack();
    void keyboardReachesEveryTool_data();
    void keyboardReachesEveryTool();
    void typedPathKeepsTheKeyboard_data();
    void typedPathKeepsTheKeyboard();
    void runLeavesFocusOnItsControls_data();
    void runLeavesFocusOnItsControls();
    void keysMoveTheFocusStraight_data();
    void keysMoveTheFocusStraight();
    void screenReaderFollowsALiveLanguageSwitch();
    void runLeavesOneFocusedObject_data();
    void runLeavesOneFocusedObject();

private:
    // A program with a fresh private HOME; the journey's files are in m_files.
    // `language` is the desktop's: the program starts in it.
    std::unique_ptr<Program> launch(const QString &executable, const QString &name,
                                    const QString &language = QStringLiteral("zh_CN"));
    void openDocumentTool(Program &program, const QString &tool);
    void openImageTool(Program &program, const QString &tool);
    void report(const char *journey, const Stopwatch &watch);
    // Presses Tab until the focus is on an object that matches; the names
    // passed on the way go to `path`, and each stop to `atStop`.
    bool tabTo(Program &program, const Match &match, QStringList &path,
               const std::function<void(const Node &)> &atStop = {});
    // On the open settings page, chooses English in the language list.
    void chooseEnglish(Program &program);
    // Presses `keys` on the focused control and waits until the focus rests
    // on a match: true when the reader heard nothing else on the way (only
    // a picker's controls, where `answer` is typed into one that opens).
    bool pressLandsStraight(Program &program, FocusReader &reader, const QString &keys, const Match &landing,
                            const QString &answer, QString &heard);
    // Opens a catalogue's tool page with its card, as the keyboard journeys do.
    void openToolByCard(Program &program, const QString &catalogue, const QString &card,
                        const QString &back = QStringLiteral("返回"));
    // The same, then Tab to the control that adds input (its name starts so).
    void openToolAndTabTo(Program &program, const QString &catalogue, const QString &card, const QString &add);

    Journey::Desktop m_desktop;
    QTemporaryDir m_root;
    QString m_installed;
    QString m_withoutEngine;
    QString m_files;
    QStringList m_times;
    // What each program of the running journey printed, once it ended.
    QStringList m_printed;
};

void TestJourneys::initTestCase()
{
    // What cleanup() looks for in the programs' output.
    QCOMPARE(Journey::painterWarnings(QStringLiteral("started\n"
                                                     "QPainter::begin: A paint device can only be painted by one "
                                                     "painter at a time.\n"
                                                     "QPainter::setPen: Painter not active\n"
                                                     "done\n"))
                 .size(),
             2);
    QVERIFY(m_root.isValid());
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));

    // The program as `cmake --install` lays it out, and a copy without the engine.
    for (const QString &prefix : {QStringLiteral("installed"), QStringLiteral("no-engine")}) {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(ORVANE_BUILD_DIR),
                                                      QStringLiteral("--prefix"), m_root.filePath(prefix)});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }
    m_installed = m_root.filePath(QStringLiteral("installed/bin/Orvane"));
    m_withoutEngine = m_root.filePath(QStringLiteral("no-engine/bin/Orvane"));
    QVERIFY(QFileInfo::exists(m_installed));
    QVERIFY(QFileInfo::exists(m_root.filePath(QStringLiteral("installed/lib/libApp.so"))));
    QVERIFY(QFileInfo::exists(m_root.filePath(QStringLiteral("installed/lib/libpdf_engine.so"))));
    QVERIFY(QFile::remove(m_root.filePath(QStringLiteral("no-engine/lib/libpdf_engine.so"))));

    m_files = m_root.filePath(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(m_files));
    // Page widths tell the pages apart: 300-302 for the first file, 400-401 for the second.
    QVERIFY(writeAll(QDir(m_files).filePath(QStringLiteral("three.pdf")), makePdf(widthsFrom(300, 3))));
    QVERIFY(writeAll(QDir(m_files).filePath(QStringLiteral("two.pdf")), makePdf(widthsFrom(400, 2))));
    QVERIFY(writeAll(QDir(m_files).filePath(QStringLiteral("ten.pdf")), makePdf(widthsFrom(500, 10))));
    QVERIFY(writeAll(QDir(m_files).filePath(QStringLiteral("sunrise.jpg")),
                     jpegOf(QColor(250, 120, 40), QColor(30, 60, 200), 1600, 1200)));
    QVERIFY(writeAll(QDir(m_files).filePath(QStringLiteral("forest.jpg")),
                     jpegOf(QColor(20, 140, 60), QColor(230, 230, 90), 1400, 1000)));
}

// A journey fails on any painting complaint its programs printed, wherever
// it came from: a warning there is a widget drawing wrongly for the user.
void TestJourneys::cleanup()
{
    QStringList warnings;
    for (const QString &printed : std::as_const(m_printed))
        warnings << Journey::painterWarnings(printed);
    m_printed.clear();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestJourneys::cleanupTestCase()
{
    qInfo().noquote() << "journey run times:" << m_times.join(QStringLiteral(", "));
}

void TestJourneys::report(const char *journey, const Stopwatch &watch)
{
    m_times << QStringLiteral("%1 %2 s").arg(QString::fromLatin1(journey)).arg(watch.ms() / 1000.0, 0, 'f', 1);
    qInfo().noquote() << journey << "took" << watch.ms() << "ms";
}

std::unique_ptr<Program> TestJourneys::launch(const QString &executable, const QString &name, const QString &language)
{
    const QString home = m_root.filePath(QStringLiteral("home-") + name);
    QDir().mkpath(home);
    auto program = std::make_unique<Program>(m_desktop, executable, home, m_files);
    program->setEnvironment(QStringLiteral("LANG"), language + QStringLiteral(".UTF-8"));
    program->setEnvironment(QStringLiteral("LANGUAGE"), language);
    program->onEnded([this](const QString &output) { m_printed << output; });
    QString error;
    if (!program->start(&error)) {
        qWarning().noquote() << "launch failed:" << error;
        return nullptr;
    }
    return program;
}

void TestJourneys::openDocumentTool(Program &program, const QString &tool)
{
    NEED(documents, program, Journey::named(QStringLiteral("文档工具")), QStringLiteral("no 文档工具 destination"));
    DO(program, program.click(*documents), QStringLiteral("cannot open the document tools"));
    NEED(card, program, Journey::named(tool), QStringLiteral("no tool card ") + tool);
    DO(program, program.click(*card), QStringLiteral("cannot open ") + tool);
}

void TestJourneys::openImageTool(Program &program, const QString &tool)
{
    NEED(images, program, Journey::named(QStringLiteral("图片工具")), QStringLiteral("no image tools destination"));
    DO(program, program.click(*images), QStringLiteral("cannot open the image tools"));
    // Most cards lie below the fold: the catalogue's search brings one up.
    NEED(search, program, Journey::withRole(ATSPI_ROLE_TEXT), QStringLiteral("no search field"));
    DO(program, program.setText(*search, tool), QStringLiteral("cannot type the search"));
    NEED(card, program, Journey::named(tool), QStringLiteral("no tool card ") + tool);
    DO(program, program.click(*card), QStringLiteral("cannot open ") + tool);
}

void TestJourneys::openToolByCard(Program &program, const QString &catalogue, const QString &card, const QString &back)
{
    NEED(destination, program, Journey::named(catalogue), QStringLiteral("no destination ") + catalogue);
    DO(program, program.activate(*destination), QStringLiteral("cannot open ") + catalogue);
    // A card reads as a button: its press opens the page wherever it lies.
    NEED(opener, program, Journey::named(card, ATSPI_ROLE_PUSH_BUTTON), QStringLiteral("no tool card ") + card);
    DO(program, program.activate(*opener), QStringLiteral("cannot open ") + card);
    NEED(backButton, program, Journey::named(back, ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("the tool page did not open"));
}

void TestJourneys::openToolAndTabTo(Program &program, const QString &catalogue, const QString &card, const QString &add)
{
    openToolByCard(program, catalogue, card);
    if (QTest::currentTestFailed())
        return;
    QStringList path;
    DO(program, tabTo(program, Journey::nameStartsWith({add}), path),
       QStringLiteral("Tab never reaches %1: %2").arg(add, path.join(QStringLiteral(" > "))));
}

void TestJourneys::chooseEnglish(Program &program)
{
    const std::optional<Node> language = program.findBeside(QStringLiteral("语言"), ATSPI_ROLE_COMBO_BOX, kWait);
    DO(program, language.has_value(), QStringLiteral("no language list"));
    DO(program, program.click(*language), QStringLiteral("cannot open the language list"));
    NEED(english, program, Journey::named(QStringLiteral("English"), ATSPI_ROLE_LIST_ITEM),
         QStringLiteral("no English"));
    DO(program, program.click(*english), QStringLiteral("cannot choose English"));
}

bool TestJourneys::pressLandsStraight(Program &program, FocusReader &reader, const QString &keys, const Match &landing,
                                      const QString &answer, QString &heard)
{
    const std::optional<Node> starter = program.focused(0);
    if (!starter) {
        heard = QStringLiteral("nothing holds the focus before ") + keys;
        return false;
    }
    // What the reader heard before (the Tabs that got here) is not of this
    // press: it lags, so wait until it has said the start and gone quiet.
    qsizetype from = -1;
    for (int waited = 0; waited < 6000; waited += 300) {
        QTest::qWait(300);
        const QList<FocusReader::Focus> all = reader.focuses();
        const bool quiet = all.size() == from;
        from = all.size();
        if (quiet && !all.isEmpty() && all.constLast().path == starter->path())
            break;
    }
    if (!program.key(keys)) {
        heard = QStringLiteral("cannot press ") + keys;
        return false;
    }
    if (!answer.isEmpty()) {
        const std::optional<Node> picker = program.find(withRole(ATSPI_ROLE_DIALOG), kWait);
        if (!picker || !program.typeText(answer) || !program.key(QStringLiteral("Return"))
            || !QTest::qWaitFor([&] { return !picker->isShowing(); }, kWait)) {
            heard = QStringLiteral("no picker took ") + answer;
            return false;
        }
    }
    std::optional<Node> focus;
    const bool landed = QTest::qWaitFor(
        [&] {
            focus = program.focused(0);
            return focus && landing(*focus);
        },
        kWait);
    if (!landed) {
        heard = QStringLiteral("the focus rests on ")
                + (focus ? focus->name() + QLatin1Char('[') + focus->roleName() + QLatin1Char(']')
                         : QStringLiteral("nothing"));
        return false;
    }
    // The reader has heard the landing, and whatever came after it within a moment.
    const QString path = focus->path();
    (void)QTest::qWaitFor(
        [&] {
            const QList<FocusReader::Focus> all = reader.focuses();
            return all.size() > from && all.constLast().path == path;
        },
        3000);
    QTest::qWait(500);
    bool stray = false;
    heard = focusesSaid(reader.focuses(), from, {starter->path(), path}, stray).join(QStringLiteral(" > "));
    qInfo().noquote() << "heard:" << heard;
    return !stray;
}

bool TestJourneys::tabTo(Program &program, const Match &match, QStringList &path,
                         const std::function<void(const Node &)> &atStop)
{
    QString last;
    for (int presses = 0; presses < 70; ++presses) {
        if (!program.key(QStringLiteral("Tab")))
            return false;
        // The stop after this press: the focus has moved on, or stayed where
        // nothing else takes it (a wrapped chain of one).
        std::optional<Node> now;
        (void)QTest::qWaitFor(
            [&] {
                now = program.focused(0);
                return now && now->name() + now->roleName() != last;
            },
            2000);
        if (!now)
            continue;
        last = now->name() + now->roleName();
        path << now->name() + QLatin1Char('[') + now->roleName() + QLatin1Char(']');
        if (atStop)
            atStop(*now);
        if (match(*now))
            return true;
    }
    return false;
}

void TestJourneys::pdfMerge_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("built program") << false;
    QTest::newRow("installed program") << true;
}

void TestJourneys::pdfMerge()
{
    QFETCH(bool, installed);
    const Stopwatch watch;
    const QString out = m_root.filePath(installed ? QStringLiteral("merge-installed") : QStringLiteral("merge-built"));
    QVERIFY(QDir().mkpath(out));
    auto program = launch(installed ? m_installed : QStringLiteral(ORVANE_PROGRAM),
                          installed ? QStringLiteral("merge-installed") : QStringLiteral("merge-built"));
    QVERIFY(program);
    openDocumentTool(*program, QStringLiteral("PDF 合并"));
    NEED(zone, *program, Journey::named(QStringLiteral("添加要合并的 PDF 文件")), QStringLiteral("no drop zone"));
    DO(*program, program->click(*zone), QStringLiteral("cannot click the drop zone"));
    DO(*program,
       program->answerFileDialog(
           {QDir(m_files).filePath(QStringLiteral("three.pdf")), QDir(m_files).filePath(QStringLiteral("two.pdf"))}),
       QStringLiteral("the file dialog took no files"));
    NEED(three, *program, Journey::named(QStringLiteral("总页数：3")), QStringLiteral("three.pdf shows no 3 pages"));
    NEED(two, *program, Journey::named(QStringLiteral("总页数：2")), QStringLiteral("two.pdf shows no 2 pages"));

    NEED(start, *program, Journey::named(QStringLiteral("开始合并"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no start"));
    DO(*program, program->activate(*start), QStringLiteral("cannot start the merge"));
    DO(*program, program->answerFileDialog({out}), QStringLiteral("the folder dialog took no folder"));
    // The notice first: it shows for a few seconds only.
    NEED_NOTICE(done, *program, Journey::nameContains(QStringLiteral("merged.pdf")),
                QStringLiteral("no success notice"));
    const QString merged = QDir(out).filePath(QStringLiteral("merged.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(merged), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pageWidths(readAll(merged)), (QList<double>{300, 301, 302, 400, 401}), kWait);

    // The same merge again writes beside the first, never over it.
    DO(*program, program->activate(*start), QStringLiteral("cannot start the second merge"));
    NEED_NOTICE(again, *program, Journey::nameContains(QStringLiteral("merged_1.pdf")),
                QStringLiteral("no second notice"));
    const QString second = QDir(out).filePath(QStringLiteral("merged_1.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(second), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pageWidths(readAll(second)), (QList<double>{300, 301, 302, 400, 401}), kWait);
    QCOMPARE(pageWidths(readAll(merged)), (QList<double>{300, 301, 302, 400, 401}));
    report(installed ? "merge (installed)" : "merge (built)", watch);
}

void TestJourneys::pdfSplitAndExtract()
{
    const Stopwatch watch;
    const QString ten = QDir(m_files).filePath(QStringLiteral("ten.pdf"));
    const QString parts = m_root.filePath(QStringLiteral("split-parts"));
    QVERIFY(QDir().mkpath(parts));
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("split"));
    QVERIFY(program);
    openDocumentTool(*program, QStringLiteral("PDF 拆分"));
    NEED(zone, *program, Journey::named(QStringLiteral("选择要拆分的 PDF 文件")), QStringLiteral("no split drop zone"));
    DO(*program, program->click(*zone), QStringLiteral("cannot click the split drop zone"));
    DO(*program, program->answerFileDialog({ten}), QStringLiteral("the file dialog took no file"));
    NEED(count, *program, Journey::named(QStringLiteral("10 页")), QStringLiteral("the page count does not show"));
    // A preview tile per page: the last one is there once the previews came.
    NEED(tile, *program, Journey::named(QStringLiteral("10")), QStringLiteral("no preview tile of page 10"));
    NEED(split, *program, Journey::named(QStringLiteral("开始拆分"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no start"));
    DO(*program, program->activate(*split), QStringLiteral("cannot start the split"));
    DO(*program, program->answerFileDialog({parts}), QStringLiteral("the folder dialog took no folder"));
    NEED_NOTICE(splitDone, *program, Journey::nameContains(QStringLiteral("拆分完成")),
                QStringLiteral("no split notice"));
    QTRY_VERIFY_WITH_TIMEOUT(QDir(parts).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() >= 2, kWait);
    QList<double> widths;
    for (const QString &name : QDir(parts).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        widths << pageWidths(readAll(QDir(parts).filePath(name)));
    std::sort(widths.begin(), widths.end());
    QCOMPARE(widths, widthsFrom(500, 10));

    // Page extraction of the same file.
    NEED(back, *program, Journey::named(QStringLiteral("返回"), ATSPI_ROLE_PUSH_BUTTON), QStringLiteral("no back"));
    DO(*program, program->activate(*back), QStringLiteral("cannot go back"));
    NEED(extractCard, *program, Journey::named(QStringLiteral("提取页面")), QStringLiteral("no extraction card"));
    DO(*program, program->click(*extractCard), QStringLiteral("cannot open the extraction"));
    NEED(extractZone, *program, Journey::named(QStringLiteral("选择要提取页面的 PDF 文件")),
         QStringLiteral("no extraction drop zone"));
    DO(*program, program->click(*extractZone), QStringLiteral("cannot click the extraction drop zone"));
    DO(*program, program->answerFileDialog({ten}), QStringLiteral("the file dialog took no file"));
    NEED(extractCount, *program, Journey::named(QStringLiteral("10 页")), QStringLiteral("no page count"));
    NEED(extractTile, *program, Journey::named(QStringLiteral("10")), QStringLiteral("no preview tiles"));
    NEED(range, *program, Journey::named(QStringLiteral("页面范围"), ATSPI_ROLE_TEXT),
         QStringLiteral("no range field"));
    // Typed as keys: the page takes a range from what the user types.
    DO(*program, program->click(*range), QStringLiteral("cannot focus the range"));
    DO(*program, program->typeText(QStringLiteral("2-4, 9")), QStringLiteral("cannot type the range"));
    NEED(extract, *program, Journey::named(QStringLiteral("提取页面"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no start"));
    QTRY_VERIFY_WITH_TIMEOUT(extract->isEnabled(), kWait);
    DO(*program, program->activate(*extract), QStringLiteral("cannot start the extraction"));
    const QString extracted = m_root.filePath(QStringLiteral("extracted.pdf"));
    DO(*program, program->answerFileDialog({extracted}), QStringLiteral("the save dialog took no path"));
    NEED_NOTICE(extractDone, *program, Journey::nameContains(QStringLiteral("提取完成")), QStringLiteral("no notice"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(extracted), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(pageWidths(readAll(extracted)), (QList<double>{501, 502, 503, 508}), kWait);
    report("split and extraction", watch);
}

void TestJourneys::pdfPagesSayEngineMissing()
{
    const Stopwatch watch;
    const QString home = QStringLiteral("no-engine");
    auto program = launch(m_withoutEngine, home);
    QVERIFY(program);
    openDocumentTool(*program, QStringLiteral("PDF 合并"));
    NEED(zone, *program, Journey::named(QStringLiteral("添加要合并的 PDF 文件")), QStringLiteral("no drop zone"));
    DO(*program, program->click(*zone), QStringLiteral("cannot click the drop zone"));
    DO(*program, program->answerFileDialog({QDir(m_files).filePath(QStringLiteral("three.pdf"))}),
       QStringLiteral("the file dialog took no file"));
    NEED_NOTICE(said, *program, Journey::nameContains(QStringLiteral("PDF 引擎未能加载")),
                QStringLiteral("no engine error"));
    // The log lists each place the program looked; the log keeps no folder
    // names, so the two paths beside the program read as redacted.
    QTRY_VERIFY_WITH_TIMEOUT(
        logText(m_root.filePath(QStringLiteral("home-") + home)).contains(QStringLiteral("PDF 引擎加载失败，已尝试: ")),
        kWait);
    const QString log = logText(m_root.filePath(QStringLiteral("home-") + home));
    QVERIFY2(log.contains(QStringLiteral("已尝试: <path-redacted>, <path-redacted>, pdf_engine")),
             qPrintable(log.right(2000)));

    NEED(back, *program, Journey::named(QStringLiteral("返回"), ATSPI_ROLE_PUSH_BUTTON), QStringLiteral("no back"));
    DO(*program, program->activate(*back), QStringLiteral("cannot go back"));
    NEED(splitCard, *program, Journey::named(QStringLiteral("PDF 拆分")), QStringLiteral("no split card"));
    DO(*program, program->click(*splitCard), QStringLiteral("cannot open the split"));
    DO(*program, program->waitGone(Journey::nameContains(QStringLiteral("PDF 引擎未能加载")), 40000),
       QStringLiteral("the first notice stays"));
    NEED(splitZone, *program, Journey::named(QStringLiteral("选择要拆分的 PDF 文件")), QStringLiteral("no split zone"));
    DO(*program, program->click(*splitZone), QStringLiteral("cannot click the split drop zone"));
    DO(*program, program->answerFileDialog({QDir(m_files).filePath(QStringLiteral("ten.pdf"))}),
       QStringLiteral("the file dialog took no file"));
    NEED_NOTICE(splitSaid, *program, Journey::nameContains(QStringLiteral("PDF 引擎未能加载")),
                QStringLiteral("no error"));
    report("engine missing", watch);
}

void TestJourneys::imageCompress_data()
{
    QTest::addColumn<bool>("away");
    QTest::newRow("pressed") << false;
    // The run ends while the window is inactive, and the button clicked (so
    // holding the focus) is gone when it comes back.
    QTest::newRow("clicked, window away") << true;
}

void TestJourneys::imageCompress()
{
    QFETCH(bool, away);
    const Stopwatch watch;
    // Each row writes its results beside its own copies.
    const QString folder = m_root.filePath(QStringLiteral("compress-") + QString::number(away));
    QVERIFY(QDir().mkpath(folder));
    const QString sunrise = QDir(folder).filePath(QStringLiteral("sunrise.jpg"));
    const QString forest = QDir(folder).filePath(QStringLiteral("forest.jpg"));
    QVERIFY(QFile::copy(QDir(m_files).filePath(QStringLiteral("sunrise.jpg")), sunrise));
    QVERIFY(QFile::copy(QDir(m_files).filePath(QStringLiteral("forest.jpg")), forest));
    const QByteArray sunriseBytes = readAll(sunrise);
    const QByteArray forestBytes = readAll(forest);
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("compress-") + QString::number(away));
    QVERIFY(program);
    openImageTool(*program, QStringLiteral("批量压缩"));
    NEED(zone, *program, Journey::named(QStringLiteral("添加需要压缩的图片")), QStringLiteral("no drop zone"));
    NEED(pick, *program, Journey::named(QStringLiteral("选择图片"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no picture button"));
    DO(*program, program->activate(*pick), QStringLiteral("cannot pick pictures"));
    DO(*program, program->answerFileDialog({sunrise, forest}), QStringLiteral("the file dialog took no files"));
    NEED(start, *program, Journey::named(QStringLiteral("开始压缩"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no start"));
    if (away) {
        DO(*program, program->leaveWindow(), QStringLiteral("cannot move the focus off the window"));
        DO(*program, program->click(*start), QStringLiteral("cannot start"));
    } else {
        DO(*program, program->activate(*start), QStringLiteral("cannot start"));
    }
    NEED_NOTICE(done, *program, Journey::nameContains(QStringLiteral("压缩完成")),
                QStringLiteral("no completion notice"));
    QStringList outputs = QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    outputs.removeAll(QStringLiteral("sunrise.jpg"));
    outputs.removeAll(QStringLiteral("forest.jpg"));
    QCOMPARE(outputs.size(), 2);
    for (const QString &name : outputs) {
        QImage written;
        QVERIFY2(written.load(QDir(folder).filePath(name)), qPrintable(name));
        QVERIFY(written.width() == 1600 || written.width() == 1400);
    }
    QCOMPARE(readAll(sunrise), sunriseBytes);
    QCOMPARE(readAll(forest), forestBytes);
    NEED(first, *program, Journey::nameContains(QStringLiteral("sunrise")), QStringLiteral("results lack sunrise"));
    NEED(second, *program, Journey::nameContains(QStringLiteral("forest")), QStringLiteral("results lack forest"));
    if (away)
        DO(*program, program->returnToWindow(), QStringLiteral("cannot bring the window back"));
    // The run ended on the page: the keyboard stays there, not on the sidebar's first row.
    std::optional<Node> focus;
    (void)QTest::qWaitFor(
        [&] {
            focus = program->focused(0);
            return focus.has_value();
        },
        kWait);
    QVERIFY2(focus && focus->name() != QStringLiteral("首页"),
             qPrintable(focus ? focus->name() + QLatin1Char('[') + focus->roleName() + QLatin1Char(']')
                              : QStringLiteral("no focus")));
    // Back to the catalogue: the page fades out over it with its results,
    // which have a fade of their own, still drawn (cleanup() reads the output).
    NEED(back, *program, Journey::named(QStringLiteral("返回"), ATSPI_ROLE_PUSH_BUTTON), QStringLiteral("no back"));
    DO(*program, program->activate(*back), QStringLiteral("cannot go back"));
    DO(*program, program->waitGone(Journey::named(QStringLiteral("返回"), ATSPI_ROLE_PUSH_BUTTON)),
       QStringLiteral("the page never left"));
    report("image compression", watch);
}

void TestJourneys::qrCodeRoundTrip()
{
    const Stopwatch watch;
    const QString text = QStringLiteral("journey-%1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString out = m_root.filePath(QStringLiteral("qr"));
    QVERIFY(QDir().mkpath(out));
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("qr"));
    QVERIFY(program);
    openImageTool(*program, QStringLiteral("生成二维码"));
    NEED(content, *program, Journey::named(QStringLiteral("内容"), ATSPI_ROLE_TEXT),
         QStringLiteral("no content field"));
    DO(*program, program->setText(*content, text), QStringLiteral("cannot type the content"));
    NEED(save, *program, Journey::named(QStringLiteral("保存二维码"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no save"));
    DO(*program, program->activate(*save), QStringLiteral("cannot save"));
    DO(*program, program->answerFileDialog({out}), QStringLiteral("the folder dialog took no folder"));
    NEED_NOTICE(notice, *program, Journey::nameContains(QStringLiteral("已保存到")), QStringLiteral("no saved notice"));
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(out).entryList(QDir::Files).isEmpty(), kWait);
    const QString saved = QDir(out).filePath(QDir(out).entryList(QDir::Files).constFirst());

    NEED(decodeTab, *program, Journey::named(QStringLiteral("识别二维码"), ATSPI_ROLE_PAGE_TAB),
         QStringLiteral("no tab"));
    DO(*program, program->click(*decodeTab), QStringLiteral("cannot open the decode tab"));
    NEED(pick, *program, Journey::named(QStringLiteral("选择图片"), ATSPI_ROLE_PUSH_BUTTON),
         QStringLiteral("no picture button"));
    DO(*program, program->activate(*pick), QStringLiteral("cannot pick a picture"));
    DO(*program, program->answerFileDialog({saved}), QStringLiteral("the file dialog took no picture"));
    NEED(decoded, *program, Journey::nameContains(text), QStringLiteral("the decoded text does not show"));
    report("QR code", watch);
}

void TestJourneys::markdownAsksBeforeLeaving()
{
    const Stopwatch watch;
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("markdown"));
    QVERIFY(program);
    openDocumentTool(*program, QStringLiteral("Markdown 编辑器"));
    NEED(editor, *program, Journey::named(QStringLiteral("编辑器"), ATSPI_ROLE_TEXT), QStringLiteral("no editor"));
    DO(*program, program->click(*editor), QStringLiteral("cannot focus the editor"));
    DO(*program, program->typeText(QStringLiteral("# Journey notes")), QStringLiteral("cannot type"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->text().contains(QStringLiteral("Journey notes")), kWait);
    NEED(home, *program, Journey::named(QStringLiteral("首页")), QStringLiteral("no home destination"));
    DO(*program, program->click(*home), QStringLiteral("cannot leave by the sidebar"));
    NEED(question, *program, Journey::nameContains(QStringLiteral("未保存的更改")),
         QStringLiteral("leaving with an unsaved edit asks nothing"));
    report("Markdown editor", watch);
}

// The editor keeps Tab for typing a tab; Ctrl+Tab and Ctrl+Shift+Tab move on
// to the preview and back, in the window as a keyboard user has it.
void TestJourneys::markdownEditorLeavesByCtrlTab()
{
    const Stopwatch watch;
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("markdown-keys"));
    QVERIFY(program);
    openDocumentTool(*program, QStringLiteral("Markdown 编辑器"));
    const QString editorName = QStringLiteral("编辑器");
    NEED(editor, *program, Journey::named(editorName, ATSPI_ROLE_TEXT), QStringLiteral("no editor"));
    DO(*program, program->click(*editor), QStringLiteral("cannot focus the editor"));
    const auto focusedName = [&program] {
        const std::optional<Node> focus = program->focused(0);
        return focus ? focus->name() : QString();
    };
    // Bounded in time: each look at the focus walks the tree.
    const auto focusMovesTo = [&](const QString &name) {
        return QTest::qWaitFor([&] { return focusedName() == name; }, kWait);
    };
    DO(*program, focusMovesTo(editorName), QStringLiteral("the editor takes no focus"));
    DO(*program, program->key(QStringLiteral("Tab")), QStringLiteral("cannot press Tab"));
    DO(*program, QTest::qWaitFor([&] { return editor->text().contains(QLatin1Char('\t')); }, kWait),
       QStringLiteral("Tab typed no tab"));
    QCOMPARE(focusedName(), editorName);
    DO(*program, program->key(QStringLiteral("ctrl+Tab")), QStringLiteral("cannot press Ctrl+Tab"));
    DO(*program, focusMovesTo(QStringLiteral("预览")), QStringLiteral("Ctrl+Tab left the focus on ") + focusedName());
    DO(*program, program->key(QStringLiteral("ctrl+shift+Tab")), QStringLiteral("cannot press Ctrl+Shift+Tab"));
    DO(*program, focusMovesTo(editorName), QStringLiteral("Ctrl+Shift+Tab left the focus on ") + focusedName());
    report("Markdown editor by keys", watch);
}

// A reader announces the sign-in dialog by its title and lists its buttons,
// each by name: the fields' icons that do nothing are no buttons.
void TestJourneys::signInDialogReadsWithItsName()
{
    const Stopwatch watch;
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("sign-in"));
    QVERIFY(program);
    NEED(menu, *program, Journey::nameContains(QStringLiteral("的用户菜单")), QStringLiteral("no user menu"));
    DO(*program, program->click(*menu), QStringLiteral("cannot open the user menu"));
    // A popup menu is not in the accessible tree: its last item is chosen by keys.
    QTest::qWait(500);
    DO(*program, program->key(QStringLiteral("Up")) && program->key(QStringLiteral("Return")),
       QStringLiteral("cannot choose sign-in"));
    NEED(dialog, *program, Journey::named(QStringLiteral("登录"), ATSPI_ROLE_DIALOG),
         QStringLiteral("no dialog named 登录"));
    NEED(email, *program, Journey::named(QStringLiteral("邮箱"), ATSPI_ROLE_TEXT), QStringLiteral("no e-mail field"));
    QStringList nameless;
    for (const Node &button : program->findAll(*dialog, withRole(ATSPI_ROLE_PUSH_BUTTON))) {
        if (button.name().trimmed().isEmpty())
            nameless << button.parent().name();
    }
    QVERIFY2(nameless.isEmpty(), qPrintable(failure(*program, QStringLiteral("nameless buttons in: ")
                                                                  + nameless.join(QStringLiteral(", ")))));
    report("sign-in dialog", watch);
}

void TestJourneys::settingsFollowAtOnce()
{
    const Stopwatch watch;
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("settings"));
    QVERIFY(program);
    NEED(settings, *program, Journey::named(QStringLiteral("设置")), QStringLiteral("no settings destination"));
    DO(*program, program->click(*settings), QStringLiteral("cannot open the settings"));
    const std::optional<Node> mode = program->findBeside(QStringLiteral("主题模式"), ATSPI_ROLE_COMBO_BOX, kWait);
    DO(*program, mode.has_value(), QStringLiteral("no theme mode list"));
    const QRect window = program->mainWindow().screenExtents();
    QVERIFY(!window.isEmpty());
    const std::optional<double> lightBefore = screenLightness(m_desktop.display(), window);
    QVERIFY(lightBefore);
    DO(*program, program->click(*mode), QStringLiteral("cannot open the theme list"));
    NEED(dark, *program, Journey::named(QStringLiteral("深色"), ATSPI_ROLE_LIST_ITEM),
         QStringLiteral("no dark choice"));
    DO(*program, program->click(*dark), QStringLiteral("cannot choose dark"));
    QTRY_VERIFY_WITH_TIMEOUT(*screenLightness(m_desktop.display(), window) < *lightBefore - 60, kWait);

    chooseEnglish(*program);
    if (QTest::currentTestFailed())
        return;
    // The open page and the sidebar follow at once.
    NEED(languageEn, *program, Journey::named(QStringLiteral("Language")),
         QStringLiteral("the settings page stays in Chinese"));
    NEED(sidebarEn, *program, Journey::named(QStringLiteral("Document Tools")),
         QStringLiteral("the sidebar stays in Chinese"));
    // And a tool page: a destination opens its branch's home (the stack a
    // branch kept shows again only from its own destination).
    DO(*program, program->click(*sidebarEn), QStringLiteral("cannot go back to the documents"));
    NEED(mergeCard, *program, Journey::named(QStringLiteral("Merge PDF")), QStringLiteral("no Merge PDF card"));
    DO(*program, program->click(*mergeCard), QStringLiteral("cannot open Merge PDF"));
    NEED(mergeEn, *program, Journey::named(QStringLiteral("Add PDF Files to Merge")),
         QStringLiteral("the tool page is not in English"));
    QVERIFY(*screenLightness(m_desktop.display(), window) < *lightBefore - 60);
    report("settings", watch);
}

void TestJourneys::assistantGivesMessageBack()
{
    const Stopwatch watch;
    const QString message = QStringLiteral("Summarise the merged report");
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("assistant"));
    QVERIFY(program);
    // Keys go to the window with the focus: a click on the window's own title gives it.
    NEED(title, *program, Journey::named(QStringLiteral("端侧智能体运行与编排平台")), QStringLiteral("no slogan"));
    DO(*program, program->click(*title), QStringLiteral("cannot focus the window"));
    DO(*program, program->key(QStringLiteral("ctrl+7")), QStringLiteral("cannot press Ctrl+7"));
    NEED(field, *program, Journey::named(QStringLiteral("消息输入框"), ATSPI_ROLE_TEXT), QStringLiteral("no composer"));
    DO(*program, program->click(*field), QStringLiteral("cannot focus the composer"));
    DO(*program, program->typeText(message), QStringLiteral("cannot type"));
    QTRY_VERIFY_WITH_TIMEOUT(field->text() == message, kWait);
    DO(*program, program->key(QStringLiteral("Return")), QStringLiteral("cannot send"));
    NEED(unavailable, *program, Journey::nameContains(QStringLiteral("精简版")),
         QStringLiteral("no unavailable text of the edition"));
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), message, kWait);
    report("assistant", watch);
}

APP_TEST(TestJourneys)
void TestJourneys::keyboardReachesEveryTool_data()
{
    // Where the card is, the control that adds input (its name starts so),
    // how input is added (files through the picker, typed text, or none for
    // a page that reads what the editor holds), and the controls that may
    // start the run (none where the page works as the input comes); each
    // page in a Chinese and in an English desktop.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("run");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("back");
    const QStringList sunrise{QStringLiteral("sunrise.jpg")};
    const QStringList both{QStringLiteral("sunrise.jpg"), QStringLiteral("forest.jpg")};
    const QStringList ten{QStringLiteral("ten.pdf")};
    const QStringList none;
    // What the keyboard meets, in one language.
    struct Names
    {
        QString card;
        QString add;
        QStringList run;
        // A choice the run needs before it can start, pressed on the way.
        QString choice;
    };
    enum Catalogue { Images, Documents, Conversion };
    // Cards that open a page another card opens too (batch compression,
    // the effect kinds, the text conversions) are walked once.
    struct Row
    {
        const char *tag;
        Catalogue catalogue;
        QStringList files;
        QString typed;
        Names chinese;
        Names english;
    };
    const QList<Row> rows{
        {"resize", Images, sunrise, {}, {"调整大小", "选择图片", {"应用更改"}}, {"Resize", "Select image", {"Apply"}}},
        {"crop",
         Images,
         sunrise,
         {},
         {"裁剪图片", "选择图片", {"裁剪并保存"}},
         {"Crop", "Select image", {"Crop and save"}}},
        {"rotate",
         Images,
         sunrise,
         {},
         {"旋转翻转", "选择图片", {"保存"}, "右转90°"},
         {"Rotate and flip", "Select image", {"Save"}, "Right 90°"}},
        {"text watermark",
         Images,
         sunrise,
         {},
         {"文字水印", "选择图片", {"添加水印"}},
         {"Text watermark", "Select image", {"Add watermark", "Add Watermark"}}},
        {"batch watermark",
         Images,
         sunrise,
         {},
         {"批量水印", "点击选择图片", {"开始处理"}},
         {"Batch watermark", "Select", {"Start"}}},
        {"QR code",
         Images,
         none,
         "orvane",
         {"生成二维码", "内容", {"保存二维码"}},
         {"Create QR code", "Content", {"Save QR code"}}},
        {"batch QR codes",
         Images,
         none,
         "a",
         {"批量生成二维码", "输入内容", {"批量生成", "生成", "开始"}},
         {"Batch QR codes", "Content", {"Generate", "Start", "Batch"}}},
        {"QR reading",
         Images,
         none,
         {},
         {"识别二维码", "拖放或选择包含二维码的图片", {}},
         {"Read QR code", "Drop or choose a picture with a QR code", {}}},
        {"barcode",
         Images,
         none,
         "12345",
         {"条形码工具", "内容", {"保存条形码"}},
         {"Barcode", "Content", {"Save barcode"}}},
        {"batch barcodes",
         Images,
         none,
         "12345",
         {"批量生成条形码", "输入内容", {"批量生成", "生成", "开始"}},
         {"Batch barcodes", "Content", {"Generate", "Start", "Batch"}}},
        {"compress",
         Images,
         sunrise,
         {},
         {"智能压缩", "选择图片", {"开始压缩"}},
         {"Smart compress", "Select image", {"Start"}}},
        {"metadata",
         Images,
         sunrise,
         {},
         {"移除元数据", "选择图片", {"开始处理"}},
         {"Remove metadata", "Select image", {"Start"}}},
        {"effects",
         Images,
         sunrise,
         {},
         {"颜色调整", "选择图片", {"保存图片"}},
         {"Colour adjustment", "Select image", {"Save image"}}},
        {"stitch",
         Images,
         both,
         {},
         {"图片拼接", "选择图片", {"开始拼接"}},
         {"Stitch", "Select image", {"Start stitching"}}},
        {"overlay",
         Images,
         both,
         {},
         {"图片叠加", "选择图片", {"开始叠加"}},
         {"Overlay", "Select image", {"Start overlay"}}},
        {"info", Images, none, {}, {"基本信息", "选择图片", {}}, {"Basic information", "Select image", {}}},
        {"exif", Images, none, {}, {"EXIF信息", "选择图片", {}}, {"EXIF data", "Select image", {}}},
        {"colours", Images, none, {}, {"色彩分析", "选择图片", {}}, {"Colour analysis", "Select image", {}}},
        {"merge",
         Documents,
         {"three.pdf", "two.pdf"},
         {},
         {"PDF 合并", "添加要合并的 PDF 文件", {"开始合并"}},
         {"Merge PDF", "Add PDF Files to Merge", {"Start Merge"}}},
        {"split",
         Documents,
         ten,
         {},
         {"PDF 拆分", "选择要拆分的 PDF 文件", {"开始拆分"}},
         {"Split PDF", "Select a PDF file to split", {"Start split"}}},
        {"extract",
         Documents,
         ten,
         {},
         {"提取页面", "选择要提取页面的 PDF 文件", {"开始提取", "提取"}, "全选"},
         {"Extract pages", "Select a PDF file to extract pages from", {"Extract", "Start"}, "Select all"}},
        {"images to PDF",
         Documents,
         both,
         {},
         {"图片转 PDF", "添加要转换的图片", {"开始转换", "生成", "转换"}},
         {"Images to PDF", "Add Images to Convert", {"Start conversion", "Generate", "Convert"}}},
        {"markdown", Documents, none, {}, {"Markdown 编辑器", "打开", {}}, {"Markdown editor", "Open", {}}},
        {"text diff",
         Documents,
         none,
         {},
         {"文本对比", "打开", {"开始对比"}},
         {"Text compare", "Open", {"Start Compare"}}},
        {"statistics", Documents, none, {}, {"文档统计", "打开", {}}, {"Document statistics", "Open", {}}},
        {"text transform", Documents, none, {}, {"大小写转换", "打开", {}}, {"Letter case", "Open", {}}},
        {"file hash", Documents, none, {}, {"文件哈希", "选择文件", {}}, {"File hash", "Select", {}}},
        {"picture conversion",
         Conversion,
         sunrise,
         {},
         {"转换图片格式", "选择要转换的图片", {"开始转换", "转换"}},
         {"Convert image format", "Choose an image to convert", {"Start conversion", "Convert"}}},
        {"batch conversion",
         Conversion,
         both,
         {},
         {"批量转换图片", "选择文件", {"开始转换", "转换"}},
         {"Convert images in batch", "Select files", {"Start conversion", "Convert"}}},
        {"format detection",
         Conversion,
         none,
         {},
         {"诊断文件格式", "添加文件", {}},
         {"Diagnose file formats", "Add files", {}}},
    };
    struct Language
    {
        const char *tag;
        QString catalogues[3];
        QString back;
        Names Row::*names;
    };
    const Language languages[]{
        {"zh_CN", {"图片工具", "文档工具", "格式转换"}, "返回", &Row::chinese},
        {"en_US", {"Image Tools", "Document Tools", "Format Conversion"}, "Back", &Row::english},
    };
    for (const Language &language : languages) {
        for (const Row &row : rows) {
            const Names &names = row.*language.names;
            QTest::addRow("%s %s", row.tag, language.tag)
                << QString::fromLatin1(language.tag) << language.catalogues[row.catalogue] << names.card << names.add
                << row.files << row.typed << names.run << names.choice << language.back;
        }
    }
}

// Each tool page from its first focus with Tab alone: the control that adds
// input comes, Space there opens the picker, and once the input is in, the
// control that starts the run comes too.
void TestJourneys::keyboardReachesEveryTool()
{
    QFETCH(QString, language);
    QFETCH(QString, catalogue);
    QFETCH(QString, card);
    QFETCH(QString, add);
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QStringList, run);
    QFETCH(QString, choice);
    QFETCH(QString, back);
    const Stopwatch watch;
    auto program = launch(QStringLiteral(ORVANE_PROGRAM),
                          QStringLiteral("keyboard-") + QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-'),
                          language);
    QVERIFY(program);
    openToolByCard(*program, catalogue, card, back);
    if (QTest::currentTestFailed())
        return;
    QStringList path;
    DO(*program, tabTo(*program, Journey::nameStartsWith({add}), path),
       QStringLiteral("Tab never reaches %1: %2").arg(add, path.join(QStringLiteral(" > "))));
    if (!files.isEmpty()) {
        // Space presses a button; the drop areas take Enter too.
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press Space"));
        QStringList paths;
        for (const QString &file : std::as_const(files))
            paths << QDir(m_files).filePath(file);
        DO(*program, program->answerFileDialog(paths), QStringLiteral("Space on %1 opened no file dialog").arg(add));
    } else if (!typed.isEmpty()) {
        DO(*program, program->typeText(typed), QStringLiteral("cannot type into ") + add);
    }
    if (!choice.isEmpty()) {
        QStringList way;
        DO(*program, tabTo(*program, Journey::named(choice, ATSPI_ROLE_PUSH_BUTTON), way),
           QStringLiteral("Tab never reaches %1: %2").arg(choice, way.join(QStringLiteral(" > "))));
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press ") + choice);
    }
    // A run control before the add control (text diff) was passed already.
    const bool passed = std::any_of(path.cbegin(), path.cend(), [&](const QString &stop) {
        return stop.endsWith(QStringLiteral("[push button]"))
               && std::any_of(run.cbegin(), run.cend(), [&](const QString &name) { return stop.startsWith(name); });
    });
    if (!run.isEmpty() && !passed) {
        QStringList more;
        const Match start = Journey::nameStartsWith(run, ATSPI_ROLE_PUSH_BUTTON);
        const bool reached = tabTo(
            *program, [&](const Node &node) { return start(node) && node.isEnabled(); }, more);
        DO(*program, reached,
           QStringLiteral("Tab never reaches %1: %2")
               .arg(run.join(QLatin1Char('/')), more.join(QStringLiteral(" > "))));
    }
    report(qPrintable(QStringLiteral("keyboard ") + card), watch);
}

void TestJourneys::typedPathKeepsTheKeyboard_data()
{
    // The page, the control that adds input, text typed there first, the
    // control that then asks for a folder, and the path typed into the picker.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("answer");
    const QString images = QStringLiteral("图片工具");
    QTest::newRow("resize picture") << images << "调整大小"
                                    << "选择图片" << QString() << QString() << "sunrise.jpg";
    QTest::newRow("merge files") << "文档工具"
                                 << "PDF 合并"
                                 << "添加要合并的 PDF 文件" << QString() << QString() << "three.pdf";
    QTest::newRow("QR code folder") << images << "生成二维码"
                                    << "内容"
                                    << "orvane"
                                    << "保存二维码" << QString();
}

// Under a window manager, a picker answered the most natural way (the path
// typed into its name field, whose completer list opens, then Enter) gives
// the keyboard back to the window: Tab moves the focus at once.
void TestJourneys::typedPathKeepsTheKeyboard()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, card);
    QFETCH(QString, add);
    QFETCH(QString, typed);
    QFETCH(QString, run);
    QFETCH(QString, answer);
    const Stopwatch watch;
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
    const QString folder = m_root.filePath(QStringLiteral("typed-") + tag);
    QVERIFY(QDir().mkpath(folder));
    // Declared first: the program ends before its window manager.
    Journey::WindowManager manager(m_desktop);
    QString error;
    QVERIFY2(manager.start(&error), qPrintable(error));
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("typed-") + tag);
    QVERIFY(program);
    openToolAndTabTo(*program, catalogue, card, add);
    if (QTest::currentTestFailed())
        return;
    if (typed.isEmpty()) {
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press Space"));
    } else {
        DO(*program, program->typeText(typed), QStringLiteral("cannot type into ") + add);
        QStringList way;
        DO(*program, tabTo(*program, Journey::named(run, ATSPI_ROLE_PUSH_BUTTON), way),
           QStringLiteral("Tab never reaches %1: %2").arg(run, way.join(QStringLiteral(" > "))));
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press ") + run);
    }
    NEED(dialog, *program, withRole(ATSPI_ROLE_DIALOG), QStringLiteral("no picker opened"));
    // The name field has the picker's focus; the path goes in key by key.
    const QString typedPath = answer.isEmpty() ? folder : QDir(m_files).filePath(answer);
    DO(*program, program->typeText(typedPath), QStringLiteral("cannot type the path"));
    DO(*program, program->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
    DO(*program, QTest::qWaitFor([&] { return !dialog->isShowing(); }, kWait),
       QStringLiteral("Enter left the picker open"));
    if (answer.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList(QDir::Files).isEmpty(), kWait);
    const std::optional<Node> before = program->focused(5000);
    DO(*program, before.has_value(), QStringLiteral("nothing holds the focus after the picker closed"));
    // Told apart by name, role and place: two stops may share a name.
    const auto stop = [](const Node &node) {
        const QRect r = node.screenExtents();
        return QStringLiteral("%1[%2]@%3,%4").arg(node.name(), node.roleName()).arg(r.x()).arg(r.y());
    };
    const QString was = stop(*before);
    DO(*program, program->key(QStringLiteral("Tab")), QStringLiteral("cannot press Tab"));
    std::optional<Node> after;
    const bool moved = QTest::qWaitFor(
        [&] {
            after = program->focused(0);
            return after && stop(*after) != was;
        },
        5000);
    DO(*program, moved, QStringLiteral("Tab does not move the focus from ") + was);
    report(qPrintable(QStringLiteral("typed path ") + card), watch);
}

void TestJourneys::runLeavesFocusOnItsControls_data()
{
    // The page, the control that adds pictures (or, with text to type, the
    // field it goes into), how many pictures it takes, the control that
    // starts the run (a folder picker follows where it asks for one), and the
    // control the focus is on once the run is done.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("run");
    QTest::addColumn<bool>("asksFolder");
    QTest::addColumn<QString>("after");
    const QString images = QStringLiteral("图片工具");
    // The results take the place of the bar with the start button.
    QTest::newRow("compress") << images << "智能压缩"
                              << "选择图片" << QString() << 2 << "开始压缩" << false << "打开文件夹";
    QTest::newRow("resize") << images << "调整大小"
                            << "选择图片" << QString() << 1 << "应用更改" << false << "应用更改";
    QTest::newRow("images to PDF") << "文档工具"
                                   << "图片转 PDF"
                                   << "添加要转换的图片" << QString() << 2 << "生成 PDF" << true << "生成 PDF";
    QTest::newRow("QR code save") << images << "生成二维码"
                                  << "内容"
                                  << "orvane" << 0 << "保存二维码" << true << "保存二维码";
}

// A run started from the keyboard, every picker answered by a typed path and
// Enter: once it is done the focus is on the result's first control or on
// the control that started it, never on the bare page or the sidebar. On
// its way there a reader that follows the focus hears no other control of
// the window and no object without a name: only the picker's own controls.
void TestJourneys::runLeavesFocusOnItsControls()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, card);
    QFETCH(QString, add);
    QFETCH(QString, typed);
    QFETCH(int, pictures);
    QFETCH(QString, run);
    QFETCH(bool, asksFolder);
    QFETCH(QString, after);
    const Stopwatch watch;
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
    const QString folder = m_root.filePath(QStringLiteral("run-") + tag);
    QVERIFY(QDir().mkpath(folder));
    QStringList chosen;
    for (const QString &name : {QStringLiteral("sunrise.jpg"), QStringLiteral("forest.jpg")}) {
        QVERIFY(QFile::copy(QDir(m_files).filePath(name), QDir(folder).filePath(name)));
        if (chosen.size() < pictures)
            chosen << QDir(folder).filePath(name);
    }
    Journey::WindowManager manager(m_desktop);
    QString error;
    QVERIFY2(manager.start(&error), qPrintable(error));
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("run-") + tag);
    QVERIFY(program);
    openToolByCard(*program, catalogue, card);
    if (QTest::currentTestFailed())
        return;
    QStringList path;
    DO(*program, tabTo(*program, Journey::nameStartsWith({add}), path),
       QStringLiteral("Tab never reaches %1: %2").arg(add, path.join(QStringLiteral(" > "))));
    if (typed.isEmpty()) {
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press Space"));
        NEED(picker, *program, withRole(ATSPI_ROLE_DIALOG), QStringLiteral("no picker opened"));
        // Several paths go in quoted, one as it is.
        const QString paths = pictures == 1
                                  ? chosen.constFirst()
                                  : QLatin1Char('"') + chosen.join(QStringLiteral("\" \"")) + QLatin1Char('"');
        DO(*program, program->typeText(paths), QStringLiteral("cannot type the paths"));
        DO(*program, program->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        DO(*program, QTest::qWaitFor([&] { return !picker->isShowing(); }, kWait),
           QStringLiteral("Enter left the picker open"));
    } else {
        DO(*program, program->typeText(typed), QStringLiteral("cannot type into ") + add);
    }
    QStringList way;
    const Match start = Journey::nameStartsWith({run}, ATSPI_ROLE_PUSH_BUTTON);
    DO(*program,
       tabTo(
           *program, [&](const Node &node) { return start(node) && node.isEnabled(); }, way),
       QStringLiteral("Tab never reaches %1: %2").arg(run, way.join(QStringLiteral(" > "))));
    const std::optional<Node> starter = program->focused(0);
    DO(*program, starter.has_value(), QStringLiteral("nothing holds the focus on ") + run);
    // Every focus from the press on, as a reader hears it.
    FocusReader reader(m_desktop.environment());
    QVERIFY2(reader.waitReady(), qPrintable(reader.heard().join(QLatin1Char('\n'))));
    DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press ") + run);
    if (asksFolder) {
        NEED(folderPicker, *program, withRole(ATSPI_ROLE_DIALOG), QStringLiteral("no folder picker opened"));
        DO(*program, program->typeText(folder), QStringLiteral("cannot type the folder"));
        DO(*program, program->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        DO(*program, QTest::qWaitFor([&] { return !folderPicker->isShowing(); }, kWait),
           QStringLiteral("Enter left the folder picker open"));
    }
    // Done once the run wrote beside the pictures.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).size() > 2, kWait);
    std::optional<Node> focus;
    const bool landed = QTest::qWaitFor(
        [&] {
            focus = program->focused(0);
            return focus && focus->name().startsWith(after) && focus->role() == ATSPI_ROLE_PUSH_BUTTON;
        },
        kWait);
    DO(*program, landed,
       QStringLiteral("after the run the focus is on %1, not %2")
           .arg(focus ? focus->name() + QLatin1Char('[') + focus->roleName() + QLatin1Char(']')
                      : QStringLiteral("nothing"),
                after));
    // The reader has heard the landing (unless the focus never left the
    // start), and whatever came after it within a moment.
    const QString landing = focus->path();
    (void)QTest::qWaitFor(
        [&] {
            const QList<FocusReader::Focus> heard = reader.focuses();
            return !heard.isEmpty() && heard.constLast().path == landing;
        },
        3000);
    QTest::qWait(500);
    bool stray = false;
    const QStringList said = focusesSaid(reader.focuses(), 0, {starter->path(), landing}, stray);
    DO(*program, !stray,
       QStringLiteral("on its way from %1 to %2 the focus passes: %3")
           .arg(run, after, said.join(QStringLiteral(" > "))));
    report(qPrintable(QStringLiteral("run focus ") + card), watch);
}

void TestJourneys::keysMoveTheFocusStraight_data()
{
    // The window's language, the page's catalogue and card, the key that
    // opens it there, the control that adds a picture and the one that
    // changes it once it shows (none on a page without one), and the page's
    // way back.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("back");
    struct Row
    {
        const char *tag;
        const char *language;
        const char *catalogue;
        const char *card;
        const char *opens;
        const char *add;
        const char *change;
        const char *back;
    };
    const Row rows[]{
        {"basic information en", "en_US", "Image Tools", "Basic information", "Return", "Select image", "Change",
         "Back"},
        {"EXIF data en", "en_US", "Image Tools", "EXIF data", "space", "Select image", "Change Picture", "Back"},
        {"colour analysis en", "en_US", "Image Tools", "Colour analysis", "Return", "Select image", "Change", "Back"},
        {"basic information zh", "zh_CN", "图片工具", "基本信息", "space", "选择图片", "更换", "返回"},
        {"merge en", "en_US", "Document Tools", "Merge PDF", "space", "", "", "Back"},
        {"merge zh", "zh_CN", "文档工具", "PDF 合并", "Return", "", "", "返回"},
    };
    for (const Row &row : rows) {
        QTest::newRow(row.tag) << QString::fromLatin1(row.language) << QString::fromUtf8(row.catalogue)
                               << QString::fromUtf8(row.card) << QString::fromLatin1(row.opens)
                               << QString::fromUtf8(row.add) << QString::fromUtf8(row.change)
                               << QString::fromUtf8(row.back);
    }
}

// By keys alone, a reader that follows the focus hears only where it was
// and where it lands: Enter or Space on a card then the page's first control, a
// picture typed into the picker then the control that changes it, Space on
// the way back then the card again. Never the sidebar on the way, never an
// object without a name.
void TestJourneys::keysMoveTheFocusStraight()
{
    QFETCH(QString, language);
    QFETCH(QString, catalogue);
    QFETCH(QString, card);
    QFETCH(QString, opens);
    QFETCH(QString, add);
    QFETCH(QString, change);
    QFETCH(QString, back);
    const Stopwatch watch;
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
    Journey::WindowManager manager(m_desktop);
    QString error;
    QVERIFY2(manager.start(&error), qPrintable(error));
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("straight-") + tag, language);
    QVERIFY(program);
    NEED(destination, *program, Journey::named(catalogue), QStringLiteral("no destination ") + catalogue);
    DO(*program, program->activate(*destination), QStringLiteral("cannot open ") + catalogue);
    const Match cardButton = Journey::named(card, ATSPI_ROLE_PUSH_BUTTON);
    QStringList path;
    DO(*program, tabTo(*program, cardButton, path),
       QStringLiteral("Tab never reaches %1: %2").arg(card, path.join(QStringLiteral(" > "))));
    FocusReader reader(m_desktop.environment());
    QVERIFY2(reader.waitReady(), qPrintable(reader.heard().join(QLatin1Char('\n'))));
    const Match backButton = Journey::named(back, ATSPI_ROLE_PUSH_BUTTON);
    QString heard;
    DO(*program, pressLandsStraight(*program, reader, opens, backButton, QString(), heard),
       QStringLiteral("%1 on %2 to the page's %3: %4").arg(opens, card, back, heard));
    if (!add.isEmpty()) {
        path.clear();
        DO(*program, tabTo(*program, Journey::named(add), path),
           QStringLiteral("Tab never reaches %1: %2").arg(add, path.join(QStringLiteral(" > "))));
        const Match changeButton = Journey::named(change, ATSPI_ROLE_PUSH_BUTTON);
        DO(*program,
           pressLandsStraight(*program, reader, QStringLiteral("space"), changeButton,
                              QDir(m_files).filePath(QStringLiteral("sunrise.jpg")), heard),
           QStringLiteral("a picture typed into the picker of %1 to %2: %3").arg(add, change, heard));
    }
    path.clear();
    DO(*program, tabTo(*program, backButton, path),
       QStringLiteral("Tab never reaches %1: %2").arg(back, path.join(QStringLiteral(" > "))));
    DO(*program, pressLandsStraight(*program, reader, QStringLiteral("space"), cardButton, QString(), heard),
       QStringLiteral("Space on %1 back to %2: %3").arg(back, card, heard));
    report(qPrintable(QStringLiteral("straight focus ") + card), watch);
}

// A reader that follows the focus keeps the names it has read; after a live
// switch from Chinese to English it must hear the names the window now shows,
// on the sidebar as on the page that switched.
void TestJourneys::screenReaderFollowsALiveLanguageSwitch()
{
    const Stopwatch watch;
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("reader"));
    QVERIFY(program);
    FocusReader reader(m_desktop.environment());
    QVERIFY2(reader.waitReady(), qPrintable(reader.heard().join(QLatin1Char('\n'))));
    // At each stop: what the reader says against the name the window gives now.
    QStringList differ;
    const auto listen = [&](const Node &now) {
        const QString name = now.name();
        if (!QTest::qWaitFor([&] { return reader.lastSaid() == name; }, 3000))
            differ << QStringLiteral("%1 (heard: %2)").arg(name, reader.lastSaid());
    };
    // In Chinese it hears what the window names, which shows that it listens.
    QStringList path;
    DO(*program, tabTo(*program, Journey::named(QStringLiteral("设置")), path, listen),
       QStringLiteral("Tab never reaches 设置: ") + path.join(QStringLiteral(" > ")));
    DO(*program, differ.isEmpty(), QStringLiteral("in Chinese the reader hears: ") + differ.join(QStringLiteral("; ")));
    NEED(settings, *program, Journey::named(QStringLiteral("设置")), QStringLiteral("no settings destination"));
    DO(*program, program->click(*settings), QStringLiteral("cannot open the settings"));
    chooseEnglish(*program);
    if (QTest::currentTestFailed())
        return;
    NEED(sidebarEn, *program, Journey::named(QStringLiteral("Document Tools")),
         QStringLiteral("the sidebar stays in Chinese"));
    // From the language list through the page round to the sidebar, then
    // once round the whole window (top bar included).
    const Match settingsEn = Journey::named(QStringLiteral("Settings"), ATSPI_ROLE_PUSH_BUTTON);
    for (int round = 0; round < 2; ++round) {
        path.clear();
        DO(*program, tabTo(*program, settingsEn, path, listen),
           QStringLiteral("Tab never reaches Settings: ") + path.join(QStringLiteral(" > ")));
    }
    DO(*program, differ.isEmpty(),
       QStringLiteral("after the switch the reader hears: ") + differ.join(QStringLiteral("; ")));
    report("reader", watch);
}

void TestJourneys::runLeavesOneFocusedObject_data()
{
    // The page, the control that adds input (pictures or PDFs through the
    // picker, else typed text), then the controls pressed with Space in
    // order, each with what its picker is answered with: nothing where none
    // opens, "." for the run's folder, or a file name in it.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("answers");
    // Space on the page grid's current tile chooses page 1.
    QTest::newRow("extract pages") << "文档工具"
                                   << "提取页面"
                                   << "选择要提取页面的 PDF 文件" << QStringList{"ten.pdf"} << QString()
                                   << QStringList{"选择要提取的页面", "提取页面"} << QStringList{"", "pages.pdf"};
    QTest::newRow("batch convert") << "格式转换"
                                   << "批量转换图片"
                                   << "选择文件" << QStringList{"sunrise.jpg", "forest.jpg"} << QString()
                                   << QStringList{"输出目录", "开始转换"} << QStringList{".", ""};
    QTest::newRow("QR generate") << "图片工具"
                                 << "生成二维码"
                                 << "内容" << QStringList() << "orvane" << QStringList{"保存二维码"}
                                 << QStringList{"."};
}

// A run on a page with a grid of tiles or a tab bar, by keys alone: once it
// is done one object in the window reports the focus, the control with the
// keyboard, not also the tile or tab its view keeps as current.
void TestJourneys::runLeavesOneFocusedObject()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, card);
    QFETCH(QString, add);
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QStringList, presses);
    QFETCH(QStringList, answers);
    const Stopwatch watch;
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-');
    const QDir folder(m_root.filePath(QStringLiteral("one-focus-") + tag));
    QVERIFY(QDir().mkpath(folder.path()));
    QStringList paths;
    for (const QString &name : std::as_const(files)) {
        QVERIFY(QFile::copy(QDir(m_files).filePath(name), folder.filePath(name)));
        paths << folder.filePath(name);
    }
    Journey::WindowManager manager(m_desktop);
    QString error;
    QVERIFY2(manager.start(&error), qPrintable(error));
    auto program = launch(QStringLiteral(ORVANE_PROGRAM), QStringLiteral("one-focus-") + tag);
    QVERIFY(program);
    openToolAndTabTo(*program, catalogue, card, add);
    if (QTest::currentTestFailed())
        return;
    if (paths.isEmpty()) {
        DO(*program, program->typeText(typed), QStringLiteral("cannot type into ") + add);
    } else {
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press Space"));
        DO(*program, program->answerFileDialog(paths), QStringLiteral("Space on %1 opened no file dialog").arg(add));
    }
    for (qsizetype n = 0; n < presses.size(); ++n) {
        const Match stop = Journey::nameStartsWith({presses.at(n)});
        QStringList way;
        DO(*program,
           tabTo(
               *program, [&](const Node &node) { return stop(node) && node.isEnabled(); }, way),
           QStringLiteral("Tab never reaches %1: %2").arg(presses.at(n), way.join(QStringLiteral(" > "))));
        DO(*program, program->key(QStringLiteral("space")), QStringLiteral("cannot press ") + presses.at(n));
        if (answers.at(n).isEmpty())
            continue;
        NEED(picker, *program, withRole(ATSPI_ROLE_DIALOG), QStringLiteral("no picker opened"));
        const QString answer = answers.at(n) == QLatin1String(".") ? folder.path() : folder.filePath(answers.at(n));
        DO(*program, program->typeText(answer), QStringLiteral("cannot type the path"));
        DO(*program, program->key(QStringLiteral("Return")), QStringLiteral("cannot press Enter"));
        DO(*program, QTest::qWaitFor([&] { return !picker->isShowing(); }, kWait),
           QStringLiteral("Enter left the picker open"));
    }
    // Done once the run wrote into the folder and the focus has settled.
    QTRY_VERIFY_WITH_TIMEOUT(folder.entryList(QDir::Files).size() > files.size(), kWait);
    QString last;
    int same = 0;
    (void)QTest::qWaitFor(
        [&] {
            const std::optional<Node> now = program->focused(0);
            const QString name = now ? now->name() + now->roleName() : QString();
            same = name == last ? same + 1 : 0;
            last = name;
            return same >= 5;
        },
        kWait);
    QStringList focusedNow;
    for (const Node &node : program->focusedObjects())
        focusedNow << node.name() + QLatin1Char('[') + node.roleName() + QLatin1Char(']');
    DO(*program, focusedNow.size() == 1,
       QStringLiteral("after the run %1 objects report the focus: %2")
           .arg(focusedNow.size())
           .arg(focusedNow.join(QStringLiteral(", "))));
    report(qPrintable(QStringLiteral("one focus ") + card), watch);
}

#include "test_journeys.moc"
