#pragma once

#include <QtGui/QFont>

// The face for text whose columns must line up (file contents, code, diffs)
// at a pixel size: named fixed-pitch faces first. Not QFontDatabase's fixed
// font: fontconfig may answer that with a face Qt does not take as fixed
// pitch (Noto Sans Mono, where it is installed).
QFont monospaceFont(int pixelSize);
