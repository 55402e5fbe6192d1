/*
 * Checks component updating end to end at the process level: where files live, how updater and
 * agent JSON is read, and how child processes are started, limited and stopped. Small shell
 * scripts and a copied system program stand in for the updater and the node agent inside a
 * temporary data directory, so the tested code launches real processes. The scripts leave their
 * arguments in a file, which lets a test prove both what was run and that nothing was run.
 * Failures are turned into "Type: message" text so that an error can be compared in the same way
 * as a value. The two wait tests in which time must pass without a live agent use a fake clock;
 * the others use the system clock and timers.
 */
#include "base/errors.h"
#include "core/state/provider_container.h"
#include "core/update/bounded_process.h"
#include "core/update/client_update_service.h"
#include "core/update/component_paths.h"
#include "core/update/node_agent_supervisor.h"
#include "core/update/update_models.h"
#include "core/update/update_providers.h"

#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/wait_for_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace std::chrono_literals;

namespace {

// Creates missing parent folders and replaces earlier content, so a test can call it again on the
// same path to change a script or a pid. QVERIFY returns only from the function it stands in: a
// failure here marks the test as failed, but the caller carries on.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // Closing comes before the script is ever launched: it flushes the content, and Linux refuses
    // to execute a file that is still open for writing.
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

// The message and type of what a task throws; empty when it succeeds.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const AppException &error) {
        // Gives text such as "StateError: 更新检查失败", so one comparison covers both type and message.
        // Exceptions not derived from AppException pass through to the caller.
        return exceptionTypeName(error) + QStringLiteral(": ") + error.message();
    }
    return {};
}

// Synchronous counterpart of failureOf for plain calls. The callable's return value is dropped, so
// a test that needs the result stores it through a captured reference.
template <typename Fn>
QString failureOfCall(Fn fn)
{
    try {
        fn();
    } catch (const AppException &error) {
        return exceptionTypeName(error) + QStringLiteral(": ") + error.message();
    }
    return {};
}

// A data directory with a components folder in a temporary place.
struct DataFolder
{
    // Must stay declared before paths, whose initializer calls dir.path(); members are initialized
    // in declaration order. The folder is deleted together with this object.
    QTemporaryDir dir;
    // The executable is a macOS bundle path while the platform is linux and the environment is
    // empty. On linux the user interface's install target therefore cannot be determined, and
    // switching platformName to macos makes the same object yield /Applications/Orvane.app.
    ComponentPaths paths{QStringLiteral("/Applications/Orvane.app/Contents/MacOS/Orvane"), QProcessEnvironment(),
                         QStringLiteral("linux"), dir.path()};

    // Written only by the fake updater script, so its absence means the updater never ran.
    QString marker() const { return dir.filePath(QStringLiteral("ran.txt")); }

    // An updater that records its arguments and prints `output`.
    void installUpdater(const QByteArray &output, int exitCode = 0)
    {
        // Puts each argument on its own line, and the redirect truncates, so only the latest run
        // is kept. The quoted 'JSON' delimiter stops the shell from expanding $ or backticks in
        // the output. The exit comes last, so even a failing updater prints its full output first.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(marker())
                                  + "'\ncat <<'JSON'\n" + output + "\nJSON\nexit " + QByteArray::number(exitCode)
                                  + "\n";
        writeFile(paths.updaterPath(), script, true);
    }

    // Returns an empty list if the script never ran. Skipping empty parts removes the piece after
    // the final newline; it would also drop an argument that is itself empty, so this helper
    // cannot show one.
    QStringList recordedArguments() const
    {
        QFile file(marker());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The node agent as a real executable, so that /proc/<pid>/exe names it.
    void installAgentBinary()
    {
        // QFile::copy neither creates folders nor overwrites an existing file, so the folder is
        // made first and the copy works once per data folder. A shell script would not do here,
        // because its /proc entry names the interpreter instead of the script.
        QVERIFY(QDir().mkpath(QFileInfo(paths.nodeAgentPath()).absolutePath()));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), paths.nodeAgentPath()));
    }

    // Takes raw text instead of a number so that tests can also write malformed content or
    // surrounding white space.
    void writePid(const QByteArray &text) { writeFile(paths.nodeAgentProcessFile(), text); }
    void writePort(const QByteArray &text) { writeFile(paths.nodeAgentPortFile(), text); }
};

} // namespace

