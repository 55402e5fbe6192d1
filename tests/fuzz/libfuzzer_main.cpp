// libFuzzer entry of one target, chosen at build time by FUZZ_TARGET_NAME
// among the targets of its group FUZZ_GROUP (a function of fuzz_targets.h).
#include "fuzz/fuzz_targets.h"

#include "base/errors.h"

#include <QtGui/QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

const Fuzz::Target *chosenTarget()
{
    static const Fuzz::Target *target = Fuzz::find(Fuzz::FUZZ_GROUP(), FUZZ_TARGET_NAME);
    return target;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    if (!chosenTarget())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        chosenTarget()->run(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const AppException &) {
        // the application's own refusal
    }
    return 0;
}
