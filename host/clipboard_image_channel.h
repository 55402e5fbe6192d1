#pragma once

#include <QtCore/QString>

class Clipboard;
class MethodChannelRegistry;

// The host's side of "tessaramundelion/clipboard_image": `readImage` answers
// the first copied file that reads as an image, or writes the clipboard's
// picture as a new PNG file in the folder "tessaramundelion-clipboard" under
// baseDirectory, or answers nothing. Pictures are converted off the UI thread.
// The clipboard must outlive the registration.
void registerClipboardImageChannel(MethodChannelRegistry &registry, Clipboard &clipboard, QString baseDirectory);

extern const QString clipboardImageChannelName;

// Where the clipboard folder goes: a place only this user can write to
// ($XDG_RUNTIME_DIR when set, else the tmp folder of the data directory), so
// nobody else can plant the folder or a link at its name first. Empty when
// there is neither.
QString clipboardImageBaseDirectory();

// The media type the answer gives for a file, by its extension.
QString clipboardImageMimeType(const QString &path);
