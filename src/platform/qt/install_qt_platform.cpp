/*
 * Fills a Platform with newly made Qt implementations, which the Platform then owns through its
 * unique_ptrs. The method channel registry is left as it is.
 */
#include "platform/qt/install_qt_platform.h"

#include "platform/platform.h"
#include "platform/qt/qt_audio_devices.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_file_picker.h"
#include "platform/qt/qt_path_provider.h"
#include "platform/qt/qt_preference_store.h"
#include "platform/qt/qt_screen_retriever.h"
#include "platform/qt/qt_system_opener.h"
#include "platform/qt/qt_webrtc_platform.h"
#include "platform/qt/qt_window_manager.h"

void installQtPlatform(Platform &platform)
{
    platform.filePicker = std::make_unique<QtFilePicker>();
    platform.clipboard = std::make_unique<QtClipboard>();
    platform.opener = std::make_unique<QtSystemOpener>();
    platform.preferences = std::make_unique<QtPreferenceStore>();
    platform.paths = std::make_unique<QtPathProvider>();
    platform.windowManager = std::make_unique<QtWindowManager>();
    platform.screens = std::make_unique<QtScreenRetriever>();
    platform.audioDevices = std::make_unique<QtAudioDevices>();
    // Has to come after audioDevices is assigned, since it dereferences that pointer.
    // Platform::reset drops the two in the opposite order.
    platform.webRtc = std::make_unique<QtWebRtcPlatform>(*platform.audioDevices);
}
