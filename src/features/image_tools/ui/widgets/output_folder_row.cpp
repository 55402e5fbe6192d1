/*
 * A push button laid out as a row of folder icon, text and check mark. Setting the folder drives
 * the whole state: an empty path shows the hint in the hint colour without the check mark, any
 * other path shows itself. The size hints come from the row's layout, since the button has no text
 * of its own.
 */
#include "features/image_tools/ui/widgets/output_folder_row.h"

#include "core/debug/keys/image_tools.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

OutputFolderRow::OutputFolderRow(const ThemeData &theme, const QString &hint, QWidget *parent)
    : QPushButton(parent)
    , m_theme(theme)
    , m_hint(hint)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::outputFolderBox());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The id selector must match the object name set above; it also keeps the border off the
    // labels inside.
    setStyleSheet(QStringLiteral("#output_folder_box { text-align: left; border: 1px solid %1; border-radius: 8px; "
                                 "background: transparent; }")
                      .arg(cssColor(theme.divider.color)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    QLabel *icon = makeIconLabel(QStringLiteral("folder"), theme.colorScheme.primary, 20, this);
    m_text = new ElidingLabel(this);
    m_text->setObjectName(MCPDebugKeys::outputFolderText());
    m_check = makeIconLabel(QStringLiteral("check_circle"), ThemeDataVisualX::statusVisual(theme).success, 20, this);
    m_check->setObjectName(MCPDebugKeys::outputFolderCheck());
    // Without this the labels would be the widgets under the mouse; now the press goes to the
    // button across the whole row.
    for (QLabel *label : {icon, m_text, m_check})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(m_text, 1);
    row->addWidget(m_check);
    setFolder({});
}

OutputFolderRow::~OutputFolderRow() = default;

void OutputFolderRow::setFolder(const QString &folder)
{
    m_folder = folder;
    const QColor colour = folder.isEmpty() ? m_theme.inputDecoration.hintColor : m_theme.colorScheme.onSurface;
    applyTextStyle(m_text, m_theme.textTheme.bodyMedium, colour);
    m_check->setVisible(!folder.isEmpty());
    setToolTip(folder);
    updateText();
}

QString OutputFolderRow::fullText() const
{
    return m_folder.isEmpty() ? m_hint : m_folder;
}

QString OutputFolderRow::shownText() const
{
    return m_text->text();
}

bool OutputFolderRow::hasCheckMark() const
{
    // isHidden() reflects the explicit setting, whereas isVisible() would be false as long as the
    // window is not shown.
    return !m_check->isHidden();
}

QSize OutputFolderRow::sizeHint() const
{
    return {240, minimumSizeHint().height()};
}

QSize OutputFolderRow::minimumSizeHint() const
{
    // Content 20 high with margins of 8 above and below needs 36, so 40 applies; content 30 high
    // gives 46.
    return {80, std::max(40, layout()->minimumSize().height())};
}

void OutputFolderRow::updateText()
{
    // The cast relies on the constructor having put an ElidingLabel here.
    static_cast<ElidingLabel *>(m_text)->setFullText(fullText());
    setAccessibleName(fullText());
}
