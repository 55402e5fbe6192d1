#pragma once

class QObject;

// Qt announces a changed accessible name over AT-SPI only while some client
// has asked the accessibility registry for name changes. A screen reader that
// only follows the focus reads names from libatspi's cache, filled when it
// first met the program, so after a live language switch it would go on
// saying the old names. Once accessibility is on, the program asks for name
// changes itself: Qt then announces each one and every reader's cache follows.
// Lives as long as `owner`; does nothing where there is no accessibility bus.
void followAccessibleNameChanges(QObject *owner);