// Qt Test runs the private slots in declaration order and pairs each one with its _data slot,
// calling it once per row. Tests that touch the disk build their own DataFolder, so no state
// carries over between them.
class TestClientUpdate final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void componentPaths();
    void uiInstallTarget_data();
    void uiInstallTarget();
    void updaterJson_data();
    void updaterJson();
    void statusJson_data();
    void statusJson();
    void serviceStatusJson();
    void disabledUpdatesRunNothing();
    void checkRunsTheUpdater();
    void installedVersionWhenEnabled_data();
    void installedVersionWhenEnabled();
    void boundedProcessCollectsOutput();
    void boundedProcessTimesOut();
    void boundedProcessCapsOutput();
    void processFileAndReadiness();
    void pidFileMustNameTheAgent();
    void stopEndsTheVerifiedAgent();
    void serviceStatusOfMissingAgent();
    void providersCanBeOverridden();
};

void TestClientUpdate::componentPaths()
{
    const ComponentPaths paths{QStringLiteral("/x/y"), {}, QStringLiteral("linux"), QStringLiteral("/data")};
    QCOMPARE(paths.nodeAgentPath(), QStringLiteral("/data/components/node_agent/node_agent"));
    QCOMPARE(paths.updaterPath(), QStringLiteral("/data/components/updater/updater"));
    QCOMPARE(paths.updateRoot(QStringLiteral("node_agent")), QStringLiteral("/data/components/update/node_agent"));
    QCOMPARE(paths.backgroundServiceDisabledMarker(),
             QStringLiteral("/data/components/node_agent/background-service.disabled"));
    // The pid and port files sit in /data/node_agent, apart from the installed program under
    // /data/components/node_agent.
    QCOMPARE(paths.nodeAgentProcessFile(), QStringLiteral("/data/node_agent/pid"));
    QCOMPARE(paths.nodeAgentPortFile(), QStringLiteral("/data/node_agent/port"));

    // An absent data directory and an empty one must be refused alike. Otherwise an empty string
    // would turn into paths that start at the file system root or the working directory.
    for (const std::optional<QString> &data : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const ComponentPaths none{QStringLiteral("/x/y"), {}, QStringLiteral("linux"), data};
        QCOMPARE(failureOfCall([&] { none.nodeAgentPath(); }), QStringLiteral("StateError: 无法确定客户端数据目录"));
        QCOMPARE(failureOfCall([&] { none.nodeAgentProcessFile(); }),
                 QStringLiteral("StateError: 无法确定客户端数据目录"));
    }
}

void TestClientUpdate::uiInstallTarget_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("appImage");
    // Holds either the expected path or the expected failure text; the test compares whichever of
    // the two the call produced.
    QTest::addColumn<QString>("outcome");
    // clang-format off
    QTest::newRow("macos bundle") << "macos" << "/Applications/Orvane.app/Contents/MacOS/Orvane" << ""
                                  << "/Applications/Orvane.app";
    // "darwin" is accepted as another name for macOS. The target is the bundle itself, three
    // levels above the executable: /A/B.app/Contents/MacOS/B gives /A/B.app.
    QTest::newRow("darwin bundle") << "darwin" << "/A/B.app/Contents/MacOS/B" << "" << "/A/B.app";
    // On Windows the target is the folder that holds the executable.
    QTest::newRow("windows") << "windows" << "/C/Program/Orvane.exe" << "" << "/C/Program";
    // The running executable lies in a temporary mount, so the target comes from APPIMAGE instead.
    // The doubled slash checks that the path is normalized.
    QTest::newRow("linux appimage") << "linux" << "/tmp/.mount/usr/bin/orvane" << "/home/u/Apps//Orvane.AppImage"
                                    << "/home/u/Apps/Orvane.AppImage";
    QTest::newRow("linux without appimage") << "linux" << "/usr/bin/orvane" << ""
                                            << "StateError: 当前 Linux 进程不是由 AppImage 启动";
    QTest::newRow("other") << "haiku" << "/bin/orvane" << "" << "UnsupportedOperationError: 不支持的平台: haiku";
    // clang-format on
}

