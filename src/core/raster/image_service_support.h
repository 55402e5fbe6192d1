#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>

#include <exception>

// Helpers shared by the image and conversion services (not part of their
// interface).
namespace ImageServiceSupport {

bool inputFileExists(const QString &path);
// "输入文件不存在: " and the path as passed; for a folder or an undecodable
// name, the refusal that says so (FileReadBudget::refusalText).
QString missingInputText(const QString &path);
// A pixel-budget refusal keeps its own clear text; anything else becomes the
// public failure text.
QString failureText(const std::exception_ptr &error);
// Nearest integer, halves away from zero.
int roundHalfAway(double value);
// Each channel fraction x 255, rounded and clamped to 0..255.
QRgb rgbaOf(const QColor &colour);

} // namespace ImageServiceSupport
