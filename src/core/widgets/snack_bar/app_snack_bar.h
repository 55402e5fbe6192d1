#pragma once

#include "core/feedback/app_feedback_event.h"

#include <QtCore/QMarginsF>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class TextScaler;

struct SnackBarAction
{
    QString label;
    std::function<void()> onPressed;
};

struct SnackBarOptions
{
    std::optional<QString> title;
    std::optional<SnackBarAction> action;
    QMarginsF margin;
    // Error bars only: the bare, already normalised id and the guidance lines.
    std::optional<QString> diagnosticId;
    QStringList guidanceLines;
};

// A floating notice bar in the style of its severity. The factories build a
// bar that is not shown yet; a host (AppFeedbackListener) places it, times
// it and replaces it.
class AppSnackBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSnackBar)

public:
    ~AppSnackBar() override;

    static AppSnackBar *success(const QString &message, SnackBarOptions options = {});
    static AppSnackBar *info(const QString &message, SnackBarOptions options = {});
    static AppSnackBar *warning(const QString &message, SnackBarOptions options = {});
    static AppSnackBar *error(const QString &message, SnackBarOptions options = {});

    // Keeps a bar right of the sidebar (leftInset from the window's left edge)
    // and above the bottom edge; the width is that of context's window.
    static QMarginsF marginForContext(const QWidget *context, double leftInset, const TextScaler *scaler = nullptr);

    AppFeedbackSeverity severity() const { return m_severity; }
    QMarginsF margin() const { return m_margin; }
    bool hasAction() const { return m_action.has_value(); }
    // None while an action is set: such a bar waits for the user.
    std::optional<std::chrono::milliseconds> displayDuration() const;

Q_SIGNALS:
    // The user acted on the bar; the host removes it.
    void actionPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppSnackBar(AppFeedbackSeverity severity, const QString &message, SnackBarOptions options);
    void applyTheme();

    AppFeedbackSeverity m_severity;
    QMarginsF m_margin;
    std::optional<SnackBarAction> m_action;
    bool m_hasTitle = false;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QList<QLabel *> m_guidance;
    QLabel *m_diagnosticId = nullptr;
    QPushButton *m_actionButton = nullptr;
};
