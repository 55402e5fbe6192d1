/*
 * Builds the menu entries for a peer and two dialogs about it: a read-only info sheet and a
 * nickname editor. Both dialogs are filled once from the peer passed in, so later changes to that
 * peer do not reach an open dialog. They are shown with open(), which returns at once, and the
 * caller gets the dialog while it is still on screen. The nickname editor therefore reports its
 * outcome through a callback that runs when the dialog finishes.
 */
#include "features/lan_sharing/ui/pages/peers/lan_peer_dialogs.h"

#include "core/debug/keys/lan_sharing.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/focus/decorative_icons.h"
#include "core/widgets/icons/app_icons.h"
#include "features/lan_sharing/presentation/utils/lan_text_utils.h"
#include "features/lan_sharing/ui/pages/peers/lan_peer_widgets.h"
#include "features/lan_sharing/ui/widgets/lan_page_app_bar.h"

#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// Forces plain text because QLabel otherwise detects markup by itself, and a name or description
// that looks like HTML would be rendered instead of shown literally.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Replaces the colour's alpha rather than scaling it. The range is 0 to 255, so 28 is about 11
// percent opaque.
QColor dialogWithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Measures the top-level window, not the parent widget, which may be just a narrow pane. Without a
// parent it assumes 1280.
int windowWidth(const QWidget *parent)
{
    return parent && parent->window() ? parent->window()->width() : 1280;
}

// Uses the available geometry, which leaves out areas such as task bars, and assumes 800 when
// there is no widget or screen.
double screenHeight(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen->availableGeometry().height() : 800;
}

// Label and selectable value: stacked when compact, else a 96 wide label column.
QWidget *infoRow(const QString &label, const QString &value, bool compact, QWidget *parent)
{
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    auto *row = new QWidget(parent);
    row->setObjectName(MCPDebugKeys::lanPeerInfoRow());
    // The casts give both branches of the conditional one common type; the code below needs only
    // what QBoxLayout offers.
    QBoxLayout *layout = compact ? static_cast<QBoxLayout *>(new QVBoxLayout(row))
                                 : static_cast<QBoxLayout *>(new QHBoxLayout(row));
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(compact ? 2 : 8);
    auto *name = plainLabel(label, row);
    name->setObjectName(MCPDebugKeys::lanPeerInfoLabel());
    name->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 500; color: %1;")
                            .arg(ThemeContextX::cssColor(semantic.textSecondary)));
    // The fixed width lines up the values of all side-by-side rows, and the top alignment keeps
    // the label level with the first line of a value that wraps.
    if (!compact) {
        name->setFixedWidth(96);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    layout->addWidget(name);
    auto *text = plainLabel(value, row);
    text->setObjectName(MCPDebugKeys::lanPeerInfoValue());
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(ThemeContextX::cssColor(semantic.textPrimary)));
    layout->addWidget(text, 1);
    return row;
}

