#include <QtCore/QCoreApplication>

// One executable for the protocol rules; each area is its own test class.
int runAnalysisRuleTests(int argc, char **argv);
int runSpeechRuleTests(int argc, char **argv);
int runSessionRuleTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    failures += runAnalysisRuleTests(argc, argv);
    failures += runSpeechRuleTests(argc, argv);
    failures += runSessionRuleTests(argc, argv);
    return failures;
}
