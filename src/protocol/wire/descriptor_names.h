#pragma once

#include <QtCore/QStringList>

// The full names (for example "tessaramundelion.client.common.Error") that
// the generated descriptor pool holds as neither message, enumeration nor
// service. Only files linked into the program are in the pool.
QStringList namesMissingFromPool(const QStringList &fullNames);
