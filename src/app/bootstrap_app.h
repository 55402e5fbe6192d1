#pragma once

#include <QCoro/QCoroTask>

// The library's entry: sets up the core and opens the main window.
// The host calls it once, after creating the QApplication.
QCoro::Task<> bootstrapApp();
