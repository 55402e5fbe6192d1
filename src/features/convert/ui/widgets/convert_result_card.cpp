/*
 * Builds the two cards of a conversion: the finished result and the busy indicator. The result
 * card takes its colour from success or failure and always shows the message; only a success goes
 * on to the size comparison and the optional buttons. Those buttons merely emit the card's
 * signals, so opening a folder or file is left to whoever connects to them. Contents are fixed in
 * the constructors, and a new outcome needs a new card.
 */
#include "features/convert/ui/widgets/convert_result_card.h"

#include "core/debug/keys/convert.h"
#include "core/i18n/language_providers.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"
#include "features/convert/domain/convert_capability_policy.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// Stacks a small label over a bold figure. The name goes to the figure's label, not to the block,
// so a lookup by object name finds the value itself. The width limit lets two blocks, the arrow
// and the badge share a line when there is room.
QWidget *sizeBlock(const ThemeData &theme, const QString &label, const QString &value, const QString &name,
                   QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setMaximumWidth(240);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(
        makeTextLabel(label, theme.textTheme.bodySmall, ThemeDataVisualX::semantic(theme).textSecondary, block));
    QLabel *figure = makeTextLabel(value, theme.textTheme.titleSmall, theme.colorScheme.onSurface, block);
    figure->setObjectName(name);
    QFont font = figure->font();
    font.setBold(true);
    figure->setFont(font);
    column->addWidget(figure);
    return block;
}

} // namespace

ConvertResultCard::ConvertResultCard(ProviderContainer &container, const ThemeData &theme, ConvertResultCardData data,
                                     QWidget *parent)
    : QFrame(parent)
{
    // Must come before the style sheet below, which reads objectName() for its selector. The
    // selector limits background and border to this frame; a plain QFrame rule would also draw
    // them around the labels, since QLabel is a QFrame.
    setObjectName(data.objectName);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const ColorScheme &scheme = theme.colorScheme;
    // One colour drives the whole card: the icon at full strength, the background at 8 percent and
    // the border at 30 percent.
    m_tone = data.success ? status.success : scheme.error;
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                      .arg(objectName(), cssColor(withOpacity(m_tone, 0.08)), cssColor(withOpacity(m_tone, 0.3))));
    // Carries the full message for screen readers, even when the visible label cuts it off.
    setAccessibleName(i18n::tr(&container, QStringLiteral("convert_tools.result_semantics"),
                               QStringLiteral("转换结果：{message}"), {{QStringLiteral("message"), data.message}}));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(
        makeIconLabel(data.success ? QStringLiteral("check_circle") : QStringLiteral("error"), m_tone, 22, this), 0,
        Qt::AlignTop);
    QLabel *message = makeTextLabel(data.message, theme.textTheme.bodyMedium, scheme.onSurface, this);
    message->setObjectName(MCPDebugKeys::convertResultMessage());
    QFont messageFont = message->font();
    messageFont.setWeight(QFont::Medium);
    message->setFont(messageFont);
    message->setWordWrap(true);
    // Limits the wrapped message to about four lines, with 2 pixels to spare: a line spacing of 20
    // gives 82 pixels. Longer text is clipped, so a long error cannot stretch the card.
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 4 + 2);
    row->addWidget(message, 1);
    column->addLayout(row);
    // A failed conversion ends here: sizes and buttons are left out even if the data asks for
    // them.
    if (!data.success)
        return;

    buildSizes(container, theme, data, column);

    // The row is created only when at least one button is wanted, so that no empty row adds
    // spacing at the bottom. The stretch pushes the buttons to the right edge.
    if (data.openFolderButton || data.openFileButton) {
        auto *actions = new QHBoxLayout;
        actions->addStretch();
        if (data.openFolderButton) {
            m_openFolder = makeTextButton(
                i18n::tr(&container, QStringLiteral("convert_tools.open_output_folder"), QStringLiteral("打开目录")),
                QStringLiteral("folder_open"), scheme.primary, this);
            m_openFolder->setObjectName(MCPDebugKeys::convertResultOpenFolder());
            connect(m_openFolder, &QPushButton::clicked, this, &ConvertResultCard::openFolderRequested);
            actions->addWidget(m_openFolder);
        }
        if (data.openFileButton) {
            m_openFile = makeTextButton(
                i18n::tr(&container, QStringLiteral("convert_tools.open_output_file"), QStringLiteral("打开文件")),
                QStringLiteral("open_in_new"), scheme.primary, this);
            m_openFile->setObjectName(MCPDebugKeys::convertResultOpenFile());
            connect(m_openFile, &QPushButton::clicked, this, &ConvertResultCard::openFileRequested);
            actions->addWidget(m_openFile);
        }
        column->addLayout(actions);
    }
}

