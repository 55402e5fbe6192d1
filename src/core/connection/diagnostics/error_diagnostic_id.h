#pragma once

#include <QtCore/QString>

// "QX-" and the code padded to four digits; the unspecified code counts as 2000.
QString stableDiagnosticId(int errorCode);
