/*
 * Compiles the update address in; a blank one counts as unset.
 */
#include "core/update/update_config.h"

QString updateBaseUrl()
{
    return QStringLiteral(ORVANE_UPDATE_BASE_URL);
}

bool isUpdateConfigured()
{
    return !updateBaseUrl().trimmed().isEmpty();
}
