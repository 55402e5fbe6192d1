#pragma once

#include <QtCore/QString>

#include <exception>

// The user-facing text of any error; never throws.
QString publicErrorMessage(const std::exception_ptr &error);
