/*
 * Constructors that move their arguments into the dialog requests, leaving unset ones empty.
 */
#include "platform/file_picker.h"

// Inside each initializer the name in parentheses is the parameter, not the member. Extensions
// come first among the parameters, though title is the first member.
FilePickRequest::FilePickRequest(QStringList extensions, QString title, QString initialDirectory)
    : title(std::move(title))
    , extensions(std::move(extensions))
    , initialDirectory(std::move(initialDirectory))
{
}

FolderPickRequest::FolderPickRequest(QString title, QString initialDirectory)
    : title(std::move(title))
    , initialDirectory(std::move(initialDirectory))
{
}

// The suggested name comes first here, unlike in the other two requests; swapped strings would
// still compile.
SavePathRequest::SavePathRequest(QString suggestedName, QStringList extensions, QString title, QString initialDirectory)
    : title(std::move(title))
    , suggestedName(std::move(suggestedName))
    , extensions(std::move(extensions))
    , initialDirectory(std::move(initialDirectory))
{
}
