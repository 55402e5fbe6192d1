#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// Reading and patching messages without decoding them: the router finds and
// replaces document handle ids this way.
std::optional<QString> peekRequestOp(const QByteArray &request);
std::optional<qint32> peekRequestHandleId(const QByteArray &request);
// A copy with the id replaced, or the very same array when there is no handle.
QByteArray rewriteRequestHandleId(const QByteArray &request, qint32 id);
std::optional<qint32> peekResponseHandleId(const QByteArray &reply);
QByteArray rewriteResponseHandleId(const QByteArray &reply, qint32 id);
QByteArray buildCancelledResponse();
