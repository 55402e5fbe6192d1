#pragma once

#include <QCoro/QCoroTask>

class QMainWindow;

// The library's entry: prepares the data directory and logging, opens the
// main window with the start-up gate and starts window-state tracking. The
// host calls it once, after creating the QApplication.
QCoro::Task<> bootstrapApp();

// The main window bootstrapApp opened, or null.
QMainWindow *appMainWindow();
