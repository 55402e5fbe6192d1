// Reading (strict UTF-8 plus parse) and writing a generated 20,000-cue SRT, the
// median of several runs, beside `ffmpeg -i in.srt out.srt` when ffmpeg is on
// the PATH: srt_bench [runs]
#include "core/file/text_file_io.h"
#include "features/translation/domain/srt_format.h"

#include "bench_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Serves as both the size of the generated input and the expected parse result: the program exits
// with 0 only when the last run parsed exactly this many cues.
constexpr int kCues = 20000;

// Splits milliseconds by integer division and zero-pads each field: 62500 gives 00:01:02,500.
// Hours are not wrapped, so the last cue, at 50,000,000 ms, starts at 13:53:20,000.
QString timeOf(int ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Cues start 2.5 s apart and last 2 s, so none overlap: cue 1 runs from 2500 to 4500 ms and cue 2
// starts at 5000. Every third cue gets a second text line, which makes the parser handle
// multi-line cues too.
QString generated()
{
    QString content;
    for (int i = 1; i <= kCues; ++i) {
        const int start = i * 2500;
        content += QString::number(i) + QLatin1Char('\n') + timeOf(start) + QStringLiteral(" --> ")
                   + timeOf(start + 2000) + QLatin1Char('\n');
        content += QStringLiteral("第 %1 条字幕，这一行稍长一些以接近真实的台词长度。\n").arg(i);
        if (i % 3 == 0)
            content += QStringLiteral("Second line of cue %1 with some English words.\n").arg(i);
        // The blank line ends the cue; without it the next number would read as more text.
        content += QLatin1Char('\n');
    }
    return content;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, so the floor of 1 keeps the lists of times from
    // being empty.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.srt"));
    TextFileIo::replaceUtf8(input, generated());
    std::printf("input: %d cues, %lld bytes\n", kCues, static_cast<long long>(QFile(input).size()));

    std::vector<double> loads;
    std::vector<double> writes;
    qsizetype cues = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QList<SubtitleEntry> entries = Srt::parse(TextFileIo::readUtf8(input));
        loads.push_back(timer.nsecsElapsed() / 1e6);
        cues = entries.size();
        // Runs between the two timed spans, so filling in the translations counts towards neither
        // figure.
        for (SubtitleEntry &entry : entries) {
            entry.translatedText = entry.originalText;
            entry.isTranslated = true;
        }
        timer.restart();
        TextFileIo::replaceUtf8(dir.filePath(QStringLiteral("out.srt")), Srt::write(entries));
        writes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("parsed cues: %lld\n", static_cast<long long>(cues));
    std::printf("load (read + parse): median %.1f ms over %d runs (target below 500 ms)\n", BenchSupport::median(loads),
                runs);
    std::printf("export (write + save): median %.1f ms\n", BenchSupport::median(writes));

    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg: not installed\n");
        return cues == kCues ? 0 : 1;
    }
    // The -y flag lets repeated runs overwrite the same output file. A failed ffmpeg run is only
    // marked in the printout; the exit code still depends on the cue count.
    const BenchSupport::Measure measure =
        BenchSupport::best({ffmpeg, QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                            QStringLiteral("-i"), input, dir.filePath(QStringLiteral("ffmpeg.srt"))},
                           runs, true);
    std::printf("ffmpeg -i in.srt out.srt: best %.1f ms, peak %ld KiB%s\n", measure.ms, measure.peakKiB,
                measure.ok ? "" : " (failed)");
    return cues == kCues ? 0 : 1;
}
