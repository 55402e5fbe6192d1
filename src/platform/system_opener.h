#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QUrl>

// Hands files, folders and web addresses to the desktop. Each answer is true
// when the system reported success; none of them throws.
class SystemOpener
{
public:
    virtual ~SystemOpener() = default;

    // Whether openUrl has a handler for the address (on Linux: a valid http or
    // https address with a host). Launches nothing.
    virtual bool canOpenUrl(const QUrl &url) const = 0;
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
    virtual QCoro::Task<bool> openFile(QString path) = 0;
    virtual QCoro::Task<bool> openDirectory(QString path) = 0;
    // Shows the item selected in the file manager; false for a missing path.
    virtual QCoro::Task<bool> revealInFileManager(QString path) = 0;
};
