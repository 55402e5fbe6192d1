// libFuzzer entry of one target, chosen at build time by FUZZ_TARGET_NAME.
#include "fuzz_targets.h"

#include "core/utils/errors.h"

#include <QtGui/QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    Fuzz::prepare();
    if (!Fuzz::find(FUZZ_TARGET_NAME))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Fuzz::Target *target = Fuzz::find(FUZZ_TARGET_NAME);
    try {
        target->run(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const AppException &) {
        // the application's own refusal
    }
    return 0;
}
