#pragma once

#include <QtCore/QString>

// The first `length` UTF-16 units of text, one fewer when the cut would fall
// inside a surrogate pair: a shortened text never ends in half a character.
QString leftAtCharacterBoundary(const QString &text, qsizetype length);
