/*
 * Builds the modal dialogs: a frame with title, body and a row of actions, and ready-made confirm
 * and info dialogs on top of it. While a dialog is shown, a scrim laid over the parent's window
 * dims it and carries the dialog's shadow. The ready-made functions fill a ResponsiveDialog, wire
 * its buttons, open it and return at once; the answer comes later through the done callback when
 * the dialog finishes. A dialog deletes itself on close, so the returned pointer is good only
 * until then.
 */
#include "core/widgets/dialogs/app_dialog.h"

#include "core/debug/keys/core.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/dialog_await.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtGui/QTextDocumentFragment>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Dims the window behind a dialog and draws the dialog's shadow on it, so a
// dialog stands out from a page of the same colour with or without a window
// manager's frame. Passes every press through (the dialog is modal anyway).
class DialogScrim final : public QWidget
{
public:
    // A child of the window behind, not of the dialog, because it has to cover that window.
    DialogScrim(QWidget *window, QWidget *dialog)
        : QWidget(window)
        , m_dialog(dialog)
    {
        setObjectName(MCPDebugKeys::dialogScrim());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        // Both are watched because the shadow is placed by the dialog's position relative to the
        // window.
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Keeps the window covered when it is resized behind the open dialog.
        if (watched == parentWidget() && type == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        if (type == QEvent::Move || type == QEvent::Resize)
            update();
        // The events are only observed here and go on to their receivers.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = ThemeContextX::of(this);
        const ColorScheme &c = theme.colorScheme;
        // A theme without a valid scrim colour gets black. A colour that is already translucent
        // keeps its own alpha below.
        QColor scrim = c.scrim.isValid() ? c.scrim : QColor(0, 0, 0);
        // Theme generators give an opaque scrim; the page must stay readable behind it.
        if (scrim.alpha() == 255)
            scrim.setAlpha(c.isDark() ? 150 : 90);
        QPainter painter(this);
        painter.fillRect(rect(), scrim);
        // Without a visible dialog the window is only dimmed, with no shadow.
        if (!m_dialog || !m_dialog->isVisible())
            return;
        // Elevation: a soft shadow under the dialog, larger below than above.
        const QRect box(mapFromGlobal(m_dialog->frameGeometry().topLeft()), m_dialog->frameGeometry().size());
        const QColor shadow = c.shadow.isValid() ? c.shadow : QColor(0, 0, 0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        constexpr int kSpread = 14;
        // Drawn from the widest ring inwards, each over the last, so the thin layers add up and
        // the shadow darkens towards the dialog. The alpha of a single layer rises from 1 at ring
        // 14 to 10 at ring 1.
        for (int ring = kSpread; ring >= 1; --ring) {
            QColor tone = shadow;
            tone.setAlpha(int(std::lround(70.0 * (kSpread - ring + 1) / kSpread / kSpread * 2)));
            painter.setBrush(tone);
            // Shifted down by 4: the widest ring reaches 10 above the dialog and 18 below it.
            painter.drawRoundedRect(QRectF(box.adjusted(-ring, -ring + 4, ring, ring + 4)), 8 + ring, 8 + ring);
        }
    }

private:
    // Becomes null when the dialog is destroyed, which paintEvent checks before it draws the
    // shadow.
    QPointer<QWidget> m_dialog;
};

} // namespace

ResponsiveDialog::ResponsiveDialog(QWidget *parent, bool barrierDismissible)
    : QDialog(parent)
    , m_barrierDismissible(barrierDismissible)
{
    setModal(true);
    // The dialog has to be created with new, since closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    returnFocusAfterClose(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setObjectName(MCPDebugKeys::dialogTitle());
    m_title->setWordWrap(true);
    // Hidden until setTitle gets a text, so a dialog without a title keeps no empty line for it.
    m_title->hide();
    layout->addWidget(m_title);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    m_actions = new QHBoxLayout;
    // The stretch comes first and pushes the actions to the right, in the order they are added.
    m_actions->addStretch();
    m_actions->setSpacing(8);
    layout->addLayout(m_actions);
}

ResponsiveDialog::~ResponsiveDialog()
{
    // The scrim belongs to the window behind, so destroying the dialog would not take it along.
    delete m_scrim;
}

namespace {

// The first text a dialog part shows, in the order its labels were made (the
// heading first): the name of a dialog that has no title of its own.
QString firstShownText(const QWidget *part, const QWidget *dialog)
{
    // isVisibleTo asks whether a label shows when the dialog does, so the hidden title label is
    // passed over. Markup is turned into plain text first: <b>Delete</b> file gives the name
    // Delete file.
    for (const QLabel *label : part->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(dialog))
            continue;
        const QString text = Qt::mightBeRichText(label->text())
                                 ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                 : label->text();
        if (!text.trimmed().isEmpty())
            return text.simplified();
    }
    return {};
}

} // namespace

