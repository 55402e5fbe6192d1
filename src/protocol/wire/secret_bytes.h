#pragma once

#include <QtCore/QByteArray>

#include <string>

// Overwrites secret bytes (a skill's secret input) with zeros before they are
// released; called after use and on failure paths alike.
void wipeSecret(std::string &bytes);
void wipeSecret(QByteArray &bytes);
