#pragma once

#include "platform/path_provider.h"

// QStandardPaths: AppDataLocation for application support.
class QtPathProvider final : public PathProvider
{
public:
    QString applicationSupportDirectory() const override;
    QString temporaryDirectory() const override;
};
