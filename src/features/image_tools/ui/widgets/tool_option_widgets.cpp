/*
 * Builds three option widgets that show what their owner hands them and report what the user does.
 * Quality and output mode go round in a loop: a user action only emits a signal, and the percent
 * text or the checked segment follows when the owner calls setQuality() or setState(). Those
 * setters do not emit the change signals, so an owner may call them from its own handlers.
 */
#include "features/image_tools/ui/widgets/tool_option_widgets.h"

#include "core/debug/keys/image_tools.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_follower.h"
#include "core/theme/theme_renderer.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/ui/widgets/output_folder_row.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

QLabel *sectionTitle(const ThemeData &theme, const QString &text, QWidget *parent)
{
    auto *label = makeTextLabel(text, theme.textTheme.titleSmall, theme.colorScheme.onSurface, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

ImageInfoCard::ImageInfoCard(const ThemeData &theme, const QString &title, const QStringList &labels, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::imageInfoCard());
    const SemanticColors semantic = ThemeDataVisualX::semantic(theme);
    // The rule selects by object name, so the name set above has to be image_info_card or the box
    // is not drawn. It also keeps the border off the labels inside, which a plain QFrame rule
    // would reach, as QLabel is a QFrame.
    setStyleSheet(QStringLiteral("#image_info_card { background: %1; border-radius: 12px; border: 1px solid %2; }")
                      .arg(cssColor(semantic.surfaceSubtle), cssColor(theme.divider.color)));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setVerticalSpacing(6);
    auto *titleLabel = makeTextLabel(title, theme.textTheme.titleSmall, theme.colorScheme.onSurface, this);
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    grid->addWidget(titleLabel, 0, 0, 1, 2);
    // Row 0 holds the title across both columns, so entry i sits on grid row i + 1: labels[0] is
    // on row 1, beside the value label named image_info_value_0.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        grid->addWidget(makeTextLabel(labels[i], theme.textTheme.bodySmall, semantic.textSecondary, this), int(i + 1),
                        0);
        auto *value = makeTextLabel({}, theme.textTheme.bodySmall, theme.colorScheme.onSurface, this);
        value->setObjectName(QStringLiteral("image_info_value_%1").arg(i));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, int(i + 1), 1);
        m_values << value;
    }
}

ImageInfoCard::~ImageInfoCard() = default;

