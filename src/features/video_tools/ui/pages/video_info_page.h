#pragma once

#include "core/theme/theme_data.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QVBoxLayout;

// The file's status when it was picked: a snapshot, not watched.
struct VideoFileStat
{
    qint64 size = 0;
    QDateTime modified; // local time

    bool operator==(const VideoFileStat &) const = default;
};

// Name, container format by extension, size, modification time and folder
// of a picked video file, from the file system only.
class VideoInfoPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoInfoPage)

public:
    explicit VideoInfoPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~VideoInfoPage() override;

    static const QStringList &videoExtensions();
    QCoro::Task<> pickFile();
    // A picked or dropped file; a path where no file is changes nothing, and a
    // file whose first bytes are text or a picture is named as not a video.
    void useFile(const QString &path);
    std::optional<QString> selectedPath() const { return m_selectedPath; }
    std::optional<VideoFileStat> fileStat() const { return m_fileStat; }
    bool isCompact() const { return m_compact; }
    // The value of one information row (0 to 4), empty without the card.
    QString rowValue(int row) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void sayNotVideo(const QString &path);
    QWidget *buildSelector(QWidget *parent);
    QWidget *buildInfoCard(QWidget *parent);

    ProviderContainer &m_container;
    ThemeData m_theme;
    std::optional<QString> m_selectedPath;
    std::optional<VideoFileStat> m_fileStat;
    bool m_compact = false;
    QWidget *m_scrollContent = nullptr;
    QWidget *m_column = nullptr;
};
