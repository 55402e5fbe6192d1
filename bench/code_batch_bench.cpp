// 1,000-line batch QR and batch barcode runs, each in its own process, beside
// qrencode and zint writing the same files when they are installed.
#include "bench_support.h"
#include "core/file/safe_output_file.h"
#include "features/image_tools/data/services/code/batch_code_output_naming.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/code/image_qrcode_render_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <cstdio>

namespace {

QStringList benchLines()
{
    // Gives PRODUCT-000000 to PRODUCT-000999. The shell loop builds the same strings with printf,
    // so both sides encode equal data; a change here has to be made there too.
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("PRODUCT-%1").arg(i, 6, 10, QLatin1Char('0'));
    return lines;
}

int runChild(const QString &mode, const QString &folder)
{
    const QStringList lines = benchLines();
    // The names are made for the whole list in one call, since a name can only be kept unique
    // against the others. Entry i belongs to line i, which the loop below relies on.
    const QStringList names = BatchCodeOutputNaming::uniqueFileNames(
        lines, QStringLiteral("png"),
        mode == QLatin1String("qr") ? QStringLiteral("qrcode") : QStringLiteral("barcode"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString path = QDir(folder).filePath(names.at(i));
        // The QR service writes the file itself, while the barcode service returns bytes that
        // still have to be written. Any mode other than qr means barcodes.
        if (mode == QLatin1String("qr"))
            ImageQrcodeRenderService::renderFile(lines.at(i), 300, QStringLiteral("M"), Qt::black, Qt::white,
                                                 QStringLiteral("png"), std::nullopt, 0.2, path);
        else
            SafeOutputFile::writeBytes(path, ImageBarcodeService::renderBarcode(lines.at(i), QStringLiteral("Code128"),
                                                                                300, 100, Qt::black, Qt::white, true,
                                                                                QStringLiteral("png")));
    }
    return 0;
}

// A shell loop running the tool once per line, as a batch of files.
QStringList toolLoop(const QString &tool, const QString &folder)
{
    const QString args = tool == QLatin1String("qrencode")
                             ? QStringLiteral("qrencode -s 10 -m 2 -o \"$d/$l.png\" \"$l\"")
                             : QStringLiteral("zint -b 20 --height=50 -o \"$d/$l.png\" -d \"$l\"");
    // One arg() call fills %1 and %2 together and leaves the %06d of printf alone. The shell sets
    // d and l before the command uses them, and the first failing call ends the loop with exit
    // code 1.
    return {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("d=%1; i=0; while [ $i -lt 1000 ]; do l=$(printf 'PRODUCT-%06d' $i); %2 || exit 1; "
                           "i=$((i+1)); done")
                .arg(folder, args)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly two arguments, a mode and a folder, mark a child process.
    if (args.size() == 3)
        return runChild(args.at(1), args.at(2));
    QTextStream out(stdout);
    const auto row = [&](const QString &name, const BenchSupport::Measure &m) {
        out << name.leftJustified(28)
            << (m.ok ? QStringLiteral("%1 ms  %2 KiB").arg(m.ms, 0, 'f', 0).arg(m.peakKiB) : QStringLiteral("failed"))
            << '\n';
    };
    for (const QString &mode : {QStringLiteral("qr"), QStringLiteral("bar")}) {
        // Our files and those of the tool go to separate temporary folders, both deleted at the
        // end of each round.
        QTemporaryDir dir;
        row(mode == QLatin1String("qr") ? QStringLiteral("batch QR (ours)") : QStringLiteral("batch barcode (ours)"),
            BenchSupport::spawn({app.applicationFilePath(), mode, dir.path()}));
        const QString tool = mode == QLatin1String("qr") ? QStringLiteral("qrencode") : QStringLiteral("zint");
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            out << tool.leftJustified(28) << "not installed\n";
            // A missing tool skips only its own row; the next mode is still measured.
            continue;
        }
        QTemporaryDir other;
        // This time includes starting the tool 1,000 times, whereas our batch is one process for
        // all lines.
        row(tool + QStringLiteral(" (1,000 runs)"), BenchSupport::spawn(toolLoop(tool, other.path()), true));
    }
    return 0;
}
