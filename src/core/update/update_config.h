#pragma once

#include <QtCore/QString>

// The update service's base address, fixed when the application is built
// (empty in this edition, which turns updates off).
QString updateBaseUrl();
// True when the base address, trimmed, is not empty.
bool isUpdateConfigured();
