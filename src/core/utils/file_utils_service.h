#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

class SystemOpener;

// Where an address handed to openUrl came from. Addresses from outside the
// application (ads, the node agent) may only open web pages and mail.
enum class UrlOrigin { outside, application };

// Opens files, folders and web addresses with the desktop through the
// platform's opener. Every call answers true when the system reported
// success; none of them throws.
class FileUtilsService final
{
public:
    static FileUtilsService &instance();

    FileUtilsService() = default;
    Q_DISABLE_COPY_MOVE(FileUtilsService)

    QCoro::Task<bool> openFile(QString path);
    QCoro::Task<bool> openDirectory(QString path);
    QCoro::Task<bool> revealInExplorer(QString path);
    QCoro::Task<bool> openUrl(QString url, UrlOrigin origin = UrlOrigin::outside);
};
