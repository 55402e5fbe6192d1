#pragma once

#include <QtCore/QObject>

#include <functional>
#include <memory>

// Registers a Qt Test class with the shared test main, so one executable can
// run the test classes of a whole area: fewer programs to build and link.
int registerAppTest(const char *name, std::function<std::unique_ptr<QObject>()> create);

#define APP_TEST(TestClass)                                                                                            \
    namespace {                                                                                                        \
    const int appTestRegistration_##TestClass =                                                                        \
        registerAppTest(#TestClass, [] { return std::unique_ptr<QObject>(new TestClass); });                           \
    }
