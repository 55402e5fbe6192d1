#pragma once

#include <QtWidgets/QWidget>

#include <memory>

class ProviderContainer;
class ProviderWatcher;
class QLabel;
class QPushButton;

// A banner over a blocked meeting view (or its login prompt) that keeps the
// microphone controllable: the page shows it instead of the bare view while a
// recording is not idle. The child takes the remaining height.
class MeetingBlockedRecordingSafety final : public QWidget
{
    Q_OBJECT

public:
    MeetingBlockedRecordingSafety(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    ~MeetingBlockedRecordingSafety() override;

    QWidget *child() const { return m_child; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void applyTheme();

    ProviderContainer &m_container;
    QWidget *m_banner = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_stop = nullptr;
    QWidget *m_child = nullptr;
    std::unique_ptr<ProviderWatcher> m_watcher;
    bool m_applyingTheme = false;
};
