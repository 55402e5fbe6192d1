/*
 * Defines the constructor and destructor of the abstract window interface.
 */
#include "platform/window_manager.h"

WindowManager::WindowManager(QObject *parent)
    : QObject(parent)
{
}

WindowManager::~WindowManager() = default;