void TestClientUpdate::uiInstallTarget()
{
    QFETCH(QString, platform);
    QFETCH(QString, executable);
    QFETCH(QString, appImage);
    QFETCH(QString, outcome);
    QProcessEnvironment environment;
    // An empty column leaves the variable unset instead of setting it to an empty string, so the
    // row without an AppImage tests a truly missing variable.
    if (!appImage.isEmpty())
        environment.insert(QStringLiteral("APPIMAGE"), appImage);
    const ComponentPaths paths{executable, environment, platform, QStringLiteral("/data")};
    QString result;
    const QString failure = failureOfCall([&] { result = paths.uiInstallTarget(); });
    QCOMPARE(failure.isEmpty() ? result : failure, outcome);
}

void TestClientUpdate::updaterJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("outcome");
    // Entries are passed over until one has the right name and a text version: the numeric 2, the
    // string "junk" and the ui entry are skipped, then "2.1.0" is taken. The later "3.0.0" shows
    // that the first usable entry wins, not the highest version.
    QTest::newRow("later text version wins over numeric")
        << QByteArray(R"({"available":true,"manifest":{"release_id":"r7","components":[
               {"name":"node_agent","version":2},"junk",{"name":"ui","version":"9.0.0"},
               {"name":"node_agent","version":"2.1.0"},{"name":"node_agent","version":"3.0.0"}]}})")
        << "2.1.0 true r7";
    QTest::newRow("no manifest") << QByteArray(R"({"available":true})") << "FormatError: updater 缺少 manifest";
    // An object in place of the array is reported as missing components, not as an invalid field.
    QTest::newRow("no components") << QByteArray(R"({"available":true,"manifest":{"components":{}}})")
                                   << "FormatError: updater 缺少 components";
    QTest::newRow("no matching entry") << QByteArray(
        R"({"available":true,"manifest":{"release_id":"r","components":[{"name":"ui","version":"1"}]}})")
                                       << "FormatError: updater 返回字段无效";
    QTest::newRow("release id not text") << QByteArray(
        R"({"available":true,"manifest":{"release_id":5,"components":[{"name":"node_agent","version":"1"}]}})")
                                         << "FormatError: updater 返回字段无效";
    // The text "yes" is not converted to a boolean. A wrong type here gives the same error as a
    // missing entry or a release id that is not text.
    QTest::newRow("available not boolean") << QByteArray(
        R"({"available":"yes","manifest":{"release_id":"r","components":[{"name":"node_agent","version":"1"}]}})")
                                           << "FormatError: updater 返回字段无效";
}

void TestClientUpdate::updaterJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, outcome);
    ComponentUpdateCheck check;
    const QString failure = failureOfCall([&] {
        check = ComponentUpdateCheck::fromUpdaterJson(QJsonDocument::fromJson(json).object(),
                                                      ClientComponent::nodeAgent, QStringLiteral("1.2.3"));
    });
    // After a failure, check still holds its default values, so the field comparisons below are
    // meaningful only on success.
    if (!failure.isEmpty()) {
        QCOMPARE(failure, outcome);
        return;
    }
    QCOMPARE(QStringLiteral("%1 %2 %3").arg(check.version, check.available ? "true" : "false", check.releaseId),
             outcome);
    // The current version is the one the caller passed in; the JSON does not contain it.
    QCOMPARE(check.currentVersion, QStringLiteral("1.2.3"));
    QCOMPARE(check.component, ClientComponent::nodeAgent);
}

void TestClientUpdate::statusJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("version");
    // clang-format off
    QTest::newRow("version") << QByteArray(R"({"product_version":" 2.0.1 "})") << " 2.0.1 ";
    // Blankness is judged with white space ignored and leads to the fallback 1.0.0, whereas a
    // usable version is returned untouched: " 2.0.1 " keeps its spaces in the row above.
    QTest::newRow("blank") << QByteArray(R"({"product_version":"  "})") << "1.0.0";
    QTest::newRow("number") << QByteArray(R"({"product_version":2})") << "1.0.0";
    QTest::newRow("array") << QByteArray(R"(["2.0.0"])") << "1.0.0";
    // clang-format on
}

void TestClientUpdate::statusJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, version);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Passes the array on as an array. Calling object() on it would give an empty object, and the
    // rejection of other JSON types would go untested.
    QCOMPARE(
        installedVersionFromStatus(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array())),
        version);
}

