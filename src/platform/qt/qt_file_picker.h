#pragma once

#include "platform/file_picker.h"

// Qt's file dialogs, opened window-modal over the active window without a
// nested event loop: the coroutine resumes when the dialog finishes.
class QtFilePicker final : public FilePicker
{
public:
    QCoro::Task<QStringList> pickFiles(FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFile(FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFolder(FolderPickRequest request) override;
    QCoro::Task<std::optional<QString>> pickSavePath(SavePathRequest request) override;
};

// "JPG, PNG (*.jpg *.JPG *.png *.PNG)"; empty for no extensions. Both cases are
// listed because the dialog matches case-sensitively on Linux.
QString fileDialogNameFilter(const QStringList &extensions);
