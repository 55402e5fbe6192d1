/*
 * Opens the platform pickers for chat attachments and draws the panel that offers them and shows
 * what was picked. The panel opens no picker itself: its buttons emit signals for the owner to act
 * on. The pick functions turn paths into PendingChatAttachment values, and the panel draws one
 * chip for each value it is given. buildChips records the chips and their natural widths, and
 * resizeEvent uses both to set the final widths.
 */
#include "features/llm/ui/widgets/chat/attachments/chat_attachment_panel.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// The MIME type is guessed from the name alone, and the size comes from QFileInfo, which gives 0
// for a missing file. The images flag is set on the whole batch, so it tells which picker was used
// and not what type was found.
QList<PendingChatAttachment> attachmentsFor(const QStringList &paths, bool images)
{
    QList<PendingChatAttachment> attachments;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        attachments.append(
            {info.fileName(), path, info.size(), guessAttachmentMimeType(info.fileName()), images, false});
    }
    return attachments;
}

} // namespace

QCoro::Task<QList<PendingChatAttachment>> pickChatFiles()
{
    auto pick = Platform::instance().filePicker->pickFiles(FilePickRequest());
    const QStringList paths = co_await pick;
    // An empty path list runs through the loop zero times and gives an empty attachment list.
    co_return attachmentsFor(paths, false);
}

QCoro::Task<QList<PendingChatAttachment>> pickChatImages()
{
    auto pick = Platform::instance().filePicker->pickFiles(
        FilePickRequest({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                         QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic"), QStringLiteral("heif"),
                         QStringLiteral("tif"), QStringLiteral("tiff")}));
    const QStringList paths = co_await pick;
    co_return attachmentsFor(paths, true);
}

QCoro::Task<std::optional<PendingChatAttachment>> pickChatFolder()
{
    auto pick = Platform::instance().filePicker->pickFolder(FolderPickRequest());
    const std::optional<QString> path = co_await pick;
    // A missing path and an empty one are treated alike, so the caller has a single case to test.
    if (!path || path->isEmpty())
        co_return std::nullopt;
    // Takes what follows the last slash: /home/me/docs gives docs. Without a slash lastIndexOf
    // returns -1, the start becomes 0 and the whole path is the name.
    const QString name = path->mid(path->lastIndexOf(QLatin1Char('/')) + 1);
    co_return PendingChatAttachment{name, *path, 0, QStringLiteral("inode/directory"), false, true};
}

ChatAttachmentPanel::ChatAttachmentPanel(ProviderContainer &container, QList<PendingChatAttachment> attachments,
                                         bool allowFolders, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::chatAttachmentPanel());
    const ThemeData &theme = ThemeContextX::of(parent);
    // The id selector keeps the border off the child widgets. It matches only while the object
    // name set above is this same string.
    setStyleSheet(QStringLiteral("#chat_attachment_panel { border: 1px solid %1; border-radius: 10px; }")
                      .arg(theme.colorScheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);
    buildButtons(container, allowFolders, column);
    // With nothing attached m_chips stays empty, and resizeEvent has no chip to size.
    if (attachments.isEmpty())
        return;
    buildChips(attachments, column);
}

