#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class ProviderContainer;
class QWidget;

// The platform's pickers as the tool pages use them; a cancel (or no picker
// installed) gives nothing.
QCoro::Task<QStringList> pickImageFiles(QStringList extensions);
QCoro::Task<std::optional<QString>> pickImageFile(QStringList extensions);
// Opens at initialDirectory when given (the folder the page shows), else the last one chosen.
QCoro::Task<std::optional<QString>> pickOutputFolder(QString initialDirectory = {});
// A page's choice of its output folder: a chosen folder goes to `chosen`
// while `page` lives; a cancel changes nothing.
QCoro::Task<> pickOutputFolderFor(QPointer<QObject> page, QString initialDirectory,
                                  std::function<void(const QString &)> chosen);

// The error notice of a picture or folder that could not be loaded: the
// error's text, or without one the sentence that the picture at `path` cannot
// be read.
void reportImageLoadFailure(ProviderContainer &container, const QString &error, const QString &path = {});

// A page body with its outer margin (the drop zones sit inside one).
QWidget *withPageMargin(QWidget *content, int margin = 24);
