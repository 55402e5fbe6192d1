#include "support/app_test.h"

#include "core/async/background.h"

#include <QtCore/QThreadPool>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <vector>

namespace {

struct RegisteredTest
{
    const char *name;
    std::function<std::unique_ptr<QObject>()> create;
};

std::vector<RegisteredTest> &registry()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

// Lets the work a test class left behind finish before the next class starts,
// as if each ran in its own process: background jobs, their continuations on
// this thread and deferred deletions.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        backgroundPool()->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int registerAppTest(const char *name, std::function<std::unique_ptr<QObject>()> create)
{
    registry().push_back({name, std::move(create)});
    return int(registry().size());
}

// Runs every registered class, or only those named with "-class Name"
// (repeatable); the other arguments go to each class's run.
int main(int argc, char **argv)
{
    // One system locale on every machine: the pages' language and number
    // formats in a bare provider container follow it.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);

    QStringList selected;
    QStringList args;
    const QStringList all = app.arguments();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (i > 0 && all[i] == QLatin1String("-class") && i + 1 < all.size())
            selected.append(all[++i]);
        else
            args.append(all[i]);
    }

    auto &tests = registry();
    std::sort(tests.begin(), tests.end(),
              [](const RegisteredTest &a, const RegisteredTest &b) { return qstrcmp(a.name, b.name) < 0; });
    int failures = 0;
    for (const RegisteredTest &test : tests) {
        if (!selected.isEmpty() && !selected.contains(QLatin1String(test.name)))
            continue;
        std::unique_ptr<QObject> object = test.create();
        failures += QTest::qExec(object.get(), args);
        object.reset();
        settle();
    }
    return std::min(failures, 127);
}
