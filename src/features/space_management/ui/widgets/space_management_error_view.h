#pragma once

#include <QtWidgets/QScrollArea>

#include <functional>

class ProviderContainer;
class QPushButton;

// The error state of the space management page: an error icon, the error
// text and a retry button, centred in a scroll view. Icon and text are
// painted by one group that carries the error as its accessible name and is
// announced when shown; the retry button takes the focus.
class SpaceManagementErrorView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceManagementErrorView)

public:
    SpaceManagementErrorView(ProviderContainer &container, QString error, QWidget *parent = nullptr);
    ~SpaceManagementErrorView() override;

    QWidget *group() const { return m_group; }
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_content = nullptr;
    QWidget *m_group = nullptr;
    QPushButton *m_retry = nullptr;
};
