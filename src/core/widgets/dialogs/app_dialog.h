#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

// The frame of every modal dialog: title, content exactly as wide as the
// window's width class allows, and the action buttons. A widget, not a
// native dialog, so it is testable offscreen. While shown, a scrim in the
// theme's scrim colour covers the window behind and carries the dialog's
// shadow; the border is the theme's (style sheet).
class ResponsiveDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResponsiveDialog)

public:
    explicit ResponsiveDialog(QWidget *parent, bool barrierDismissible = false);
    ~ResponsiveDialog() override;

    // Also the window's title, which names the dialog to a screen reader.
    void setTitle(const QString &title);
    // A title of the caller's own (icon, text and a button) in the title's
    // place; its first text names the dialog, unless a window title is set.
    void setTitleWidget(QWidget *title);
    void setContent(QWidget *content);
    void addAction(QWidget *action);
    bool barrierDismissible() const { return m_barrierDismissible; }
    // A press outside the dialog: closes it without a result when allowed.
    void tapOutside();

    // The content width for a window: the layout rule of dialogs.
    static int contentWidthFor(const QWidget *window);
    // The dimming layer over the window behind, while the dialog is shown.
    QWidget *scrim() const { return m_scrim; }
    // Asked before the dialog closes without a result (Escape, Cancel, a tap
    // outside): it runs proceed to let it close, or nothing to keep it open.
    using RejectGuard = std::function<void(std::function<void()> proceed)>;
    void setRejectGuard(RejectGuard guard) { m_rejectGuard = std::move(guard); }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_scrim;
    RejectGuard m_rejectGuard;
    bool m_barrierDismissible = false;
    QLabel *m_title = nullptr;
    QPointer<QWidget> m_titleWidget;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_actions = nullptr;
};

// Max height of dialog contents for a screen height: min wins on short screens.
double responsiveDialogMaxHeight(double screenHeight, double min = 260, double preferred = 480);
// The scrolling box of a dialog's content: no frame, no horizontal bar, at
// most responsiveDialogMaxHeight of the parent's screen.
QScrollArea *responsiveDialogScrollArea(QWidget *parent, double preferred = 480);

// The common questions. Each opens a modal dialog above parent and calls done
// with true, false, or nothing (closed by a press outside, where allowed).
class AppDialog final
{
public:
    AppDialog() = delete;
    using Done = std::function<void(std::optional<bool>)>;

    static ResponsiveDialog *confirm(QWidget *parent, const QString &title, const QString &message,
                                     const QString &confirmLabel, Done done,
                                     const QString &cancelLabel = QStringLiteral("取消"),
                                     const QString &confirmKey = {}, const QString &cancelKey = {},
                                     bool barrierDismissible = false);
    static ResponsiveDialog *confirmDanger(QWidget *parent, const QString &title, const QString &message, Done done,
                                           const QString &confirmLabel = QStringLiteral("删除"),
                                           const QString &cancelLabel = QStringLiteral("取消"),
                                           const QString &confirmKey = {}, bool barrierDismissible = false);
    static ResponsiveDialog *confirmNamedDanger(QWidget *parent, const QString &title, const QString &message,
                                                const QString &expectedName, const QString &fieldLabel,
                                                const QString &fieldKey, Done done,
                                                const QString &confirmLabel = QStringLiteral("删除"),
                                                const QString &cancelLabel = QStringLiteral("取消"),
                                                const QString &confirmKey = {}, const QString &cancelKey = {});
    static ResponsiveDialog *info(QWidget *parent, const QString &title, const QString &message, Done done = {},
                                  const QString &closeLabel = QStringLiteral("确定"));
};
