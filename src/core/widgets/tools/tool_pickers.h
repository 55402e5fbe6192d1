#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class ProviderContainer;
class QWidget;

// The platform's pickers as the tool pages use them; a cancel (or no picker
// installed) gives nothing.
QCoro::Task<QStringList> pickImageFiles(QStringList extensions);
QCoro::Task<std::optional<QString>> pickImageFile(QStringList extensions);
// Opens at initialDirectory when given (the folder the page shows), else the last one chosen.
QCoro::Task<std::optional<QString>> pickOutputFolder(QString initialDirectory = {});

// The error notice of a picture or folder that could not be loaded.
void reportImageLoadFailure(ProviderContainer &container, const QString &error);

// A page body with its outer margin (the drop zones sit inside one).
QWidget *withPageMargin(QWidget *content, int margin = 24);