void TestClientUpdate::serviceStatusJson()
{
    const auto parse = [](const char *json) {
        return NodeAgentBackgroundServiceStatus::fromJson(QJsonDocument::fromJson(json).object());
    };
    // The two values are installed and running, in that order. The manager must be present, as the
    // next check shows, although the expected value does not carry it.
    QCOMPARE(parse(R"({"manager":"systemd","installed":true,"running":false})"),
             (NodeAgentBackgroundServiceStatus{true, false}));
    QCOMPARE(failureOfCall([&] { parse(R"({"installed":true,"running":false})"); }),
             QStringLiteral("FormatError: node_agent service status 字段无效"));
    // The number 1 is not accepted as true; both switches have to be JSON booleans.
    QCOMPARE(failureOfCall([&] { parse(R"({"manager":"x","installed":1,"running":false})"); }),
             QStringLiteral("FormatError: node_agent service status 字段无效"));
}

void TestClientUpdate::disabledUpdatesRunNothing()
{
    DataFolder data;
    // Working programs are installed on purpose. If they were missing, the calls below could fail
    // or fall back for that reason instead of because updates are disabled.
    data.installUpdater(R"({"product_version":"7.7.7"})");
    data.installAgentBinary();
    NodeAgentSupervisor supervisor(data.paths, false, systemClock(), systemTimers());
    // A base URL made only of spaces counts as not configured. The supervisor does not learn this
    // from the service; it has its own flag, given as false above.
    ClientUpdateService service(data.paths, supervisor, QStringLiteral("   "));
    QVERIFY(!service.isEnabled());
    QCOMPARE(failureOf(service.checkAll()), QStringLiteral("StateError: 当前构建未配置更新地址"));
    // Asking for the version falls back instead of throwing. The installed script would have
    // reported 7.7.7, so 1.0.0 shows that it was not consulted.
    QCOMPARE(waitForTask(service.installedVersion()), QStringLiteral("1.0.0"));
    QCOMPARE(failureOf(service.applyNodeAgent()), QStringLiteral("StateError: 当前构建未配置更新地址"));
    QCOMPARE(failureOf(service.check(ClientComponent::ui, QStringLiteral("1.0.0"))),
             QStringLiteral("StateError: 当前构建未配置更新地址"));
    QCOMPARE(failureOf(supervisor.startIfNeeded()), QStringLiteral("StateError: 当前构建未配置更新地址"));
    QVERIFY(!waitForTask(supervisor.backgroundServiceStatus()).has_value());
    QVERIFY(!QFile::exists(data.marker()));
    // The switch itself is only a file and can still be read.
    QVERIFY(supervisor.isBackgroundServiceEnabled());
    // The presence of the file is what switches the background service off; its content may be
    // empty.
    writeFile(data.paths.backgroundServiceDisabledMarker(), "");
    QVERIFY(!supervisor.isBackgroundServiceEnabled());
}

void TestClientUpdate::checkRunsTheUpdater()
{
    DataFolder data;
    data.installUpdater(
        R"({"available":true,"manifest":{"release_id":"r1","components":[{"name":"ui","version":"1.1.0"}]}})");
    NodeAgentSupervisor supervisor(data.paths, true, systemClock(), systemTimers());
    ClientUpdateService service(data.paths, supervisor, QStringLiteral("https://updates.invalid"));
    QVERIFY(service.isEnabled());

    // A macOS path is no AppImage: the user interface's target cannot be named on Linux.
    QCOMPARE(failureOf(service.check(ClientComponent::ui, QStringLiteral("1.0.0"))),
             QStringLiteral("StateError: 当前 Linux 进程不是由 AppImage 启动"));
    // With macos the bundle path becomes a valid target. A second service is built after the
    // change, so the result does not depend on whether the first one notices it.
    data.paths.platformName = QStringLiteral("macos");
    ClientUpdateService mac(data.paths, supervisor, QStringLiteral("https://updates.invalid"));
    const ComponentUpdateCheck check = waitForTask(mac.check(ClientComponent::ui, QStringLiteral("1.0.0")));
    // Version, availability and release id come from the script's JSON, while the component and
    // the current version 1.0.0 come from the call.
    QCOMPARE(check, (ComponentUpdateCheck{ClientComponent::ui, QStringLiteral("1.0.0"), QStringLiteral("1.1.0"), true,
                                          QStringLiteral("r1")}));
    // clang-format off
    const QStringList expected{QStringLiteral("check"),           QStringLiteral("--base-url"),
                               QStringLiteral("https://updates.invalid"), QStringLiteral("--channel"),
                               QStringLiteral("stable"),          QStringLiteral("--component"),
                               QStringLiteral("ui"),              QStringLiteral("--current-version"),
                               QStringLiteral("1.0.0"),           QStringLiteral("--install-root"),
                               data.paths.updateRoot(QStringLiteral("ui")), QStringLiteral("--target-path"),
                               QStringLiteral("/Applications/Orvane.app")};
    // clang-format on
    QCOMPARE(data.recordedArguments(), expected);

    // This is valid JSON but not an object, so the format error arises before any manifest is
    // looked for.
    data.installUpdater("[1]");
    QCOMPARE(failureOf(mac.check(ClientComponent::ui, QStringLiteral("1.0.0"))),
             QStringLiteral("FormatError: updater 返回格式无效"));
    // "{}" with exit code 0 would fail for lack of a manifest. Getting the general failure instead
    // shows that the exit code is judged before the content.
    data.installUpdater("{}", 3);
    QCOMPARE(failureOf(mac.check(ClientComponent::ui, QStringLiteral("1.0.0"))),
             QStringLiteral("StateError: 更新检查失败"));
}