void ChatAttachmentPanel::buildButtons(ProviderContainer &container, bool allowFolders, QVBoxLayout *column)
{
    using run_workspace::text;
    const ThemeData &theme = ThemeContextX::of(parentWidget());
    auto *buttons = new QWidget(this);
    auto *buttonRow = new WrapLayout(buttons, 6, 4);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    // Each button is connected to the signal passed in, so a click goes straight on to the owner.
    // The lambda captures locals by reference and must not outlive this call.
    const auto addButton = [&](const char *key, const char *fallback, const char *icon, const char *name,
                               void (ChatAttachmentPanel::*requested)()) {
        auto *button = new QToolButton(buttons);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(AppIcons::icon(QString::fromLatin1(icon), theme.colorScheme.primary, 18));
        button->setText(text(container, key, fallback));
        connect(button, &QToolButton::clicked, this, requested);
        buttonRow->addWidget(button);
    };
    addButton("chat.input.file_short", "文件", "description", "chat_attachment_pick_files",
              &ChatAttachmentPanel::pickFilesRequested);
    addButton("chat.input.image_short", "图片", "image", "chat_attachment_pick_images",
              &ChatAttachmentPanel::pickImagesRequested);
    if (allowFolders)
        addButton("chat.input.folder", "文件夹", "folder", "chat_attachment_pick_folder",
                  &ChatAttachmentPanel::pickFolderRequested);
    auto *close = new QToolButton(buttons);
    close->setObjectName(MCPDebugKeys::chatAttachmentClose());
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 18));
    close->setToolTip(text(container, "chat.input.attachment_cancel", "取消附件"));
    connect(close, &QToolButton::clicked, this, &ChatAttachmentPanel::closeRequested);
    buttonRow->addWidget(close);
    column->addWidget(buttons);
}

void ChatAttachmentPanel::buildChips(const QList<PendingChatAttachment> &attachments, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(parentWidget());
    auto *chips = new QWidget(this);
    auto *chipRow = new WrapLayout(chips, 8, 6);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < attachments.size(); ++index) {
        const PendingChatAttachment &item = attachments.at(index);
        auto *chip = new QFrame(chips);
        chip->setObjectName(MCPDebugKeys::chatAttachmentChip());
        chip->setStyleSheet(QStringLiteral("#chat_attachment_chip { background: %1; border-radius: 8px; }")
                                .arg(theme.colorScheme.surfaceContainerHigh.name()));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 4, 4);
        row->setSpacing(4);
        auto *glyph = new QLabel(chip);
        const QString icon = item.isFolder  ? QStringLiteral("folder")
                             : item.isImage ? QStringLiteral("image")
                                            : QStringLiteral("description");
        glyph->setPixmap(AppIcons::pixmap(icon, theme.colorScheme.onSurfaceVariant, 16, devicePixelRatioF()));
        row->addWidget(glyph);
        auto *name = new ElidingLabel(chip);
        QFont small = name->font();
        small.setPixelSize(12);
        name->setFont(small);
        name->setFullText(item.name);
        name->setToolTip(item.path);
        row->addWidget(name, 1);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(MCPDebugKeys::chatAttachmentRemove());
        remove->setAutoRaise(true);
        remove->setIcon(AppIcons::icon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 14));
        // The index is fixed when the chip is built, so it is right only for the list this panel
        // was made from. After a removal the owner has to build a new panel, or the later chips
        // would name the wrong entry.
        connect(remove, &QToolButton::clicked, this, [this, index] { Q_EMIT removeRequested(index); });
        row->addWidget(remove);
        chipRow->addWidget(chip);
        // m_chips and m_naturalWidths grow together, because resizeEvent pairs them by index. With
        // a name 100 pixels wide and a remove button of 22, the natural width is 8 + 16 + 4 + 100
        // + 8 + 4 + 22 + 4 = 166.
        m_chips.append(chip);
        // Icon, gaps, the whole name and the remove button: wider only cuts.
        m_naturalWidths.append(8 + 16 + 4 + QFontMetrics(small).horizontalAdvance(item.name) + 8 + 4
                               + remove->sizeHint().width() + 4);
    }
    column->addWidget(chips);
}

ChatAttachmentPanel::~ChatAttachmentPanel() = default;

void ChatAttachmentPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The cap is 72 percent of the panel, held between 120 and 260: a panel 300 wide gives 216,
    // one 100 wide gives 120 and one 500 wide gives 260.
    const int limit = std::clamp(int(width() * 0.72), 120, 260);
    // A chip below the cap keeps its natural width, so 166 stays 166 under a cap of 216, while a
    // natural width of 300 is cut to 216.
    for (qsizetype index = 0; index < m_chips.size(); ++index)
        m_chips.at(index)->setFixedWidth(std::min(limit, m_naturalWidths.value(index, limit)));
}
