// The unified diff of two files as the file-change view prints it (header
// lines aside, like diff -u), for text_diff_bench to time and check beside
// diff -u: "LEFT RIGHT". It links only the layers that diff runs in.

#include "core/file/text_file_io.h"
#include "features/llm/presentation/screens/file_change_rules.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_change_diff_run LEFT RIGHT\n");
        return 2;
    }
    FileChangeItem change;
    change.path = QString::fromLocal8Bit(argv[2]);
    change.action = FileChangeAction::write;
    change.originalContent = TextFileIo::readUtf8(QString::fromLocal8Bit(argv[1]));
    change.modifiedContent = TextFileIo::readUtf8(change.path);
    const file_changes::FallbackDiff diff = file_changes::buildFallbackDiff(change);
    if (diff.wholeNewContent)
        return 3;
    const QByteArray out = diff.text.toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
