#pragma once

#include <QtWidgets/QWidget>

class QLabel;

// Shown in place of the shell for a location that matches no route. Its
// texts are fixed, not translated.
class NotFoundPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotFoundPage)

public:
    explicit NotFoundPage(QWidget *parent = nullptr);
    ~NotFoundPage() override;

    void setLocation(const QString &location);

Q_SIGNALS:
    void backHomeRequested();

private:
    QLabel *m_location = nullptr;
};
