#pragma once

#include "core/theme/theme_data.h"
#include "features/video_tools/data/services/video_info_service.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class ProviderContainer;
class QVBoxLayout;

// Name, container format by extension, size, modification time and folder
// of a picked video file, from the file system only.
class VideoInfoLitePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoInfoLitePage)

public:
    explicit VideoInfoLitePage(ProviderContainer &container, QWidget *parent = nullptr);
    ~VideoInfoLitePage() override;

    static const QStringList &videoExtensions();
    QCoro::Task<> pickFile();
    // A picked or dropped file, looked at by the video information service; a
    // path where no file is changes nothing, and a file whose first bytes are
    // text or a picture is named as not a video. Only the latest pick counts.
    QCoro::Task<> useFile(QString path);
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
    quint64 m_useTicket = 0;
    QWidget *m_scrollContent = nullptr;
    QWidget *m_column = nullptr;
};
