#pragma once

#include <QtCore/QByteArrayView>

#include <vector>

// Each parser of outside bytes as a function of those bytes. A target may
// throw the application's own errors (AppException); anything else escaping
// (a broken property: Fuzz::PropertyViolation), a crash, a hang or a budget
// overrun is a finding.
namespace Fuzz {

using Run = void (*)(QByteArrayView bytes);

struct Target
{
    const char *name; // also the folder of its seed corpus
    Run run;
};

// The targets by the libraries they need, so a libFuzzer program links and
// builds only its own group.
const std::vector<Target> &mediaTargets();      // pictures, PDF, text documents, protocol, theme
const std::vector<Target> &appDataTargets();    // the application's own stored and helper-written files
const std::vector<Target> &exchangeTargets();   // subtitles, peers' listings, the ad reply
const std::vector<Target> &dictionaryTargets(); // the analysis dictionary imports
const std::vector<Target> &chatTargets();       // the chat answer

const Target *find(const std::vector<Target> &group, const char *name);

// Every group (the corpus replay).
const std::vector<Target> &targets();
const Target *find(const char *name);
// The PDF engine's library, for the PDF target and tests that read PDF
// (the target also sets it on its first run).
void prepare();

} // namespace Fuzz
