#pragma once

#include "platform/system_opener.h"

// QDesktopServices (xdg-open on Linux); revealing uses the file manager's
// org.freedesktop.FileManager1 D-Bus service where there is one.
class QtSystemOpener final : public SystemOpener
{
public:
    bool canOpenUrl(const QUrl &url) const override;
    QCoro::Task<bool> openUrl(QUrl url) override;
    QCoro::Task<bool> openFile(QString path) override;
    QCoro::Task<bool> openDirectory(QString path) override;
    QCoro::Task<bool> revealInFileManager(QString path) override;
};
