#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The request types have constructors on purpose: g++ 12 destroys an
// aggregate temporary twice when it appears in a co_await expression
// (co_await picker.pickFile({...})), and these are written exactly there.

// What an open dialog shows. Extensions are without the dot ("jpg"); empty
// means any file. Title and initial folder may be empty.
struct FilePickRequest
{
    FilePickRequest(QStringList extensions = {}, QString title = {}, QString initialDirectory = {});

    QString title;
    QStringList extensions;
    QString initialDirectory;

    bool operator==(const FilePickRequest &) const = default;
};

struct FolderPickRequest
{
    FolderPickRequest(QString title = {}, QString initialDirectory = {});

    QString title;
    QString initialDirectory;

    bool operator==(const FolderPickRequest &) const = default;
};

struct SavePathRequest
{
    SavePathRequest(QString suggestedName = {}, QStringList extensions = {}, QString title = {},
                    QString initialDirectory = {});

    QString title;
    QString suggestedName;
    QStringList extensions;
    QString initialDirectory;

    bool operator==(const SavePathRequest &) const = default;
};

// The system's open, folder and save dialogs. A cancel gives nothing (an
// empty list or no value) and is not an error. Pages reach dialogs only
// through this seam, so tests can script the answers.
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    // Several files, in the order the dialog gives them.
    virtual QCoro::Task<QStringList> pickFiles(FilePickRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFile(FilePickRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder(FolderPickRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> pickSavePath(SavePathRequest request) = 0;
};
