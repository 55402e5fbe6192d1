#pragma once

#include <QtCore/QtGlobal>

#include <cstddef>

// Zero-filled native blocks handed to the engine, counted so that leaks show.
void *nativeAllocZeroed(std::size_t size);
void nativeFree(void *block);
qint64 liveNativeBlocks();
