/*
 * Shows one local video file. A pick or a drop leads to useFile, which has the file looked at on a
 * worker and, for a video, stores path and stat and rebuilds the column. The column is built from
 * m_selectedPath, m_fileStat and m_compact, so these must be set before rebuild runs. Without a
 * selection it holds the pick card; with one, the file band and the information card. Object names
 * tie the parts together: the style sheets repeat them as literals and rowValue finds its label by
 * them.
 */
#include "features/video_tools/ui/pages/video_info_lite_page.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/video_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_extensions.h"
#include "core/utils/format_utils.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/tappable_card.h"
#include "core/widgets/tools/file_drop_area.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/video_tools/data/services/video_info_service_provider.h"
#include "features/video_tools/domain/video_format_utils.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// In pixels. A wider page leaves the rest empty, so that text lines stay readable.
constexpr int kMaxColumnWidth = 760;

} // namespace

// The theme is copied once here, and every later rebuild draws from that copy.
VideoInfoLitePage::VideoInfoLitePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
{
    setObjectName(MCPDebugKeys::videoInfoLitePage());
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Id selectors keep the background off the child widgets. The literals must equal the names
    // MCPDebugKeys returns, or the rule matches nothing.
    setStyleSheet(QStringLiteral("#video_info_lite_page, #video_info_scroll_content { background: %1; }")
                      .arg(cssColor(m_theme.colorScheme.surface)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(ImageToolLayout::buildAppBar(
        m_container, m_theme,
        {i18n::tr(&m_container, QStringLiteral("video_tools.info.title"), QStringLiteral("Basic Video Information")),
         {},
         QStringLiteral("video_file")},
        this));
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(MCPDebugKeys::videoInfoScroll());
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off the text has to
    // wrap or give way.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    m_scrollContent = new QWidget;
    m_scrollContent->setObjectName(MCPDebugKeys::videoInfoScrollContent());
    auto *centre = new QHBoxLayout(m_scrollContent);
    centre->setContentsMargins(24, 24, 24, 24);
    m_column = new QWidget(m_scrollContent);
    m_column->setMaximumWidth(kMaxColumnWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    centre->addWidget(m_column, 1);
    scroll->setWidget(m_scrollContent);
    outer->addWidget(scroll, 1);
    // A video file dropped anywhere on the page is taken as if picked; another
    // file is named as not a video (a folder adds nothing).
    takeFileDrops(this, [this](const QStringList &paths) {
        // Only the first path of a drop is used, and first() needs a list that is not empty.
        const QFileInfo info(paths.first());
        // The list is lower-case, so the suffix is lowered first: "CLIP.MP4" gives "mp4" and
        // matches. The name only lets the file in; useFile still looks at its bytes.
        if (videoExtensions().contains(info.suffix().toLower()))
            fireAndForget(useFile(paths.first()));
        else if (info.isFile())
            sayNotVideo(paths.first());
    });
    // Nothing is selected yet, so this first build shows the pick card.
    rebuild();
}

VideoInfoLitePage::~VideoInfoLitePage() = default;

// Lower-case and without dots, shared by the picker's filter and the drop check. An extension
// added here reaches both.
const QStringList &VideoInfoLitePage::videoExtensions()
{
    static const QStringList extensions{"mp4", "avi", "mkv", "mov", "flv",  "wmv", "webm",
                                        "m4v", "3gp", "ts",  "mts", "m2ts", "vob", "ogv"};
    return extensions;
}

QCoro::Task<> VideoInfoLitePage::pickFile()
{
    // The page can be closed while the picker is open. The QPointer turns null then, and it is
    // tested before any member is touched.
    QPointer<VideoInfoLitePage> self(this);
    auto pick = pickImageFile(videoExtensions());
    const std::optional<QString> path = co_await pick;
    // A cancelled or empty pick leaves the current selection as it is.
    if (!self || !path || path->isEmpty())
        co_return;
    auto use = useFile(*path);
    co_await use;
}

// The path is taken by value, so the coroutine owns a copy that outlives the caller's string while
// the look is awaited.
QCoro::Task<> VideoInfoLitePage::useFile(QString path)
{
    QPointer<VideoInfoLitePage> self(this);
    // Each call takes a new ticket before it waits. If file A takes 1 and file B takes 2 while A
    // is still being read, A's answer finds 1 against 2 and is dropped, whichever look ends first.
    const quint64 ticket = ++m_useTicket;
    const VideoInfoService *service = m_container.read(videoInfoServiceProvider);
    auto look = service->inspect(VideoInfoRequest{path});
    const VideoFileFacts facts = co_await look;
    // The order matters: the ticket is a member and may be read only once the page is known to be
    // alive.
    if (!self || ticket != m_useTicket)
        co_return;
    switch (facts.kind) {
    case VideoFileFacts::Kind::noFile:
        // The old selection stays. The call still took a ticket, so an earlier look that has not
        // ended is dropped too.
        co_return;
    case VideoFileFacts::Kind::notVideo:
        sayNotVideo(path);
        co_return;
    case VideoFileFacts::Kind::video:
        break;
    }
    // Path and stat are set together, with no wait in between, so the card never pairs one file's
    // name with another's size.
    m_selectedPath = path;
    m_fileStat = facts.stat;
    rebuild();
}

void VideoInfoLitePage::sayNotVideo(const QString &path)
{
    // The message names the file without its folder.
    m_container.notifier(appFeedbackProvider)
        .warning(i18n::tr(&m_container, QStringLiteral("video_tools.info.not_a_video"),
                          QStringLiteral("“{file}”不是视频文件"),
                          {{QStringLiteral("file"), QFileInfo(path).fileName()}}));
}

QString VideoInfoLitePage::rowValue(int row) const
{
    // Reads the label on screen by the name buildInfoCard gave it: row 0 is the file name, 1 the
    // format, 2 the size, 3 the time and 4 the folder. Another row finds no label and gives an
    // empty string.
    const auto *label = findChild<QLabel *>(QStringLiteral("video_info_value_%1").arg(row));
    return label ? label->text() : QString();
}

void VideoInfoLitePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = AppLayoutConstraints::isCompact(width());
    const int padding = int(AppLayoutConstraints::pagePadding(width()));
    // The padding follows each resize and needs no rebuild, since only the margins change.
    m_scrollContent->layout()->setContentsMargins(padding, padding, padding, padding);
    // The cards choose their arrangement when they are built, so they are remade only when the
    // width crosses the compact limit, not at each step of a resize. m_compact starts false, so a
    // page first shown narrow is rebuilt here.
    if (compact != m_compact) {
        m_compact = compact;
        rebuild();
    }
}

void VideoInfoLitePage::rebuild()
{
    // The cast holds because the constructor gave m_column a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    clearLayout(column);
    column->addWidget(buildSelector(m_column));
    // buildInfoCard dereferences both values, so this test must stay in front of it.
    if (m_selectedPath && m_fileStat)
        column->addWidget(buildInfoCard(m_column));
    // Takes up the spare height, so the cards stay at the top of a tall page.
    column->addStretch();
}

QWidget *VideoInfoLitePage::buildSelector(QWidget *parent)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const StatusVisualTheme status = ThemeDataVisualX::statusVisual(m_theme);
    const QColor muted = ThemeDataVisualX::semantic(m_theme).textSecondary;
    // Before the first pick the whole box is the button.
    if (!m_selectedPath) {
        auto *box = new TappableCard([this] { fireAndForget(pickFile()); }, parent);
        box->setObjectName(MCPDebugKeys::videoLitePickFile());
        box->setCursor(Qt::PointingHandCursor);
        box->setMinimumHeight(160);
        // A fixed vertical policy keeps the box at its own height; the stretches inside only
        // centre the icon and text.
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        box->setStyleSheet(QStringLiteral("#video_lite_pick_file { background: %1; border-radius: 12px; }")
                               .arg(cssColor(withOpacity(scheme.surfaceContainerHighest, 0.3))));
        auto *column = new QVBoxLayout(box);
        column->setSpacing(12);
        column->addStretch();
        column->addWidget(makeIconLabel(QStringLiteral("video_file"), muted, 48, box), 0, Qt::AlignHCenter);
        QLabel *text = makeTextLabel(i18n::tr(&m_container, QStringLiteral("video_tools.info.pick_file"),
                                              QStringLiteral("Click to select a video file")),
                                     m_theme.textTheme.bodyMedium, muted, box);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        column->addStretch();
        return box;
    }
    auto *box = new QFrame(parent);
    box->setObjectName(MCPDebugKeys::videoLiteSelectedFile());
    box->setStyleSheet(QStringLiteral("#video_lite_selected_file { background: %1; border-radius: 12px; }")
                           .arg(cssColor(status.infoContainer)));
    const QString name = QFileInfo(*m_selectedPath).fileName();
    QLabel *icon = makeIconLabel(QStringLiteral("video_file"), status.info, 28, box);
    QLabel *nameLabel = makeTextLabel(name, m_theme.textTheme.bodyLarge, scheme.onSurface, box);
    nameLabel->setObjectName(MCPDebugKeys::videoInfoSelectedName());
    // With the Ignored policy a long name does not widen the column. It may be cut off, so the
    // tooltip holds it in full.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameLabel->setToolTip(name);
    QPushButton *reselect =
        makeTextButton(i18n::tr(&m_container, QStringLiteral("video_tools.info.reselect"), QStringLiteral("Reselect")),
                       QStringLiteral("folder_open"), scheme.primary, box);
    reselect->setObjectName(MCPDebugKeys::videoInfoReselect());
    connect(reselect, &QPushButton::clicked, this, [this] { fireAndForget(pickFile()); });
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(icon);
    row->addWidget(nameLabel, 1);
    // A narrow page puts the button under the name, at the right; otherwise it shares the name's
    // row.
    if (m_compact) {
        column->addLayout(row);
        column->addWidget(reselect, 0, Qt::AlignRight);
    } else {
        row->addWidget(reselect);
        column->addLayout(row);
    }
    return box;
}

QWidget *VideoInfoLitePage::buildInfoCard(QWidget *parent)
{
    const ColorScheme &scheme = m_theme.colorScheme;
    const QColor muted = ThemeDataVisualX::semantic(m_theme).textSecondary;
    auto *card = new QFrame(parent);
    card->setObjectName(MCPDebugKeys::videoLiteInfoCard());
    card->setStyleSheet(
        QStringLiteral("#video_lite_info_card { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(cssColor(scheme.surfaceContainerLow), cssColor(withOpacity(scheme.outlineVariant, 0.6))));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    QLabel *heading = makeTextLabel(
        i18n::tr(&m_container, QStringLiteral("video_tools.info.file_info"), QStringLiteral("File Information")),
        m_theme.textTheme.titleMedium, scheme.onSurface, card);
    // Changes a copy of the label's font, so size and family from the text style stay and only the
    // weight differs.
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addSpacing(8);
    column->addWidget(makeDividerLine(m_theme, Qt::Horizontal, card));
    column->addSpacing(6);

    const QFileInfo info(*m_selectedPath);
    const QString unknown =
        i18n::tr(&m_container, QStringLiteral("video_tools.info.unknown"), QStringLiteral("Unknown"));
    QString folder = *m_selectedPath;
    // Cuts at the last slash: in "/home/u/clip.mp4" it is at 7, which leaves "/home/u". Without a
    // slash lastIndexOf gives -1, which max turns into 0, so the folder is empty.
    folder.truncate(std::max<qsizetype>(0, folder.lastIndexOf(QLatin1Char('/'))));
    // The order here sets the row numbers rowValue uses. Size and time come from the stored stat,
    // so a rebuild after a resize shows the same values even if the file has changed since.
    const QList<std::pair<QString, QString>> rows{
        {i18n::tr(&m_container, QStringLiteral("video_tools.info.file_name"), QStringLiteral("File name")),
         info.fileName()},
        {i18n::tr(&m_container, QStringLiteral("video_tools.info.format"), QStringLiteral("Format")),
         video_tools::containerFormat(info.fileName()).value_or(unknown)},
        {i18n::tr(&m_container, QStringLiteral("video_tools.info.size"), QStringLiteral("Size")),
         formatBytes(m_fileStat->size)},
        {i18n::tr(&m_container, QStringLiteral("video_tools.info.modified_time"), QStringLiteral("Modified time")),
         video_tools::formatModifiedTime(m_fileStat->modified)},
        {i18n::tr(&m_container, QStringLiteral("video_tools.info.path"), QStringLiteral("Path")), folder},
    };
    for (int i = 0; i < rows.size(); ++i) {
        QLabel *label = makeTextLabel(rows.at(i).first, m_theme.textTheme.bodySmall, muted, card);
        label->setObjectName(QStringLiteral("video_info_label_%1").arg(i));
        QLabel *value = makeTextLabel(rows.at(i).second, m_theme.textTheme.bodyMedium, scheme.onSurface, card);
        value->setObjectName(QStringLiteral("video_info_value_%1").arg(i));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        // As with the name above, a long path must not set the card's width; it takes the width it
        // is given and wraps where it can.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A narrow card stacks the label over its value, giving the value the full width.
        if (m_compact) {
            auto *stack = new QVBoxLayout;
            stack->setContentsMargins(0, 6, 0, 6);
            stack->setSpacing(2);
            stack->addWidget(label);
            stack->addWidget(value);
            column->addLayout(stack);
        } else {
            auto *row = new QHBoxLayout;
            row->setContentsMargins(0, 6, 0, 6);
            row->setSpacing(8);
            // One fixed width lines up the values of all rows; a longer translated label wraps
            // inside it.
            label->setFixedWidth(80);
            label->setWordWrap(true);
            row->addWidget(label, 0, Qt::AlignTop);
            row->addWidget(value, 1, Qt::AlignTop);
            column->addLayout(row);
        }
    }
    return card;
}
