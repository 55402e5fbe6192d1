// One text transform of a file to standard output, for text_bench to time
// beside coreutils: "KEY FILE" through TextTransformService::runOnFile,
// "--text KEY FILE" the page's way (the whole text decoded, transformed,
// encoded). It links only the layers the transforms run in, so its start-up
// costs what theirs does.

#include "core/file/text_file_io.h"
#include "features/document_tools/data/services/text_transform_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TextTransformService &service = TextTransformService::instance();
    if (argc == 4 && std::strcmp(argv[1], "--text") == 0) {
        const QString text = TextFileIo::readUtf8(QString::fromLocal8Bit(argv[3]));
        const QByteArray out = service.run(QString::fromLocal8Bit(argv[2]), text).toUtf8();
        return std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: text_transform_run [--text] KEY FILE\n");
        return 2;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    service.runOnFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), out);
    return 0;
}
