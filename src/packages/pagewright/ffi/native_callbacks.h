#pragma once

#include "platform/pdf_engine/pdf_engine.h"

#include <functional>

// A pool of plain C callbacks (no arguments) that the engine may call from
// any thread; each call queues its bound action on the event loop, or, for
// a direct one, runs it at once on the calling thread.
class NativeCallbacks final
{
public:
    NativeCallbacks() = delete;

    struct Callback
    {
        PdfEngineChannelFn function = nullptr;
        int slot = -1;
    };

    // Throws StateError when every slot is taken.
    static Callback open(std::function<void()> action);
    // The action runs on the engine's thread inside its call, so it must be
    // safe there and never wait for the event loop.
    static Callback openDirect(std::function<void()> action);
    // After close the action never runs again, even for calls already queued.
    static void close(const Callback &callback);
    static int openCount();
};
