#pragma once

#include <QtCore/QString>

class Clipboard;
class MethodChannelRegistry;

// The host's side of "tessaramundelion/clipboard_image": `readImage` answers
// the first copied file that reads as an image, or writes the clipboard's
// image as a new PNG file under temporaryDirectory, or answers nothing.
// The clipboard must outlive the registration.
void registerClipboardImageChannel(MethodChannelRegistry &registry, Clipboard &clipboard, QString temporaryDirectory);

extern const QString clipboardImageChannelName;

// The media type the answer gives for a file, by its extension.
QString clipboardImageMimeType(const QString &path);