void TestClientUpdate::installedVersionWhenEnabled_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("version");
    QTest::newRow("reported") << QByteArray(R"({"product_version":"2.4.0"})") << 0 << "2.4.0";
    QTest::newRow("blank") << QByteArray(R"({"product_version":""})") << 0 << "1.0.0";
    QTest::newRow("not json") << QByteArray("version 2.4.0") << 0 << "1.0.0";
    // The output is the same as in the "reported" row, so only the exit code 1 can cause the
    // fallback: output of a failed run is not used.
    QTest::newRow("failed") << QByteArray(R"({"product_version":"2.4.0"})") << 1 << "1.0.0";
}

void TestClientUpdate::installedVersionWhenEnabled()
{
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QString, version);
    DataFolder data;
    NodeAgentSupervisor supervisor(data.paths, true, systemClock(), systemTimers());
    ClientUpdateService service(data.paths, supervisor, QStringLiteral("https://updates.invalid"));
    QCOMPARE(waitForTask(service.installedVersion()), QStringLiteral("1.0.0")); // no updater yet
    // The updater appears after the service was built and asked once, so the service has to look
    // for it anew and may not remember that it was missing.
    data.installUpdater(output, exitCode);
    QCOMPARE(waitForTask(service.installedVersion()), version);
    // Checked for the fallback rows too, which proves that 1.0.0 was returned after running the
    // updater and not by skipping it. The version asked for is that of the node_agent component.
    QCOMPARE(data.recordedArguments(), (QStringList{QStringLiteral("status"), QStringLiteral("--install-root"),
                                                    data.paths.updateRoot(QStringLiteral("node_agent"))}));
}

