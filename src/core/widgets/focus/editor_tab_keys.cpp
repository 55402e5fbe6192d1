#include "core/widgets/focus/editor_tab_keys.h"

#include "core/widgets/focus/app_event_filter.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace {

bool isMultiLineEditor(const QObject *object)
{
    return qobject_cast<const QPlainTextEdit *>(object) || qobject_cast<const QTextEdit *>(object);
}

class EditorTabFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !isMultiLineEditor(watched)
            || static_cast<QWidget *>(watched)->isWindow())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(modifiers & Qt::ControlModifier)
            || (modifiers & Qt::AltModifier))
            return false;
        // A plain Tab given to the editor's parent moves the window's focus
        // from the editor the way Tab leaves any other control: the parents'
        // own focus rules (a scroll area showing the next control) apply, and
        // a text browser's links are not walked first.
        QKeyEvent plain(QEvent::KeyPress, key->key(), modifiers & ~Qt::ControlModifier, key->text(),
                        key->isAutoRepeat());
        QCoreApplication::sendEvent(static_cast<QWidget *>(watched)->parentWidget(), &plain);
        return true;
    }
};

} // namespace

void EditorTabKeys::install(QCoreApplication *app)
{
    installApplicationFilterOnce<EditorTabFilter>(app, QStringLiteral("editor_tab_keys"));
}
