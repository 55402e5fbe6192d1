/*
 * Builds two dialogs, one with the exclusion switch and one that lists planned renames. Both open
 * without blocking and are returned at once; the user's choice arrives later through the done
 * callback. The dialogs delete themselves when closed, so a caller must not use the returned
 * pointer after that. The first reports only when confirmed, the second reports any way of
 * closing, and at most once.
 */
#include "features/convert/ui/pages/format_detection/detection_dialogs.h"

#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

QString dialogText(ProviderContainer &container, const QString &key, const QString &fallback)
{
    return i18n::tr(&container, key, fallback);
}

// The variant is a dynamic property that a style sheet can select on. It is set before the button
// is shown, because changing it later would not restyle the button by itself. An empty key leaves
// the button without an object name.
QPushButton *dialogButton(ResponsiveDialog *dialog, const QString &text, const QString &variant, const QString &key)
{
    auto *button = new QPushButton(text, dialog);
    button->setProperty("variant", variant);
    if (!key.isEmpty())
        button->setObjectName(key);
    dialog->addAction(button);
    return button;
}

QLabel *elidingLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent)
{
    QLabel *label = makeTextLabel(text, style, color, parent);
    // With the Ignored policy the text's width does not count in the layout, so a long file name
    // cannot widen the dialog. The tooltip carries the full text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(text);
    return label;
}

} // namespace

ResponsiveDialog *showDetectionConfigDialog(QWidget *context, ProviderContainer &container, const ThemeData &theme,
                                            bool excludeHidden, std::function<void(bool)> done)
{
    // The dialog belongs to the top-level window, not to the context widget, so it outlives a
    // context that is rebuilt meanwhile. Without a context it has no parent.
    auto *dialog = new ResponsiveDialog(context ? context->window() : nullptr);
    dialog->setObjectName(MCPDebugKeys::detectionConfigDialog());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(
        dialogText(container, QStringLiteral("convert_tools.detection.config"), QStringLiteral("检测配置")));
    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *toggle = new QCheckBox(
        dialogText(container, QStringLiteral("convert_tools.detection.exclude_hidden"), QStringLiteral("排除隐藏文件")),
        content);
    toggle->setObjectName(MCPDebugKeys::detectionConfigExcludeHidden());
    toggle->setChecked(excludeHidden);
    column->addWidget(toggle);
    QLabel *hint = makeTextLabel(dialogText(container, QStringLiteral("convert_tools.detection.exclude_hidden_hint"),
                                            QStringLiteral("以 . 开头的文件将被跳过")),
                                 theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, content);
    hint->setWordWrap(true);
    column->addWidget(hint);
    dialog->setContent(content);
    QPushButton *cancel = dialogButton(
        dialog, dialogText(container, QStringLiteral("convert_tools.detection.cancel"), QStringLiteral("取消")),
        QStringLiteral("text"), MCPDebugKeys::detectionConfigCancel());
    // Rejecting calls nothing back, so the caller's setting stays as it was.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton *ok = dialogButton(
        dialog, dialogText(container, QStringLiteral("convert_tools.detection.ok"), QStringLiteral("确定")),
        QStringLiteral("filled"), MCPDebugKeys::detectionConfigOk());
    // The switch is read before accept() begins the closing that ends in its deletion. done runs
    // after accept(), so it finds this dialog already closed.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, toggle, done] {
        const bool checked = toggle->isChecked();
        dialog->accept();
        done(checked);
    });
    dialog->open();
    return dialog;
}

ResponsiveDialog *showFixPreviewDialog(QWidget *context, ProviderContainer &container, const ThemeData &theme,
                                       const QList<FixPreviewLine> &lines, std::function<void(bool)> done)
{
    auto *dialog = new ResponsiveDialog(context ? context->window() : nullptr);
    dialog->setObjectName(MCPDebugKeys::detectionFixPreviewDialog());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(
        dialogText(container, QStringLiteral("convert_tools.detection.fix_title"), QStringLiteral("确认修复扩展名")));
    const ColorScheme &scheme = theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const QColor muted = ThemeDataVisualX::semantic(theme).textSecondary;
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(MCPDebugKeys::detectionFixPreviewList());
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport; with the labels ignoring their text width, no
    // sideways scrolling is needed and that bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent, as setWidget() below takes it over.
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString fixTo =
        dialogText(container, QStringLiteral("convert_tools.detection.fix_to"), QStringLiteral("修复为："));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Dividers stand only between entries: three lines get two.
        if (i > 0)
            column->addWidget(makeDividerLine(theme, Qt::Horizontal, list));
        const FixPreviewLine &line = lines.at(i);
        auto *entry = new QWidget(list);
        entry->setObjectName(MCPDebugKeys::detectionFixPreviewEntry());
        auto *entryColumn = new QVBoxLayout(entry);
        entryColumn->setContentsMargins(0, 0, 0, 0);
        entryColumn->setSpacing(2);
        entryColumn->addWidget(elidingLabel(line.currentName, theme.textTheme.bodyMedium, scheme.onSurface, entry));
        entryColumn->addWidget(elidingLabel(fixTo + line.newName, theme.textTheme.bodySmall, status.success, entry));
        // This line only explains the new name, which the caller has already chosen; nothing is
        // renamed here.
        if (line.hasConflict)
            entryColumn->addWidget(
                elidingLabel(dialogText(container, QStringLiteral("convert_tools.detection.fix_conflict"),
                                        QStringLiteral("目标文件已存在，已自动追加序号")),
                             theme.textTheme.bodySmall, muted, entry));
        column->addWidget(entry);
    }
    column->addStretch();
    scroll->setWidget(list);
    // Lets the filled list settle its layout before its height is read.
    list->adjustSize();
    // The dialog takes the list's height plus 12, up to 360. A hint of 100 gives 112 and no scroll
    // bar; a hint of 400 gives 412, which is cut to 360 and scrolls.
    const int listHeight = list->sizeHint().height() + 12;
    scroll->setFixedHeight(std::min(360, listHeight));
    // A list that fits shows no scroll bar at all.
    if (listHeight <= 360)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dialog->setContent(scroll);
    // One answer per dialog: the buttons answer first, any other close answers no.
    auto answered = std::make_shared<bool>(false);
    // The lambda is copied into two connections, so the flag is shared between the copies; a plain
    // bool would leave each copy with its own.
    auto answer = [answered, done](bool yes) {
        // The flag is raised before done runs, so a close caused from within done cannot answer a
        // second time.
        if (*answered)
            return;
        *answered = true;
        done(yes);
    };
    QPushButton *cancel = dialogButton(
        dialog, dialogText(container, QStringLiteral("convert_tools.detection.cancel"), QStringLiteral("取消")),
        QStringLiteral("text"), MCPDebugKeys::detectionFixCancel());
    // No answer is given here: reject() emits finished, and that handler answers no.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    QPushButton *confirm = dialogButton(
        dialog,
        dialogText(container, QStringLiteral("convert_tools.detection.fix_confirm"), QStringLiteral("确认修复")),
        QStringLiteral("filled"), MCPDebugKeys::convertLiteDetectionFixAll());
    // The answer has to come before accept(), which emits finished and would otherwise answer no
    // first. So done(true) runs while this dialog is still open, unlike in the configuration
    // dialog.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, answer] {
        answer(true);
        dialog->accept();
    });
    // Emitted after accept() and reject() alike, which covers Escape and the window's close
    // button. After a confirmation the flag makes this call do nothing.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer] { answer(false); });
    dialog->open();
    return dialog;
}
