#pragma once

#include <QtCore/QByteArrayView>

#include <vector>

// Each parser of outside bytes as a function of those bytes. A target may
// throw the application's own errors (AppException); anything else escaping,
// a crash, a hang or a budget overrun is a finding.
namespace Fuzz {

using Run = void (*)(QByteArrayView bytes);

struct Target
{
    const char *name; // also the folder of its seed corpus
    Run run;
};

const std::vector<Target> &targets();
const Target *find(const char *name);
// What every target needs before its first run (the PDF engine's library).
void prepare();

} // namespace Fuzz