void ResponsiveDialog::showEvent(QShowEvent *event)
{
    // A reader announces a window by its title: a dialog whose caller gave
    // none is named by the heading it shows.
    if (windowTitle().isEmpty())
        setWindowTitle(firstShownText(m_titleWidget ? m_titleWidget.data() : this, this));
    QDialog::showEvent(event);
    QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    // A dialog without a parent has nothing to dim, and a scrim that is still there is not
    // doubled.
    if (!window || m_scrim)
        return;
    m_scrim = new DialogScrim(window, this);
    m_scrim->show();
    // Above the window's other children. The dialog is a window of its own and stays in front of
    // it.
    m_scrim->raise();
}

void ResponsiveDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Removed on every hide, not just on close, or the window would stay dimmed behind a hidden
    // dialog.
    delete m_scrim;
}

void ResponsiveDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    // An empty title leaves the window title empty too, and showEvent then picks a name from the
    // labels.
    setWindowTitle(title);
}

void ResponsiveDialog::setTitleWidget(QWidget *title)
{
    m_title->hide();
    m_titleWidget = title;
    // Index 1 is the place right after the title label, so this may be called before or after
    // setContent. The cast holds because the constructor installs a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, title);
}

void ResponsiveDialog::setContent(QWidget *content)
{
    // The width is fixed from the parent window's width at this call; a later resize of that
    // window does not change it.
    content->setFixedWidth(contentWidthFor(parentWidget() ? parentWidget()->window() : nullptr));
    m_body->addWidget(content);
}

void ResponsiveDialog::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

void ResponsiveDialog::reject()
{
    // Escape and the window's close button arrive here as well, so the guard sees them too. accept
    // does not pass through it.
    if (!m_rejectGuard) {
        QDialog::reject();
        return;
    }
    // The guard may answer much later, when the dialog could already be gone; the pointer is then
    // null and the answer is dropped. The base reject is called directly, since going through this
    // method would ask the guard again.
    QPointer<ResponsiveDialog> self(this);
    m_rejectGuard([self] {
        if (self)
            self->QDialog::reject();
    });
}

void ResponsiveDialog::tapOutside()
{
    // Goes through reject, so a guard can still hold the dialog open.
    if (m_barrierDismissible)
        reject();
}

int ResponsiveDialog::contentWidthFor(const QWidget *window)
{
    // Without a window a width of 1280 is assumed.
    const double width = window ? window->width() : 1280;
    return static_cast<int>(AppLayoutConstraints::dialogWidthForWindow(width));
}

double responsiveDialogMaxHeight(double screenHeight, double min, double preferred)
{
    // 180 is held back from the screen height. With min 260 and preferred 320, a screen of 1000
    // gives 320, one of 480 gives 300, and one of 400 leaves 220 and so gives the minimum of 260.
    const double available = screenHeight - 180;
    if (available <= min)
        return min;
    return std::min(available, preferred);
}

namespace {

double screenHeightOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    // Without a screen a height of 800 is assumed.
    return screen ? screen->availableGeometry().height() : 800;
}

} // namespace

QScrollArea *responsiveDialogScrollArea(QWidget *parent, double preferred)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The content is resized to the width of the view, so it has to wrap rather than scroll
    // sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(static_cast<int>(responsiveDialogMaxHeight(screenHeightOf(parent), 260, preferred)));
    return scroll;
}

namespace {

// The scrolling message box shared by every dialog.
QWidget *messageBox(QWidget *parent, const QString &message, double preferred)
{
    auto *label = new QLabel(message);
    label->setWordWrap(true);
    label->setContentsMargins(0, 0, 4, 0);
    label->setObjectName(MCPDebugKeys::dialogMessage());
    QScrollArea *scroll = responsiveDialogScrollArea(parent, preferred);
    // Not a tab stop: a reader would meet a nameless frame between the
    // buttons; the message is read as the dialog's text.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The label was made without a parent; the scroll area takes ownership here.
    scroll->setWidget(label);
    const int maxHeight = scroll->maximumHeight();
    // As tall as the text up to the limit, so a short message shows no scroll bar.
    const QWidget *window = parent ? parent->window() : nullptr;
    // parent may be the dialog or a widget inside it. Either way its window is the dialog, and the
    // dialog's parent window is the one setContent measures, so the text height is worked out for
    // a matching width.
    const QWidget *host = window && window->parentWidget() ? window->parentWidget()->window() : window;
    const int width = ResponsiveDialog::contentWidthFor(host) - 4;
    // With a limit of 320, a text 100 high gives a minimum of 108, and one 900 high gives 320 and
    // scrolls.
    scroll->setMinimumHeight(std::min(maxHeight, label->heightForWidth(width) + 8));
    return scroll;
}

QPushButton *button(QWidget *parent, const QString &label, const QString &key, const char *variant)
{
    auto *b = new QPushButton(label, parent);
    // Without a key the button is left with no object name.
    if (!key.isEmpty())
        b->setObjectName(key);
    b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

// Reports the result once, whichever way the dialog closes.
void wireResult(ResponsiveDialog *dialog, QPushButton *cancel, QPushButton *confirm, AppDialog::Done done)
{
    // Shared by the handlers below and empty until a button is pressed, so an empty result means
    // the dialog was closed in another way, such as with Escape.
    auto result = std::make_shared<std::optional<bool>>();
    if (cancel)
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, result] {
            *result = false;
            // Cancel also closes with accept, so it does not run the reject guard. The stored
            // value, not the dialog's result code, tells the two buttons apart.
            dialog->accept();
        });
    if (confirm)
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, result] {
            *result = true;
            dialog->accept();
        });
    // finished follows both accept and reject, so this one connection covers all the ways to
    // close. done may be empty.
    QObject::connect(dialog, &QDialog::finished, dialog, [result, done = std::move(done)] {
        if (done)
            done(*result);
    });
}

