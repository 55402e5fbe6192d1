#pragma once

struct Platform;

// Fills every seam of platform with its Qt implementation. Needs a QApplication.
void installQtPlatform(Platform &platform);
