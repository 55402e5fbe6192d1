#pragma once

#include <QtCore/QString>

#include <exception>
#include <functional>

class ProviderContainer;
class QWidget;

// What a knowledge screen shows when its data failed to load: the
// permission block when the error is one, else an error mark, the title,
// the public error text and a filled retry button. keyPrefix names the
// parts ("<prefix>_error_title", "_error_message", "_retry").
QWidget *createKBLoadErrorView(QWidget *parent, ProviderContainer &container, const std::exception_ptr &error,
                               const QString &featureName, const QString &title, const QString &retryLabel,
                               const QString &keyPrefix, std::function<void()> retry);
