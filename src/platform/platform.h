#pragma once

#include "platform/method_channel.h"

#include <memory>

class AudioDevices;
class Clipboard;
class FilePicker;
class PathProvider;
class PreferenceStore;
class ScreenRetriever;
class SystemOpener;
class WebRtcPlatform;
class WindowManager;

// The one access point to the platform: the host fills it with the Qt
// implementations (installQtPlatform) before calling the library's entry,
// tests fill it with fakes. A seam nobody filled is null.
struct Platform final
{
    std::unique_ptr<FilePicker> filePicker;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<SystemOpener> opener;
    std::unique_ptr<PreferenceStore> preferences;
    std::unique_ptr<PathProvider> paths;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<ScreenRetriever> screens;
    std::unique_ptr<AudioDevices> audioDevices;
    // Over audioDevices, so it goes first.
    std::unique_ptr<WebRtcPlatform> webRtc;
    MethodChannelRegistry methodChannels;

    Platform();
    ~Platform();
    Q_DISABLE_COPY_MOVE(Platform)

    static Platform &instance();

    // Drops every seam and channel handler. The host calls it before the
    // QApplication goes, since several implementations are QObjects.
    void reset();
};
