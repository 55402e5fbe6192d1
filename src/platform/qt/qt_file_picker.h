#pragma once

#include "platform/file_picker.h"

// Qt's file dialogs, opened window-modal over the active window without a
// nested event loop: the coroutine resumes when the dialog finishes.
// Qt's own dialogs. A folder picker without a starting folder of the
// caller's (or with one that is gone) opens at the last folder chosen.
class QtFilePicker final : public FilePicker
{
public:
    // The folder a folder picker opens at when the request names none.
    static QString folderPickStart(const QString &requested);

    QCoro::Task<QStringList> pickFiles(FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFile(FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFolder(FolderPickRequest request) override;
    QCoro::Task<std::optional<QString>> pickSavePath(SavePathRequest request) override;
};

// "JPG, PNG (*.jpg *.JPG *.png *.PNG)"; empty for no extensions. Both cases are
// listed because the dialog matches case-sensitively on Linux.
QString fileDialogNameFilter(const QStringList &extensions);
