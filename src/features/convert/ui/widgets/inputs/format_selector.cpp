/*
 * Shows one push button per format under a title and paints the selected one in the primary
 * colours. Clicks and selection are separate paths: a click only emits selectedFormat, and the
 * highlight moves once setSelected is called, which ends in restyle. The formats are fixed at
 * construction and the chips are appended in the same order, so one index serves both lists.
 */
#include "features/convert/ui/widgets/inputs/format_selector.h"

#include "core/debug/keys/convert.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/tools/tool_style.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

FormatSelector::FormatSelector(const ThemeData &theme, const QString &label, const QStringList &formats,
                               QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_formats(formats)
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::convertFormatSelector());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QLabel *title =
        makeTextLabel(label, m_theme.textTheme.titleSmall, ThemeDataVisualX::semantic(m_theme).textSecondary, this);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title);
    auto *chips = new QWidget(this);
    auto *wrap = new WrapLayout(chips, 10, 10);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The original spelling is what the signal carries: "Pdf" shows as "PDF", gets an object name
    // ending in "_pdf" and is emitted as "Pdf", so the value can go straight back into
    // setSelected.
    for (const QString &format : m_formats) {
        auto *chip = new QPushButton(format.toUpper(), chips);
        chip->setObjectName(QStringLiteral("convert_format_chip_") + format.toLower());
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, format] { Q_EMIT selectedFormat(format); });
        wrap->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chips);
    restyle();
}

FormatSelector::~FormatSelector() = default;

void FormatSelector::setSelected(const QString &label)
{
    if (m_selected == label)
        return;
    // A label that matches no format is stored as well and leaves no chip highlighted.
    m_selected = label;
    restyle();
}

QPushButton *FormatSelector::chip(const QString &label) const
{
    // Takes the spelling passed to the constructor, not the upper-case text on the button; an
    // unknown label gives null.
    const qsizetype index = m_formats.indexOf(label);
    return index < 0 ? nullptr : m_chips.at(index);
}

void FormatSelector::restyle()
{
    const ColorScheme &scheme = m_theme.colorScheme;
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const bool selected = m_formats.at(i) == m_selected;
        m_chips[i]->setProperty("selected", selected);
        m_chips[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                           "padding: 8px 16px; font-size: 13px; font-weight: 600; }")
                .arg(cssColor(selected ? scheme.primary : scheme.surfaceContainerLow),
                     cssColor(selected ? scheme.onPrimary : scheme.onSurface),
                     cssColor(selected ? scheme.primary : withOpacity(scheme.outlineVariant, 0.6))));
    }
}