void ImageInfoCard::setValues(const QStringList &values)
{
    // Runs over the rows, not the input: QStringList::value() gives an empty string past the end.
    // With three rows and two values the third row is blanked, and surplus values are ignored.
    for (qsizetype i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(values.value(i));
}

QString ImageInfoCard::value(int row) const
{
    return row >= 0 && row < m_values.size() ? m_values[row]->text() : QString();
}

QualitySliderRow::QualitySliderRow(const ThemeData &theme, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(theme, title, this));
    auto *row = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(MCPDebugKeys::qualitySlider());
    m_slider->setRange(1, 10); // tens from 10 to 100
    // Steps 1 to 10 go out as 10 to 100. The percent text is left alone here and changes in
    // setQuality().
    connect(m_slider, &QSlider::valueChanged, this, [this](int step) { Q_EMIT qualityChanged(step * 10); });
    row->addWidget(m_slider, 1);
    m_text = makeTextLabel({}, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
    m_text->setObjectName(MCPDebugKeys::qualityText());
    m_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_text->setMinimumWidth(44);
    row->addWidget(m_text);
    column->addLayout(row);
}

QualitySliderRow::~QualitySliderRow() = default;

void QualitySliderRow::setQuality(int quality)
{
    // Without the blocker, setValue() would send qualityChanged with the rounded step, so an owner
    // setting 85 would get 90 back as if the user had moved the slider.
    const QSignalBlocker blocker(m_slider);
    // Halves round up and the slider's range clamps the rest: 84 gives step 8, 85 gives step 9,
    // and 0 ends at step 1. The tooltip and text keep the exact number, so 85 reads "85%" with the
    // handle at 90.
    m_slider->setValue(int(std::lround(quality / 10.0)));
    m_slider->setToolTip(QString::number(quality) + QLatin1Char('%'));
    m_text->setText(QString::number(quality) + QLatin1Char('%'));
}

OutputLocationRow::OutputLocationRow(ProviderContainer &container, const ThemeData &theme, const QString &selectDirKey,
                                     QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    keepThemeCurrent(this, m_theme);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionTitle(
        theme, i18n::tr(&container, QStringLiteral("image_tools.common.output_location"), QStringLiteral("输出位置")),
        this));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // One control of two halves: rounded outer ends and a single line between
    // them, not two boxes pressed against each other.
    const auto segmentStyle = [&theme](bool first) {
        // The arguments are matched by number, not by place: %5, the corner rules, comes before %2
        // in the sheet but is filled by the last argument.
        return QStringLiteral("QPushButton { border: 1px solid %1; %5 padding: 6px 12px; background: transparent;"
                              " color: %2; }"
                              "QPushButton:checked { background: %3; color: %4; }")
                   .arg(cssColor(theme.colorScheme.outline), cssColor(theme.colorScheme.onSurface),
                        cssColor(theme.colorScheme.secondaryContainer),
                        cssColor(theme.colorScheme.onSecondaryContainer),
                        first ? QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
                              : QStringLiteral("border-left: none; border-top-right-radius: 8px;"
                                               " border-bottom-right-radius: 8px;"))
               // This sheet hides the application's ring: the segment rings itself,
               // the label kept in place.
               + ThemeRenderer::outlinedFocusRing(theme, QStringLiteral("QPushButton:focus"))
               + QStringLiteral("QPushButton:focus { padding: 5px 11px; }");
    };
    m_same = new QPushButton(
        i18n::tr(&container, QStringLiteral("image_tools.common.same_directory"), QStringLiteral("原目录")), this);
    m_custom = new QPushButton(
        i18n::tr(&container, QStringLiteral("image_tools.common.custom"), QStringLiteral("自定义")), this);
    m_same->setObjectName(MCPDebugKeys::outputModeSame());
    m_custom->setObjectName(MCPDebugKeys::outputModeCustom());
    for (QPushButton *segment : {m_same, m_custom}) {
        segment->setCheckable(true);
        segment->setStyleSheet(segmentStyle(segment == m_same));
        segments->addWidget(segment, 1);
    }
    // A checkable button has already flipped itself when clicked arrives, so the check mark is
    // first put back to what m_mode says. In "same" mode a tap on m_custom is unchecked again and
    // emits modeChanged("custom"); it stays checked only once setState() is called with that mode.
    // A tap on the segment already in force just restores its mark.
    connect(m_same, &QPushButton::clicked, this, [this] {
        m_same->setChecked(m_mode == QLatin1String("same"));
        if (m_mode != QLatin1String("same"))
            Q_EMIT modeChanged(QStringLiteral("same"));
    });
    connect(m_custom, &QPushButton::clicked, this, [this] {
        m_custom->setChecked(m_mode == QLatin1String("custom"));
        if (m_mode != QLatin1String("custom"))
            Q_EMIT modeChanged(QStringLiteral("custom"));
    });
    column->addLayout(segments);
    m_folder = new OutputFolderRow(theme, i18n::tr(&container, selectDirKey, QStringLiteral("选择目录")), this);
    connect(m_folder, &QPushButton::clicked, this, &OutputLocationRow::chooseFolderRequested);
    column->addWidget(m_folder);
    // Has to come last, since setState() uses both segments and the folder box. The row starts in
    // "same" mode with the box hidden.
    setState(QStringLiteral("same"), {});
}

OutputLocationRow::~OutputLocationRow() = default;

void OutputLocationRow::setState(const QString &mode, const QString &folder)
{
    // The click handlers compare against m_mode, so it changes together with the check marks.
    // setChecked() does not emit clicked, so no modeChanged results. A mode that is neither "same"
    // nor "custom" leaves both segments unchecked and the folder box hidden.
    m_mode = mode;
    m_same->setChecked(mode == QLatin1String("same"));
    m_custom->setChecked(mode == QLatin1String("custom"));
    m_folder->setVisible(mode == QLatin1String("custom"));
    m_folder->setFolder(folder);
}

QPushButton *OutputLocationRow::segment(const QString &mode) const
{
    // Any mode other than "custom" gives the m_same segment.
    return mode == QLatin1String("custom") ? m_custom : m_same;
}