void TestClientUpdate::boundedProcessCollectsOutput()
{
    // A non-zero exit code is part of the result, not an exception; callers have to check it
    // themselves. The check mark takes several bytes and verifies UTF-8 decoding, and the two
    // streams must stay separate.
    const ProcessResult result = waitForTask(runBoundedProcess(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf 'out ✓'; printf err >&2; exit 4")}));
    QCOMPARE(result, (ProcessResult{4, QStringLiteral("out ✓"), QStringLiteral("err")}));

    // The shell's printf turns \377 into the byte 0xFF, which never occurs in valid UTF-8. Such
    // output is refused instead of being filled with replacement characters.
    QCOMPARE(failureOf(runBoundedProcess(QStringLiteral("/bin/sh"),
                                         {QStringLiteral("-c"), QStringLiteral("printf '\\377'")})),
             QStringLiteral("FormatError: 进程输出不是有效的 UTF-8"));
    // The rest of the message depends on the system, so only the type is compared.
    QVERIFY(failureOf(runBoundedProcess(QStringLiteral("/nonexistent/program"), {}))
                .startsWith(QStringLiteral("ProcessStartError: ")));
}

void TestClientUpdate::boundedProcessTimesOut()
{
    // Ignores the polite request, so the kill after the grace period is needed.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 0.1; done")};
    try {
        // Caught by hand instead of through failureOf because the duration has to be checked as
        // well.
        waitForTask(runBoundedProcess(QStringLiteral("/bin/sh"), arguments, 300ms));
        QFAIL("no time-out");
    } catch (const TimeoutError &error) {
        // The message joins program and arguments with single spaces and adds no quotes, so it is
        // meant for reading and cannot be pasted back into a shell as it stands.
        QCOMPARE(error.message(),
                 QStringLiteral("Process timed out: /bin/sh -c trap '' TERM; while :; do sleep 0.1; done"));
        // Reports the limit that was asked for, not the time that passed, which is longer here
        // because of the grace period.
        QCOMPARE(error.duration(), 300ms);
    }
}

void TestClientUpdate::boundedProcessCapsOutput()
{
    // Zero bytes are valid UTF-8, so the size is what makes this fail and not the decoding.
    // Oversized output gives an error, never a shortened result.
    QCOMPARE(failureOf(runBoundedProcess(QStringLiteral("/bin/sh"),
                                         {QStringLiteral("-c"), QStringLiteral("head -c 3000000 /dev/zero")})),
             QStringLiteral("StateError: Process output too large: /bin/sh -c head -c 3000000 /dev/zero"));
}

void TestClientUpdate::processFileAndReadiness()
{
    DataFolder data;
    FakeClock clock;
    // The fake clock serves as both time source and timer source, so deadline and polling move
    // only when the test advances it.
    NodeAgentSupervisor supervisor(data.paths, true, clock, clock);
    QVERIFY(!supervisor.readProcessId().has_value());
    data.writePid("abc");
    QVERIFY(!supervisor.readProcessId().has_value());
    // Surrounding white space, such as the newline an agent may write, is ignored; a missing file
    // and text that is not a number both give no value.
    data.writePid(" 4242\n");
    QCOMPARE(supervisor.readProcessId(), std::optional<qint64>(4242));

    // Not ready: no live agent and a port of 0. The wait gives up at its deadline.
    data.writePid("abc");
    data.writePort("0");
    TaskOutcome<void> outcome;
    QEventLoop loop;
    // waitForTask would hang here, because nothing would advance the fake clock while it blocks.
    // The outcome is collected on the side and the loop below moves time forward.
    auto waiting = collectTaskOutcome(supervisor.waitUntilReady(1s), outcome, loop);
    // Six steps of 200 ms make 1.2 s, enough to pass the 1 s deadline; the loop ends early once
    // the wait has given up.
    for (int step = 0; step < 6 && !outcome.done; ++step)
        clock.advance(200ms);
    QVERIFY(outcome.done);
    try {
        // Rethrown so that the exception's type can be matched and its duration read.
        std::rethrow_exception(outcome.error);
    } catch (const TimeoutError &error) {
        QCOMPARE(error.message(), QStringLiteral("等待 Node Agent 就绪超时"));
        QCOMPARE(error.duration(), 1000ms);
    }

    // Without a data directory the wait has to fail at once. The clock is not advanced here, so
    // retrying until the deadline would never finish.
    const ComponentPaths none{QStringLiteral("/x"), {}, QStringLiteral("linux"), std::nullopt};
    NodeAgentSupervisor lost(none, true, clock, clock);
    QCOMPARE(failureOf(lost.waitUntilReady(1s)), QStringLiteral("StateError: 无法确定客户端数据目录"));
}

void TestClientUpdate::pidFileMustNameTheAgent()
{
    DataFolder data;
    data.installAgentBinary();
    NodeAgentSupervisor supervisor(data.paths, true, systemClock(), systemTimers());
    // Our own process is alive but is not the agent.
    QVERIFY(!waitForTask(supervisor.isProcessAlive(QCoreApplication::applicationPid())));
    // Zero is not the id of a single process: in kill() it addresses the caller's whole process
    // group, so it has to be rejected.
    QVERIFY(!waitForTask(supervisor.isProcessAlive(0)));

    QProcess agent;
    // The copied program is sleep, so the argument keeps the agent alive for 30 seconds, longer
    // than the checks need.
    agent.start(data.paths.nodeAgentPath(), {QStringLiteral("30")});
    QVERIFY(agent.waitForStarted());
    QVERIFY(waitForTask(supervisor.isProcessAlive(agent.processId())));
    data.writePid(QByteArray::number(agent.processId()));
    // The test opens no listener on this port. Readiness follows here from a live, matching
    // process together with a non-zero port in the file.
    data.writePort("5123");
    waitForTask(supervisor.waitUntilReady(5s));
    agent.kill();
    agent.waitForFinished();
}

void TestClientUpdate::stopEndsTheVerifiedAgent()
{
    DataFolder data;
    data.installAgentBinary();
    NodeAgentSupervisor supervisor(data.paths, true, systemClock(), systemTimers());

    // A pid file naming some other program: nothing is signalled.
    QProcess stranger;
    // Runs the same program as the fake agent but from its original location, so the path of the
    // executable is what tells the two apart.
    stranger.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("30")});
    QVERIFY(stranger.waitForStarted());
    data.writePid(QByteArray::number(stranger.processId()));
    QVERIFY(!waitForTask(supervisor.stop()).has_value());
    // Waits 100 ms so that a signal sent by mistake would have time to take effect; false means
    // the process is still running.
    QVERIFY(!stranger.waitForFinished(100));
    QCOMPARE(stranger.state(), QProcess::Running);
    stranger.kill();
    stranger.waitForFinished();

    // The agent itself (its "service status" fails, so it runs as a plain process).
    QProcess agent;
    agent.start(data.paths.nodeAgentPath(), {QStringLiteral("30")});
    QVERIFY(agent.waitForStarted());
    data.writePid(QByteArray::number(agent.processId()));
    // Kept in a variable because QProcess reports 0 as the process id once the process has ended.
    const qint64 pid = agent.processId();
    QVERIFY(waitForTask(supervisor.isProcessAlive(pid)));
    // The return value is the id of the agent that was stopped; in the case above, where nothing
    // was signalled, it is empty.
    QCOMPARE(waitForTask(supervisor.stop()), std::optional<qint64>(pid));
    // The retrying comparison runs the event loop, which QProcess needs to notice that its child
    // has ended.
    QTRY_COMPARE(agent.state(), QProcess::NotRunning);
    // Qt reports a crash exit when a signal ended the process. The agent therefore did not simply
    // reach the end of its 30 seconds.
    QCOMPARE(agent.exitStatus(), QProcess::CrashExit);
}

