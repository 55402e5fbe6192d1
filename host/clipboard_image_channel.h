#pragma once

#include "core/file/clipboard_image_folder.h"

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

// The media type the answer gives for a file, by its extension.
QString clipboardImageMimeType(const QString &path);
