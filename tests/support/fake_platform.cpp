/*
 * Backs the platform seams with in-memory state that a test sets beforehand and reads afterwards.
 * FakePlatform puts the fakes into the shared Platform object, so the code under test reaches them
 * through its slots while the test scripts the same objects through raw pointers. The file pickers
 * log a request and then use up one queued answer, and the simulate calls of the window change its
 * state before they emit.
 */
#include "support/fake_platform.h"

#include "base/errors.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>

QCoro::Task<QStringList> FakeFilePicker::pickFiles(FilePickRequest request)
{
    // Logged before the wait, so a test can inspect the request while the dialog is still open.
    fileRequests << request;
    co_return co_await answer();
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickFile(FilePickRequest request)
{
    fileRequests << request;
    const QStringList chosen = co_await answer();
    // One call uses up a whole queue entry: an answer of two paths returns the first and drops the
    // second.
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.constFirst());
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickFolder(FolderPickRequest request)
{
    folderRequests << request;
    const QStringList chosen = co_await answer();
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.constFirst());
}

QCoro::Task<std::optional<QString>> FakeFilePicker::pickSavePath(SavePathRequest request)
{
    saveRequests << request;
    const QStringList chosen = co_await answer();
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.constFirst());
}

QCoro::Task<QStringList> FakeFilePicker::answer()
{
    // The answer is taken after the dialog ends, so showsDialog may itself queue it.
    if (showsDialog)
        co_await showsDialog();
    co_return takeAnswer();
}

QStringList FakeFilePicker::takeAnswer()
{
    if (answers.empty())
        return {};
    QStringList answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

QCoro::Task<bool> FakeSystemOpener::openUrl(QUrl url)
{
    openedUrls << url;
    co_return result;
}

QCoro::Task<bool> FakeSystemOpener::openFile(QString path)
{
    openedFiles << path;
    co_return result;
}

QCoro::Task<bool> FakeSystemOpener::openDirectory(QString path)
{
    openedDirectories << path;
    co_return result;
}

QCoro::Task<bool> FakeSystemOpener::revealInFileManager(QString path)
{
    revealedPaths << path;
    // The path is logged above even when it does not exist and the answer is false.
    co_return (result && QFileInfo::exists(path));
}

void InMemoryPreferenceStore::remove(const QString &key)
{
    if (failWrites)
        throw StateError(QStringLiteral("preference store unavailable"));
    values.remove(key);
}

bool InMemoryPreferenceStore::setValue(const QString &key, const QVariant &value)
{
    // failWrites is checked first, so it throws even when refuseWrites is also set. Either way the
    // stored value stays as it was.
    if (failWrites)
        throw StateError(QStringLiteral("preference store unavailable"));
    if (refuseWrites)
        return false;
    values.insert(key, value);
    return true;
}

FakeWindowManager::FakeWindowManager(QObject *parent)
    : WindowManager(parent)
{
}

FakeWindowManager::~FakeWindowManager() = default;

void FakeWindowManager::setSize(QSize size)
{
    currentBounds.setSize(size);
}

void FakeWindowManager::setPosition(QPoint position)
{
    // Moves the whole rectangle: 800x600 at (0, 0) moved to (100, 50) is still 800x600.
    // setTopLeft() would keep the far corner and shrink it.
    currentBounds.moveTopLeft(position);
}

void FakeWindowManager::simulateMove(QPoint position)
{
    // The bounds change before the signal, so a slot reading position() sees the new place.
    // setPosition() alone emits nothing.
    setPosition(position);
    Q_EMIT moved();
}

void FakeWindowManager::simulateResize(QSize size)
{
    setSize(size);
    Q_EMIT resized();
}

void FakeWindowManager::simulateMaximize()
{
    // Only the flag changes; currentBounds keeps its value, so a test that needs larger bounds
    // sets them itself.
    maximizedState = true;
    Q_EMIT maximized();
}

void FakeWindowManager::simulateUnmaximize()
{
    maximizedState = false;
    Q_EMIT unmaximized();
}

void FakeWindowManager::simulateCloseRequest()
{
    if (preventClose)
        Q_EMIT closeRequested();
    else
        visible = false;
}

std::optional<ScreenInfo> FakeScreenRetriever::primaryScreen() const
{
    // The first screen marked primary wins; an empty list, or one with none marked, gives nullopt.
    for (const ScreenInfo &screen : allScreens) {
        if (screen.primary)
            return screen;
    }
    return std::nullopt;
}

namespace {

template <typename T, typename Base>
T *install(std::unique_ptr<Base> &slot)
{
    auto fake = std::make_unique<T>();
    // The pointer is read before the move, which leaves fake null. The slot owns the object, so
    // the returned pointer is valid only until the slot is replaced or reset.
    T *raw = fake.get();
    slot = std::move(fake);
    return raw;
}

} // namespace

// The platform reference is declared first and so bound first, which the install calls depend on.
// Keep one instance at a time: a second would replace the fakes and leave the first one's pointers
// dangling.
FakePlatform::FakePlatform()
    : platform(Platform::instance())
    , filePicker(install<FakeFilePicker>(platform.filePicker))
    , clipboard(install<FakeClipboard>(platform.clipboard))
    , opener(install<FakeSystemOpener>(platform.opener))
    , preferences(install<InMemoryPreferenceStore>(platform.preferences))
    , paths(install<FakePathProvider>(platform.paths))
    , windowManager(install<FakeWindowManager>(platform.windowManager))
    , screens(install<FakeScreenRetriever>(platform.screens))
    , audioDevices(install<FakeAudioDevices>(platform.audioDevices))
    , webRtc(install<FakeWebRtcPlatform>(platform.webRtc))
{
}

FakePlatform::~FakePlatform()
{
    // The Platform object outlives this one, so without the reset the fakes and their state would
    // carry over into the next test.
    platform.reset();
}
