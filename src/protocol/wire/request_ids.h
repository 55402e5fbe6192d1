#pragma once

#include <QtCore/QString>

// A fresh random (version 4) UUID in its canonical text form, the request id
// of every mutating node-agent request.
QString newRequestId();