ResponsiveDialog *twoButtonDialog(QWidget *parent, const QString &title, const QString &message,
                                  const QString &confirmLabel, const QString &cancelLabel, const QString &confirmKey,
                                  const QString &cancelKey, bool barrier, const char *confirmVariant,
                                  AppDialog::Done done)
{
    auto *dialog = new ResponsiveDialog(parent, barrier);
    dialog->setTitle(title);
    dialog->setContent(messageBox(dialog, message, 320));
    QPushButton *cancel = button(dialog, cancelLabel, cancelKey, "text");
    QPushButton *confirm = button(dialog, confirmLabel, confirmKey, confirmVariant);
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    // Wired before the dialog opens, so no way of closing it can be missed.
    wireResult(dialog, cancel, confirm, std::move(done));
    dialog->open();
    // The confirm button starts with the focus, so the keyboard can confirm at once.
    confirm->setFocus();
    return dialog;
}

} // namespace

ResponsiveDialog *AppDialog::confirm(QWidget *parent, const QString &title, const QString &message,
                                     const QString &confirmLabel, Done done, const QString &cancelLabel,
                                     const QString &confirmKey, const QString &cancelKey, bool barrierDismissible)
{
    return twoButtonDialog(parent, title, message, confirmLabel, cancelLabel, confirmKey, cancelKey, barrierDismissible,
                           "filled", std::move(done));
}

ResponsiveDialog *AppDialog::confirmDanger(QWidget *parent, const QString &title, const QString &message, Done done,
                                           const QString &confirmLabel, const QString &cancelLabel,
                                           const QString &confirmKey, bool barrierDismissible)
{
    // The cancel button gets an empty key here, and confirm is styled as danger.
    return twoButtonDialog(parent, title, message, confirmLabel, cancelLabel, confirmKey, {}, barrierDismissible,
                           "danger", std::move(done));
}

ResponsiveDialog *AppDialog::confirmNamedDanger(QWidget *parent, const QString &title, const QString &message,
                                                const QString &expectedName, const QString &fieldLabel,
                                                const QString &fieldKey, Done done, const QString &confirmLabel,
                                                const QString &cancelLabel, const QString &confirmKey,
                                                const QString &cancelKey)
{
    // Not dismissible by a press outside, so a half-typed name is not lost to a stray click.
    auto *dialog = new ResponsiveDialog(parent, false);
    dialog->setTitle(title);
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(messageBox(content, message, 360));
    auto *label = new QLabel(fieldLabel, content);
    column->addWidget(label);
    auto *field = new QLineEdit(content);
    field->setObjectName(fieldKey);
    // Ties the label to the field, which gives the field its accessible name.
    label->setBuddy(field);
    column->addWidget(field);
    dialog->setContent(content);
    QPushButton *cancel = button(dialog, cancelLabel, cancelKey, "text");
    QPushButton *confirm = button(dialog, confirmLabel, confirmKey, "danger");
    // The field starts empty and textChanged has not fired yet, so the locked state is set by
    // hand.
    confirm->setEnabled(false);
    // Exact match only: same characters and case, no trimming.
    QObject::connect(field, &QLineEdit::textChanged, confirm, [confirm, expectedName](const QString &text) {
        // For the name Report, neither report nor Report with a trailing space unlocks the button.
        // With an empty expected name it stays locked whatever is typed.
        confirm->setEnabled(!expectedName.isEmpty() && text == expectedName);
    });
    dialog->addAction(cancel);
    dialog->addAction(confirm);
    wireResult(dialog, cancel, confirm, std::move(done));
    dialog->open();
    // The field takes the focus, since confirm is disabled until the name matches.
    field->setFocus();
    return dialog;
}

ResponsiveDialog *AppDialog::info(QWidget *parent, const QString &title, const QString &message, Done done,
                                  const QString &closeLabel)
{
    auto *dialog = new ResponsiveDialog(parent, true);
    dialog->setTitle(title);
    dialog->setContent(messageBox(dialog, message, 320));
    QPushButton *close = button(dialog, closeLabel, {}, "filled");
    dialog->addAction(close);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // There is no choice to report, so done gets an empty value however the dialog closes, and
    // wireResult is not needed.
    QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)] {
        if (done)
            done(std::nullopt);
    });
    dialog->open();
    close->setFocus();
    return dialog;
}
