/*
 * Runs an external program as a coroutine and returns its exit code and decoded output, or throws.
 * While the coroutine waits first for the start and then for the end, signal handlers drain both
 * pipes into one shared Collected. Each of the two waits gets the full timeout. A stream that
 * passes the limit kills the process at once, but the error is thrown only after the process has
 * ended.
 */
#include "core/update/bounded_process.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QProcess>
#include <QtCore/QStringDecoder>

#include <memory>

namespace {

constexpr auto kTerminateGrace = std::chrono::seconds(2);

struct Collected
{
    QByteArray standardOutput;
    QByteArray standardError;
    bool overflow = false;
};

void collect(QProcess &process, QByteArray &target, QProcess::ProcessChannel channel, Collected &state)
{
    process.setReadChannel(channel);
    // Asks for at most one byte past the limit, which is enough to prove an overflow: with 1048570
    // bytes held it requests 7, and reaching 1048577 sets the flag. After that it requests 0, so
    // the buffer stops growing.
    target += process.read(kBoundedProcessOutputLimit + 1 - target.size());
    if (target.size() > kBoundedProcessOutputLimit && !state.overflow) {
        state.overflow = true;
        process.kill();
    }
}

QString decodeStrict(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of keeping it
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("进程输出不是有效的 UTF-8"));
    return text;
}

QString commandLine(const QString &program, const QStringList &arguments)
{
    return (QStringList{program} + arguments).join(QLatin1Char(' '));
}

// True once running; false when it failed to start or did not start in time.
QCoro::Task<bool> waitUntilStarted(QProcess *process, std::chrono::milliseconds timeout)
{
    while (process->state() == QProcess::Starting) {
        auto changed = qCoro(process, &QProcess::stateChanged, timeout);
        if (!co_await changed)
            co_return false;
    }
    // A quick program may already have ended by the time this resumes.
    co_return process->state() == QProcess::Running || process->error() != QProcess::FailedToStart;
}

// True once the process has ended; false when it still runs after timeout.
QCoro::Task<bool> waitUntilFinished(QProcess *process, std::chrono::milliseconds timeout)
{
    // The finished signal is not repeated, so awaiting it after the end would use up the whole
    // timeout.
    if (process->state() == QProcess::NotRunning)
        co_return true;
    auto finished = qCoro(process, &QProcess::finished, timeout);
    const auto outcome = co_await finished;
    co_return outcome.has_value() || process->state() == QProcess::NotRunning;
}

} // namespace

QCoro::Task<ProcessResult> runBoundedProcess(QString program, QStringList arguments, std::chrono::milliseconds timeout)
{
    auto process = std::make_unique<QProcess>();
    auto state = std::make_shared<Collected>();
    QProcess *raw = process.get();
    // The handlers share ownership of the buffers but only borrow the process; with raw as
    // context, the connections go away with it.
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw,
                     [raw, state] { collect(*raw, state->standardOutput, QProcess::StandardOutput, *state); });
    QObject::connect(raw, &QProcess::readyReadStandardError, raw,
                     [raw, state] { collect(*raw, state->standardError, QProcess::StandardError, *state); });
    raw->setProgram(program);
    raw->setArguments(arguments);
    raw->start(QIODevice::ReadOnly);

    auto startedTask = waitUntilStarted(raw, timeout);
    if (!co_await startedTask)
        throw ProcessStartError(QStringLiteral("无法启动进程: ") + program + QStringLiteral(": ") + raw->errorString());

    auto finished = waitUntilFinished(raw, timeout);
    if (!co_await finished) {
        raw->terminate();
        auto grace = waitUntilFinished(raw, kTerminateGrace);
        if (!co_await grace) {
            raw->kill();
            auto killed = waitUntilFinished(raw, kTerminateGrace);
            co_await killed;
        }
        throw TimeoutError(QStringLiteral("Process timed out: ") + commandLine(program, arguments), timeout);
    }
    // Takes what is still buffered after the last readyRead signal, before the overflow flag is
    // judged.
    collect(*raw, state->standardOutput, QProcess::StandardOutput, *state);
    collect(*raw, state->standardError, QProcess::StandardError, *state);
    if (state->overflow)
        throw StateError(QStringLiteral("Process output too large: ") + commandLine(program, arguments));
    // A crashed program has no meaningful exit code, so it reports -1 and fails the callers' test
    // for 0.
    co_return ProcessResult{raw->exitStatus() == QProcess::NormalExit ? raw->exitCode() : -1,
                            decodeStrict(state->standardOutput), decodeStrict(state->standardError)};
}