void TestClientUpdate::serviceStatusOfMissingAgent()
{
    DataFolder data;
    NodeAgentSupervisor supervisor(data.paths, true, systemClock(), systemTimers());
    QVERIFY(!waitForTask(supervisor.backgroundServiceStatus()).has_value());
    // A missing program is handled in two ways: asking for the status gives no value, while
    // starting throws.
    QCOMPARE(failureOf(supervisor.startIfNeeded()), QStringLiteral("StateError: Node Agent 运行副本不存在"));

    // A status command that answers: its two switches are read.
    writeFile(
        data.paths.nodeAgentPath(),
        "#!/bin/sh\n[ \"$1 $2\" = 'service status' ] && echo '{\"manager\":\"systemd\",\"installed\":true,\"running\":true}'\n",
        true);
    // The script answers only when its first two arguments are "service status", so a value here
    // also confirms how the agent was called.
    QCOMPARE(waitForTask(supervisor.backgroundServiceStatus()),
             std::optional<NodeAgentBackgroundServiceStatus>({true, true}));
    // This answer lacks the manager. NodeAgentBackgroundServiceStatus::fromJson throws for it, but
    // the supervisor turns that into "no status".
    writeFile(data.paths.nodeAgentPath(), "#!/bin/sh\necho '{\"installed\":true,\"running\":true}'\n", true);
    QVERIFY(!waitForTask(supervisor.backgroundServiceStatus()).has_value());
}

void TestClientUpdate::providersCanBeOverridden()
{
    DataFolder data;
    NodeAgentSupervisor supervisor(data.paths, false, systemClock(), systemTimers());
    ClientUpdateService service(data.paths, supervisor, QString());
    // The override is given a pointer to the interface, the type the provider hands out, so the
    // comparison below is between pointers of the same type.
    ClientUpdateOperations *operations = &service;
    // The container receives pointers to local objects. It is declared after them and so destroyed
    // first, which keeps the pointers valid for its whole life.
    ProviderContainer container({clientUpdateServiceProvider.overrideWithValue(operations),
                                 nodeAgentSupervisorProvider.overrideWithValue(&supervisor)});
    QCOMPARE(container.read(clientUpdateServiceProvider), operations);
    QCOMPARE(container.read(nodeAgentSupervisorProvider), &supervisor);
    QVERIFY(!container.read(clientUpdateServiceProvider)->isEnabled());
}

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included at the end, after the
// class is defined.
APP_TEST(TestClientUpdate)
#include "test_client_update.moc"
