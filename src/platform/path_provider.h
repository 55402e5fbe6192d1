#pragma once

#include <QtCore/QString>

// The platform's standard folders.
class PathProvider
{
public:
    virtual ~PathProvider() = default;

    // The application-support folder (created when missing); JSON settings live here.
    virtual QString applicationSupportDirectory() const = 0;
    // The system's temporary folder.
    virtual QString temporaryDirectory() const = 0;
};
