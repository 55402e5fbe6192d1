#pragma once

#include "platform/audio_devices.h"
#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/path_provider.h"
#include "platform/preference_store.h"
#include "platform/screen_retriever.h"
#include "platform/system_opener.h"
#include "platform/window_manager.h"
#include "support/fake_webrtc_platform.h"

#include <QtCore/QList>
#include <QtCore/QVariantMap>

#include <deque>
#include <functional>
#include <optional>

struct Platform;

// Scriptable fakes of the platform seams. Each records what it was asked and
// answers what the test queued.

// Answers are taken from the front of the queue; an empty queue answers as a
// cancelled dialog.
class FakeFilePicker final : public FilePicker
{
public:
    std::deque<QStringList> answers;
    // Where set, awaited before each answer: a test shows and closes there
    // the dialog a desktop's picker would, with the window's focus going to
    // it and coming back.
    std::function<QCoro::Task<>()> showsDialog;
    QList<FilePickRequest> fileRequests;
    QList<FolderPickRequest> folderRequests;
    QList<SavePathRequest> saveRequests;

    QCoro::Task<QStringList> pickFiles(FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFile(FilePickRequest request) override;
    QCoro::Task<std::optional<QString>> pickFolder(FolderPickRequest request) override;
    QCoro::Task<std::optional<QString>> pickSavePath(SavePathRequest request) override;

private:
    QCoro::Task<QStringList> answer();
    QStringList takeAnswer();
};

class FakeClipboard final : public Clipboard
{
public:
    QString currentText;
    QImage currentImage;
    QList<QUrl> currentUrls;
    QHash<QString, QByteArray> formats;

    QString text() const override { return currentText; }
    void setText(const QString &text) override { currentText = text; }
    QImage image() const override { return currentImage; }
    void setImage(const QImage &image) override { currentImage = image; }
    QList<QUrl> urls() const override { return currentUrls; }
    QByteArray data(const QString &mimeType) const override { return formats.value(mimeType); }
    QStringList mimeTypes() const override { return formats.keys(); }
};

// Records every request; answers `result` (true by default), except that a
// reveal of a missing path answers false as the real one does.
class FakeSystemOpener final : public SystemOpener
{
public:
    bool result = true;
    bool openable = true; // the answer of canOpenUrl
    QList<QUrl> openedUrls;
    QStringList openedFiles;
    QStringList openedDirectories;
    QStringList revealedPaths;

    bool canOpenUrl(const QUrl &) const override { return openable; }
    QCoro::Task<bool> openUrl(QUrl url) override;
    QCoro::Task<bool> openFile(QString path) override;
    QCoro::Task<bool> openDirectory(QString path) override;
    QCoro::Task<bool> revealInFileManager(QString path) override;
};

// Keeps typed values in memory. failWrites makes every write throw, for tests
// of callers that must survive a failing store; refuseWrites makes the store
// answer that it did not keep the value.
class InMemoryPreferenceStore final : public PreferenceStore
{
public:
    QVariantMap values;
    bool failWrites = false;
    bool refuseWrites = false;

    bool contains(const QString &key) const override { return values.contains(key); }
    void remove(const QString &key) override;
    QStringList keys() const override { return values.keys(); }
    // As the Qt store does when its file cannot be written.
    void reportFailedFile(const QString &file) { reportWriteFailure(file); }

protected:
    QVariant value(const QString &key) const override { return values.value(key); }
    bool setValue(const QString &key, const QVariant &value) override;
};

class FakePathProvider final : public PathProvider
{
public:
    QString supportDirectory;
    QString tempDirectory;

    QString applicationSupportDirectory() const override { return supportDirectory; }
    QString temporaryDirectory() const override { return tempDirectory; }
};

// A window in memory. The simulate* calls play the user's part and emit the
// signals the real window manager would.
class FakeWindowManager final : public WindowManager
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeWindowManager)

public:
    explicit FakeWindowManager(QObject *parent = nullptr);
    ~FakeWindowManager() override;

    QWidget *attachedWindow = nullptr;
    QRect currentBounds;
    QSize minimumSize;
    QString title;
    bool maximizedState = false;
    bool fullScreenState = false;
    bool visible = false;
    bool focused = false;
    bool preventClose = false;
    int centerCalls = 0;

    void attach(QWidget *window) override { attachedWindow = window; }
    QSize size() const override { return currentBounds.size(); }
    void setSize(QSize size) override;
    QPoint position() const override { return currentBounds.topLeft(); }
    void setPosition(QPoint position) override;
    QRect bounds() const override { return currentBounds; }
    void setMinimumSize(QSize size) override { minimumSize = size; }
    void setTitle(const QString &text) override { title = text; }
    void center() override { ++centerCalls; }
    bool isMaximized() const override { return maximizedState; }
    bool isFullScreen() const override { return fullScreenState; }
    bool isVisible() const override { return visible; }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    bool isPreventClose() const override { return preventClose; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    void focus() override { focused = true; }

    void simulateMove(QPoint position);
    void simulateResize(QSize size);
    void simulateMaximize();
    void simulateUnmaximize();
    // A prevented close emits closeRequested; otherwise the window just hides.
    void simulateCloseRequest();
};

class FakeScreenRetriever final : public ScreenRetriever
{
public:
    QList<ScreenInfo> allScreens;

    QList<ScreenInfo> screens() const override { return allScreens; }
    std::optional<ScreenInfo> primaryScreen() const override;
};

class FakeAudioDevices final : public AudioDevices
{
public:
    QList<AudioDeviceInfo> inputs;
    QList<AudioDeviceInfo> outputs;
    std::optional<AudioDeviceInfo> defaultInput;
    std::optional<AudioDeviceInfo> defaultOutput;
    std::function<void()> changeHandler;

    QList<AudioDeviceInfo> inputDevices() const override { return inputs; }
    QList<AudioDeviceInfo> outputDevices() const override { return outputs; }
    std::optional<AudioDeviceInfo> defaultInputDevice() const override { return defaultInput; }
    std::optional<AudioDeviceInfo> defaultOutputDevice() const override { return defaultOutput; }
    void setChangeHandler(std::function<void()> handler) override { changeHandler = std::move(handler); }
    // What the system does when a device comes or goes.
    void simulateChange()
    {
        if (changeHandler)
            changeHandler();
    }
};

// Installs a fresh fake of every seam into Platform::instance() and keeps
// pointers to them for scripting; resets the platform when it goes.
class FakePlatform final
{
public:
    FakePlatform();
    ~FakePlatform();
    Q_DISABLE_COPY_MOVE(FakePlatform)

    Platform &platform;
    FakeFilePicker *filePicker;
    FakeClipboard *clipboard;
    FakeSystemOpener *opener;
    InMemoryPreferenceStore *preferences;
    FakePathProvider *paths;
    FakeWindowManager *windowManager;
    FakeScreenRetriever *screens;
    FakeAudioDevices *audioDevices;
    FakeWebRtcPlatform *webRtc;
};