// Builds one knowledge base entry: icon on the left, name, description and tags stacked on the
// right. An empty description or tag list adds no widget, so such a tile has no blank gaps.
QWidget *kbInfoTile(const LanKBInfo &kb, QWidget *parent)
{
    const SemanticColors semantic = ThemeContextX::semantic(parent);
    const StatusVisualTheme status = ThemeContextX::statusVisual(parent);
    auto *tile = new QWidget(parent);
    tile->setObjectName(MCPDebugKeys::lanPeerKbTile());
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(6);
    auto *icon = new QLabel(tile);
    icon->setFixedSize(14, 14);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("menu_book"), status.info, 14, tile->devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = new ElidedLabel(tile);
    name->setText(kb.name);
    name->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 500; color: %1;")
                            .arg(ThemeContextX::cssColor(semantic.textPrimary)));
    column->addWidget(name);
    if (!kb.description.isEmpty()) {
        auto *description = plainLabel(kb.description, tile);
        description->setStyleSheet(
            QStringLiteral("font-size: 11px; color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary)));
        limitLabelLines(description, 2);
        column->addWidget(description);
    }
    if (!kb.tags.isEmpty()) {
        auto *tags = new QWidget(tile);
        auto *wrap = new WrapLayout(tags, 4, 2);
        wrap->setContentsMargins(0, 2, 0, 0);
        // Shows at most five tags. With eight, the first five appear and nothing hints at the
        // other three; with fewer than five, mid returns them all.
        for (const QString &tag : kb.tags.mid(0, 5)) {
            auto *chip = new QLabel(tags);
            chip->setObjectName(MCPDebugKeys::lanPeerKbTag());
            chip->setTextFormat(Qt::PlainText);
            // The text is elided before the style sheet is set, so the 10 px size must be put on a
            // font copy here, or the widths would be measured at the label's default size.
            QFont small = chip->font();
            small.setPixelSize(10);
            // Of the 120 px limit, 12 are kept for the frame: 5 px padding and a 0.6 px border on
            // both sides make 11.2. The text gets the remaining 108, and the tooltip holds the
            // full tag.
            chip->setText(QFontMetrics(small).elidedText(tag, Qt::ElideRight, 120 - 12));
            chip->setToolTip(tag);
            chip->setMaximumWidth(120);
            chip->setStyleSheet(QStringLiteral("font-size: 10px; color: %1; background: %2; border: 0.6px solid %1;"
                                               " border-radius: 4px; padding: 1px 5px;")
                                    .arg(ThemeContextX::cssColor(status.neutral),
                                         ThemeContextX::cssColor(dialogWithAlpha(status.neutral, 28))));
            wrap->addWidget(chip);
        }
        column->addWidget(tags);
    }
    row->addLayout(column, 1);
    return tile;
}

QPushButton *dialogButton(const QString &text, const QString &key, const char *variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setProperty("variant", QString::fromLatin1(variant));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Return in the nickname
    // field could also trigger a button such as Cancel. With this off, the field's own
    // returnPressed handler decides.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Each entry pairs a translated label with a fixed, untranslated key and an icon name, so the key
// stays the same in every language.
std::vector<ContextMenuEntry> lanPeerContextMenuEntries(ProviderContainer *container, const LanPeerInfo &peer)
{
    std::vector<ContextMenuEntry> entries;
    entries.push_back(
        {lanTr(container, "lan.set_nickname", "设置备注"), QStringLiteral("nickname"), QStringLiteral("edit")});
    entries.push_back({lanTr(container, "lan.peers.access_control", "访问控制"), QStringLiteral("access_control"),
                       QStringLiteral("shield")});
    // Browsing is offered only while the peer is online, which makes four entries instead of
    // three.
    if (peer.online)
        entries.push_back({lanTr(container, "lan.browse_files", "浏览文件"), QStringLiteral("browse"),
                           QStringLiteral("folder_open")});
    entries.push_back(
        {lanTr(container, "lan.node_info", "节点信息"), QStringLiteral("info"), QStringLiteral("info_outline")});
    return entries;
}

// Lays out a header above a scrolling list of rows, then sizes the scroll area from the finished
// rows. Optional facts such as the nickname are left out when empty.
ResponsiveDialog *showLanPeerInfoDialog(ProviderContainer *container, QWidget *parent, const LanPeerInfo &peer)
{
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(MCPDebugKeys::lanPeerInfoDialog());
    const StatusVisualTheme status = ThemeContextX::statusVisual(dialog);
    const SemanticColors semantic = ThemeContextX::semantic(dialog);
    // Decided once on opening; resizing the window later does not restack the rows.
    const bool compact = AppLayoutConstraints::isCompact(windowWidth(parent));

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(content);
    icon->setFixedSize(22, 22);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("computer"), peer.online ? status.success : status.neutral, 22,
                                     dialog->devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = new ElidedLabel(content);
    title->setObjectName(MCPDebugKeys::lanPeerInfoTitle());
    title->setText(peer.displayNameWithAddress());
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: %1;")
                             .arg(ThemeContextX::cssColor(semantic.textPrimary)));
    header->addWidget(title, 1);
    outer->addLayout(header);

    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With no horizontal scrolling, long values have to wrap within the width of the viewport.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setObjectName(MCPDebugKeys::lanPeerInfoRows());
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);
    // Captures by reference, which holds only because the lambda is used within this function and
    // never stored in a connection.
    const auto add = [&](const char *key, const char *fallback, const QString &value) {
        column->addWidget(infoRow(lanTr(container, key, fallback), value, compact, rows));
    };
    add("lan.status", "状态",
        peer.online ? lanTr(container, "lan.online", "在线") : lanTr(container, "lan.offline", "离线"));
    if (!peer.nickname.isEmpty())
        add("lan.nickname_label", "备注名", peer.nickname);
    // Only the name has a fallback text; the address and node ID rows are added as they are, even
    // when empty.
    add("lan.original_name", "原始名称", peer.name.isEmpty() ? lanTr(container, "lan.unknown", "未知") : peer.name);
    add("lan.address", "地址", peer.address);
    add("lan.node_id", "节点 ID", peer.nodeId);
    // The time may be absent, so it is dereferenced only after this check.
    if (peer.lastSeen)
        add("lan.last_seen", "最后在线", lanFormatDateTime(*peer.lastSeen));
    // The text is built by a shared helper, with this callback supplying the translation of each
    // label.
    const QString capabilities = lanServiceCapabilitiesText(
        peer, [container](const LanLabel &label) { return i18n::tr(container, label.key, label.fallback); });
    // The replacement matches the separator exactly, spaces included, so a helper result joined in
    // another way would be shown unchanged. It works on a copy because the string is const.
    if (!capabilities.isEmpty())
        add("lan.channel_capabilities", "通道能力",
            QString(capabilities).replace(QStringLiteral(" · "), QStringLiteral("、")));
    if (!peer.sharedKnowledgeBases.isEmpty()) {
        column->addSpacing(8);
        auto *divider = new QFrame(rows);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                                   .arg(ThemeContextX::cssColor(dialogWithAlpha(semantic.textTertiary, 60))));
        column->addWidget(divider);
        column->addSpacing(8);
        auto *heading = new ElidedLabel(rows);
        heading->setObjectName(MCPDebugKeys::lanPeerInfoKbs());
        // The count fills the {count} placeholder, so three bases end the fallback heading with
        // (3).
        heading->setText(lanTr(container, "lan.shared_kbs_title", "共享知识库 ({count})",
                               {{QStringLiteral("count"), QString::number(peer.sharedKnowledgeBases.size())}}));
        heading->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1;")
                                   .arg(ThemeContextX::cssColor(semantic.textPrimary)));
        column->addWidget(heading);
        column->addSpacing(6);
        for (const LanKBInfo &kb : peer.sharedKnowledgeBases)
            column->addWidget(kbInfoTile(kb, rows));
    }
    // Takes up spare height, so that a short list stays at the top instead of spreading its rows.
    column->addStretch();
    // The scroll area takes ownership of the rows widget, which was created without a parent.
    scroll->setWidget(rows);
    const int maxHeight = int(responsiveDialogMaxHeight(screenHeight(parent), 260, 560));
    scroll->setMaximumHeight(maxHeight);
    // Has to come after the last row is added, since it relies on the size hint of the filled
    // list. Given a cap of 560, rows of 300 yield a minimum of 304, while rows of 900 yield 560
    // and scroll.
    scroll->setMinimumHeight(std::min(maxHeight, rows->sizeHint().height() + 4));
    outer->addWidget(scroll);
    dialog->setContent(content);

    auto *close = dialogButton(lanTr(container, "lan.close", "关闭"), MCPDebugKeys::lanPeerInfoClose(), "text", dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(close);
    dialog->open();
    return dialog;
}

