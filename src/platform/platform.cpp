/*
 * Holds the one Platform object and empties it on request. The seams' headers are included here
 * because destroying a unique_ptr needs the complete type.
 */
#include "platform/platform.h"

#include "platform/audio_devices.h"
#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/path_provider.h"
#include "platform/preference_store.h"
#include "platform/screen_retriever.h"
#include "platform/system_opener.h"
#include "platform/webrtc_platform.h"
#include "platform/window_manager.h"

Platform::Platform() = default;
Platform::~Platform() = default;

Platform &Platform::instance()
{
    static Platform platform;
    return platform;
}

void Platform::reset()
{
    methodChannels.clear();
    windowManager.reset();
    filePicker.reset();
    clipboard.reset();
    opener.reset();
    preferences.reset();
    paths.reset();
    screens.reset();
    // Goes before audioDevices: the Qt implementation is constructed over a reference to that
    // object.
    webRtc.reset();
    audioDevices.reset();
}
