/*
 * Provides three framed boxes for document pages: one wraps a setting under a title, one shows
 * progress and one shows how a run ended. They share no state, and each takes its colours from the
 * theme once, at construction. The progress box is updated in place through setProgress, while the
 * result card's content is fixed when it is built and just the place of its buttons follows the
 * width. The result card acts on nothing itself: its buttons emit signals, and the owner opens the
 * file or removes the card.
 */
#include "features/document_tools/ui/widgets/document_cards.h"

#include "core/debug/keys/document_tools.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

OptionCard::OptionCard(const ThemeData &theme, const QString &title, const QString &icon, QWidget *child,
                       const std::optional<QString> &tooltip, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::documentOptionCard());
    const ColorScheme &scheme = theme.colorScheme;
    // The rule is tied to the card's object name because labels and other frames inside are
    // QFrames too; a rule for the type would draw the border and fill around them as well.
    setStyleSheet(QStringLiteral("#document_option_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(scheme.surfaceContainerLow), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeIconLabel(icon, scheme.primary, 18, this));
    auto *titleLabel = makeTextLabel(title, theme.textTheme.titleSmall, scheme.onSurface, this);
    titleLabel->setObjectName(MCPDebugKeys::documentOptionCardTitle());
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    titleLabel->setWordWrap(true);
    // Leaves room for two lines of title; with a line spacing of 18 the limit is 38 pixels. It is
    // computed after setFont, as the heavier font is the one that gets measured.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
    // The stretch gives the title the spare width, which keeps the info icon at the right edge.
    header->addWidget(titleLabel, 1);
    // Tests whether a tooltip was given, not whether it has text: an empty string still adds the
    // icon.
    if (tooltip) {
        QLabel *info =
            makeIconLabel(QStringLiteral("info_outline"), ThemeDataVisualX::semantic(theme).textSecondary, 16, this);
        info->setObjectName(MCPDebugKeys::documentOptionCardInfo());
        info->setToolTip(*tooltip);
        header->addWidget(info);
    }
    column->addLayout(header);
    // The child must not be null. From here the card owns it and deletes it along with itself.
    child->setParent(this);
    column->addWidget(child);
}

OptionCard::~OptionCard() = default;

ProcessProgressIndicator::ProcessProgressIndicator(const ThemeData &theme, double progress, const QString &message,
                                                   QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::documentProgress());
    const ColorScheme &scheme = theme.colorScheme;
    setStyleSheet(QStringLiteral("#document_progress { background: %1; border-radius: 12px; }")
                      .arg(cssColor(scheme.surfaceContainerLow)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    // Both labels start empty; the setProgress call at the end of the constructor fills them, so
    // the first values take the same path as later ones.
    m_message = makeTextLabel({}, theme.textTheme.bodyMedium, scheme.onSurface, this);
    m_message->setObjectName(MCPDebugKeys::documentProgressMessage());
    row->addWidget(m_message, 1);
    m_percent = makeTextLabel({}, theme.textTheme.titleSmall, scheme.primary, this);
    m_percent->setObjectName(MCPDebugKeys::documentProgressPercent());
    row->addWidget(m_percent);
    column->addLayout(row);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(MCPDebugKeys::documentProgressBar());
    // A thousand steps let the bar move by a tenth of a percent, finer than the whole percentage
    // in the label.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                             .arg(cssColor(scheme.surfaceContainerHighest), cssColor(scheme.primary)));
    column->addWidget(m_bar);
    // Has to come last, since setProgress uses both labels and the bar without checking them.
    setProgress(progress, message);
}

ProcessProgressIndicator::~ProcessProgressIndicator() = default;

QString ProcessProgressIndicator::percentText(double progress)
{
    // Cuts the fraction off instead of rounding, so 0.999 gives "99%" and a run does not read
    // "100%" before it reaches 1. The value is not limited here: 1.5 gives "150%".
    return QString::number(qint64(std::trunc(progress * 100))) + QStringLiteral("%");
}

void ProcessProgressIndicator::setProgress(double progress, const QString &message)
{
    m_message->setText(message);
    m_percent->setText(percentText(progress));
    // Unlike the text, the bar is held to the range 0 to 1, because QProgressBar ignores a value
    // outside its range and would stay where it was. For 0.4567 the bar is set to 456 and the
    // label reads "45%"; for 1.5 the bar is simply full.
    m_bar->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
}

namespace document_tools {

// The options are moved into m_options, so the body reads the member; the parameter no longer
// holds its texts.
ProcessResultCard::ProcessResultCard(ProviderContainer &container, const ThemeData &theme,
                                     ProcessResultCardOptions options, QWidget *parent)
    : QFrame(parent)
    , m_options(std::move(options))
{
    setObjectName(MCPDebugKeys::documentResultCard());
    // What a run ended with is read while its notice shows.
    AppFeedbackListener::keepClearOfNotices(this);
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(theme);
    // One colour carries the outcome: it tints the fill at 8%, the border at 30% and the badge at
    // 15%, and colours the icon in full.
    const QColor colour = m_options.success ? status.success : status.error;
    setStyleSheet(QStringLiteral("#document_result_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(cssColor(withOpacity(colour, 0.08)), cssColor(withOpacity(colour, 0.3))));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    // The horizontal gap counts when the buttons stand beside the texts, the vertical one when
    // they stand below.
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    m_content = new QWidget(this);
    auto *contentRow = new QHBoxLayout(m_content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(12);
    QLabel *badge = makeIconLabel(m_options.success ? QStringLiteral("check_circle") : QStringLiteral("error"), colour,
                                  24, m_content);
    // A 40 pixel square with a corner radius of 20 comes out as a circle, with the 24 pixel icon
    // centred in it.
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 20px; }").arg(cssColor(withOpacity(colour, 0.15))));
    // Aligned to the top so that the badge stays beside the title when the texts wrap onto more
    // lines.
    contentRow->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = makeTextLabel(m_options.title, theme.textTheme.bodyLarge, theme.colorScheme.onSurface, m_content);
    title->setObjectName(MCPDebugKeys::documentResultTitle());
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    texts->addWidget(title);
    // Without a message no label is made, so the title stands alone with no gap below it.
    if (m_options.message) {
        auto *message = makeTextLabel(*m_options.message, theme.textTheme.bodySmall,
                                      ThemeDataVisualX::semantic(theme).textSecondary, m_content);
        message->setObjectName(MCPDebugKeys::documentResultMessage());
        message->setWordWrap(true);
        texts->addWidget(message);
    }
    contentRow->addLayout(texts, 1);

    // The buttons have a container of their own so that placeActions can move them as one, and
    // they wrap inside it when the width is short.
    m_actions = new QWidget(this);
    auto *wrap = new WrapLayout(m_actions, 8, 8);
    if (m_options.openFileButton) {
        QPushButton *open =
            makeTextButton(i18n::tr(&container, QStringLiteral("document_tools.open_file"), QStringLiteral("Open")),
                           QStringLiteral("open_in_new"), theme.colorScheme.primary, m_actions);
        open->setObjectName(MCPDebugKeys::documentResultOpenFile());
        // Connected signal to signal: the click is passed on, and the card holds no path to open.
        connect(open, &QPushButton::clicked, this, &ProcessResultCard::openFileRequested);
        wrap->addWidget(open);
    }
    if (m_options.openFolderButton) {
        QPushButton *folder =
            makeTextButton(i18n::tr(&container, QStringLiteral("document_tools.open_folder"), QStringLiteral("Folder")),
                           QStringLiteral("folder"), theme.colorScheme.primary, m_actions);
        folder->setObjectName(MCPDebugKeys::documentResultOpenFolder());
        connect(folder, &QPushButton::clicked, this, &ProcessResultCard::openFolderRequested);
        wrap->addWidget(folder);
    }
    QToolButton *close = makeIconButton(
        QStringLiteral("close"), i18n::tr(&container, QStringLiteral("document_tools.close"), QStringLiteral("Close")),
        theme.colorScheme.onSurfaceVariant, m_actions);
    close->setObjectName(MCPDebugKeys::documentResultClose());
    connect(close, &QToolButton::clicked, this, &ProcessResultCard::closeRequested);
    wrap->addWidget(close);
    // Neither m_content nor m_actions is in the grid yet; this first call puts them there, so both
    // must exist by now.
    placeActions();
}

ProcessResultCard::~ProcessResultCard() = default;

void ProcessResultCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeActions();
}

void ProcessResultCard::placeActions()
{
    // m_compact starts at -1, which equals neither 0 (wide) nor 1 (compact), so the first call
    // gets past the check below. Later calls go on just when the width crosses the limit, which
    // spares rebuilding the grid on every resize. A width of 0 is measured as 1.
    const int compact = AppLayoutConstraints::isCompact(std::max(width(), 1)) ? 1 : 0;
    if (compact == m_compact)
        return;
    m_compact = compact;
    // The cast is unchecked and holds because the constructor installs a QGridLayout; another kind
    // of layout there would need a change here.
    auto *grid = static_cast<QGridLayout *>(layout());
    // Both are taken out before being added again, so that neither is left in its old cell.
    // removeWidget does not delete them, and on the first call, when they are not in the grid, it
    // does nothing.
    grid->removeWidget(m_content);
    grid->removeWidget(m_actions);
    grid->addWidget(m_content, 0, 0);
    // Compact puts the buttons in a second row at the right; otherwise they share the first row
    // with the texts, centred vertically.
    if (compact)
        grid->addWidget(m_actions, 1, 0, Qt::AlignRight);
    else
        grid->addWidget(m_actions, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace document_tools
