/*
 * Draws each id anew from QUuid and drops the braces.
 */
#include "protocol/wire/request_ids.h"

#include <QtCore/QUuid>

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
