// One line diff of two files as the diff page compares them, for
// text_diff_bench to time beside diff -u: "LEFT RIGHT", the counts to
// standard output. It links only the layers the diff runs in, so its start-up
// costs what theirs does (file_change_diff_run prints the file-change view's).

#include "core/file/text_file_io.h"
#include "features/document_tools/data/services/text_diff_service.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: text_diff_run LEFT RIGHT\n");
        return 2;
    }
    const QString left = TextFileIo::readUtf8(QString::fromLocal8Bit(argv[1]));
    const QString right = TextFileIo::readUtf8(QString::fromLocal8Bit(argv[2]));
    const DiffResult result = TextDiffService::instance().compareTexts(left, right);
    std::printf("same %d, modified %d, added %d, removed %d\n", result.sameLines, result.modifiedLines,
                result.addedLines, result.removedLines);
    return 0;
}