// Calls done once the dialog has finished, with one of three outcomes: no value means cancelled,
// an empty string means remove the nickname, and other text is the new nickname. Callers must keep
// the first two apart, or cancelling would erase the name.
ResponsiveDialog *showLanNicknameDialog(ProviderContainer *container, QWidget *parent, const LanPeerInfo &peer,
                                        std::function<void(std::optional<QString>)> done)
{
    auto *dialog = new ResponsiveDialog(parent);
    dialog->setObjectName(MCPDebugKeys::lanNicknameDialog());
    dialog->setTitle(lanTr(container, "lan.set_node_nickname", "设置节点备注"));
    const SemanticColors semantic = ThemeContextX::semantic(dialog);
    const StatusVisualTheme status = ThemeContextX::statusVisual(dialog);
    const QString secondary =
        QStringLiteral("font-size: 12px; color: %1;").arg(ThemeContextX::cssColor(semantic.textSecondary));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *original = plainLabel(
        lanTr(container, "lan.original_name_label", "原始名称：{name}",
              {{QStringLiteral("name"), peer.name.isEmpty() ? lanTr(container, "lan.unknown", "未知") : peer.name}}),
        content);
    original->setObjectName(MCPDebugKeys::lanNicknameOriginal());
    original->setStyleSheet(secondary);
    column->addWidget(original);
    auto *id = plainLabel(lanShortNodeId(peer.nodeId), content);
    id->setObjectName(MCPDebugKeys::lanNicknameNodeId());
    id->setStyleSheet(secondary);
    column->addWidget(id);
    column->addSpacing(12);
    auto *fieldLabel = plainLabel(lanTr(container, "lan.nickname_field", "备注名称"), content);
    fieldLabel->setStyleSheet(secondary);
    column->addWidget(fieldLabel);
    // Starts with the current nickname, so confirming without an edit still reports that same name
    // rather than a cancellation.
    auto *field = new QLineEdit(peer.nickname, content);
    field->setObjectName(MCPDebugKeys::lanNicknameField());
    field->setPlaceholderText(lanTr(container, "lan.nickname_hint", "留空则使用原始名称"));
    addDecorativeIcon(field, AppIcons::icon(QStringLiteral("edit"), semantic.textSecondary, 20));
    field->setMinimumHeight(40);
    // Ties the caption to the field, which also lets assistive tools name the field.
    fieldLabel->setBuddy(field);
    column->addWidget(field);
    dialog->setContent(content);

    // Shared between the button handlers and the finished handler, which all outlive this
    // function. It starts without a value, so closing the dialog with Escape counts as a
    // cancellation.
    auto result = std::make_shared<std::optional<QString>>();
    const auto closeWith = [dialog, result](std::optional<QString> text) {
        *result = std::move(text);
        dialog->accept();
    };
    auto *cancel =
        dialogButton(lanTr(container, "lan.cancel", "取消"), QStringLiteral("lan_nickname_cancel"), "text", dialog);
    // Cancel closes through accept() as well, so the dialog's accepted or rejected code does not
    // tell the outcome; only the optional does.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [closeWith] { closeWith(std::nullopt); });
    dialog->addAction(cancel);
    // Clearing is offered only when there is a nickname to remove. It sends an empty string, not
    // an absent value.
    if (!peer.nickname.isEmpty()) {
        auto *clear = dialogButton(lanTr(container, "lan.clear_nickname", "清除备注"), MCPDebugKeys::lanNicknameClear(),
                                   "text", dialog);
        clear->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::cssColor(status.error)));
        QObject::connect(clear, &QPushButton::clicked, dialog, [closeWith] { closeWith(QString()); });
        dialog->addAction(clear);
    }
    auto *confirm =
        dialogButton(lanTr(container, "lan.confirm", "确定"), QStringLiteral("lan_nickname_confirm"), "filled", dialog);
    // Surrounding spaces are dropped, so "  Ann " becomes "Ann". A field with nothing but spaces
    // becomes an empty string, the same outcome as the clear button.
    QObject::connect(confirm, &QPushButton::clicked, dialog,
                     [closeWith, field] { closeWith(field->text().trimmed()); });
    QObject::connect(field, &QLineEdit::returnPressed, dialog,
                     [closeWith, field] { closeWith(field->text().trimmed()); });
    dialog->addAction(confirm);
    // Listening to finished covers each way of closing, whether by button, Return or Escape, in
    // one place. An empty callback is allowed and skipped.
    QObject::connect(dialog, &QDialog::finished, dialog, [result, done = std::move(done)] {
        if (done)
            done(*result);
    });
    dialog->open();
    // Puts the cursor in the field once the dialog is open, so typing can start without a click.
    field->setFocus();
    return dialog;
}