// Adds nothing unless both sizes are known, because the badge needs the pair. A size of 0 counts
// as known, since the test is whether the optional holds a value. Called from the constructor
// before the buttons are added, which puts the sizes between message and buttons.
void ConvertResultCard::buildSizes(ProviderContainer &container, const ThemeData &theme,
                                   const ConvertResultCardData &data, QVBoxLayout *column)
{
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    const ColorScheme &scheme = theme.colorScheme;
    if (data.originalSize && data.convertedSize) {
        const qint64 original = *data.originalSize;
        const qint64 converted = *data.convertedSize;
        m_sizes = new QFrame(this);
        m_sizes->setObjectName(MCPDebugKeys::convertResultSizes());
        // The selector has to equal the object name set just above, or the frame loses its
        // background.
        m_sizes->setStyleSheet(QStringLiteral("#convert_result_sizes { background: %1; border-radius: 10px; }")
                                   .arg(cssColor(scheme.surface)));
        // Unlike a plain row, this layout moves blocks that do not fit onto a further line, so a
        // narrow card stays readable.
        auto *wrap = new WrapLayout(m_sizes, 16, 8);
        wrap->setContentsMargins(12, 10, 12, 10);
        wrap->addWidget(sizeBlock(
            theme, i18n::tr(&container, QStringLiteral("convert_tools.original_size"), QStringLiteral("原始大小")),
            formatBytes(original, byte_sizes::tenths), MCPDebugKeys::convertResultOriginalSize(), m_sizes));
        wrap->addWidget(makeIconLabel(QStringLiteral("arrow_forward"), status.neutral, 18, m_sizes));
        wrap->addWidget(sizeBlock(
            theme, i18n::tr(&container, QStringLiteral("convert_tools.converted_size"), QStringLiteral("转换后")),
            formatBytes(converted, byte_sizes::tenths), QStringLiteral("convert_result_converted_size"), m_sizes));
        // Only a strictly smaller file gets the success colour; an equal size counts as no gain
        // and gets the warning colour, in step with the "+0%" of the badge text.
        m_badgeColor = converted < original ? status.success : status.warning;
        m_badge = new QLabel(changeBadgeText(original, converted), m_sizes);
        m_badge->setObjectName(MCPDebugKeys::convertResultBadge());
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; "
                                              "padding: 2px 8px; font-size: 12px; font-weight: bold; }")
                                   .arg(cssColor(m_badgeColor), cssColor(status.successContainer)));
        wrap->addWidget(m_badge);
        column->addWidget(m_sizes);
    }
}

ConvertResultCard::~ConvertResultCard() = default;

// Gives the change in whole percent, relative to the original size. From 1000 to 250 bytes the
// ratio is 0.25 and the text "-75%"; from 1000 to 1500 it is 1.5 and "+50%".
QString ConvertResultCard::changeBadgeText(qint64 original, qint64 converted)
{
    // Nothing to compare against: no change rather than a division by zero.
    if (original <= 0)
        return QStringLiteral("+0%");
    // Converted to double first, since integer division would turn 250 / 1000 into 0.
    const double ratio = double(converted) / double(original);
    // The sign follows the comparison of the sizes and not the rounded number, so 1000 to 998
    // bytes reads "-0%", while equal sizes read "+0%".
    if (converted < original)
        return QStringLiteral("-%1%").arg(qint64(std::round((1.0 - ratio) * 100)));
    return QStringLiteral("+%1%").arg(qint64(std::round((ratio - 1.0) * 100)));
}

// Shows a turning ring beside one message. The label is not kept in a member here, so the message
// is meant to be final when the indicator is built.
ConvertProgressIndicator::ConvertProgressIndicator(const ThemeData &theme, double progress, const QString &message,
                                                   QWidget *parent)
    : QFrame(parent)
{
    Q_UNUSED(progress); // only the turning form is shown
    setObjectName(MCPDebugKeys::convertProgressIndicator());
    const ColorScheme &scheme = theme.colorScheme;
    setStyleSheet(
        QStringLiteral("#convert_progress_indicator { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(cssColor(withOpacity(scheme.primaryContainer, 0.3)), cssColor(withOpacity(scheme.primary, 0.3))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new ProgressRing(scheme.primary, 24, 3, this));
    QLabel *text = makeTextLabel(message, theme.textTheme.bodyMedium, scheme.onSurface, this);
    QFont font = text->font();
    font.setWeight(QFont::Medium);
    text->setFont(font);
    // The stretch factor gives the text all the width left over by the ring.
    row->addWidget(text, 1);
}

ConvertProgressIndicator::~ConvertProgressIndicator() = default;
