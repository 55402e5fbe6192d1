#pragma once

#include <QtCore/QString>

// Where the host writes pasted pictures: a place only this user can write to
// ($XDG_RUNTIME_DIR when set and absolute, else the tmp folder of the data
// directory), so nobody else can plant the folder or a link at its name
// first. Empty when there is neither.
QString clipboardImageBaseDirectory();
// The folder "tessaramundelion-clipboard" under that base; empty without one.
QString clipboardImageFolder(const QString &baseDirectory = clipboardImageBaseDirectory());
