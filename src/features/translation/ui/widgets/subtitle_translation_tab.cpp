/*
 * Shows a subtitle file as a scrolling list of cue cards and lets the user load, translate, cancel
 * and export it. Control goes out through the buttons, the drop zone and the file dialogs to the
 * notifier behind subtitleTranslationProvider; data comes back through the watcher into render,
 * which sets the visibility and content of the widgets and hands the cues to the list model. The
 * model passes whole entries to the delegate, which measures and paints each card itself. File
 * picking and export run as coroutines, so the tab may be gone by the time a dialog answers.
 */
#include "features/translation/ui/widgets/subtitle_translation_tab.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/translation.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/translation/presentation/providers/subtitle_translation_notifier.h"
#include "features/translation/ui/widgets/translation_widget_kit.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace {

// These metrics are used by both sizeHint and paint. A card's height is the sum of its parts, so a
// part added or resized in one method needs the same change in the other, or text will overlap or
// be cut off.
constexpr int kCardGap = 8;
constexpr int kPad = 12;
constexpr int kHeader = 24;
constexpr int kLabelGap = 4;
// The gap is odd so that a one pixel rule fits in its middle: 17 / 2 is 8, giving 8 pixels, the
// rule, then 8 pixels.
constexpr int kColumnGap = 17;

QFont smallFont(const QFont &base, int pixels)
{
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

// Measures the height of word-wrapped text. The very tall rectangle leaves width as the only real
// limit, and a column with no width counts as height 0 instead of being measured.
int textHeight(const QFont &font, int width, const QString &text)
{
    if (width <= 0)
        return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

} // namespace

SubtitleCueModel::SubtitleCueModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

SubtitleCueModel::~SubtitleCueModel() = default;

// Picks between a row-by-row update and a full reset by comparing the counts alone. A different
// list with the same number of cues therefore also goes row by row, and an unchanged list emits
// nothing.
void SubtitleCueModel::setEntries(const QList<SubtitleEntry> &entries)
{
    if (entries.size() == m_entries.size()) {
        // Same cues: only the changed rows are repainted, so the scroll stays.
        for (int i = 0; i < entries.size(); ++i) {
            // Each differing row is stored before its signal goes out, because views read the new
            // value back through data() when they handle dataChanged.
            if (!(entries[i] == m_entries[i])) {
                m_entries[i] = entries[i];
                Q_EMIT dataChanged(index(i), index(i));
            }
        }
        return;
    }
    // A changed count makes the old row indexes meaningless, so the list is swapped between the
    // begin and end calls that tell attached views to drop what they hold.
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int SubtitleCueModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent reports 0 rows; only the root holds the cues.
    return parent.isValid() ? 0 : int(m_entries.size());
}

// The display role falls back to the original text until a cue is translated, while the tooltip
// keeps the original in both cases. EntryRole hands over the whole entry, which the delegate needs
// to lay out both texts at once.
QVariant SubtitleCueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const SubtitleEntry &entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return entry.isTranslated ? entry.translatedText : entry.originalText;
    case Qt::ToolTipRole:
        return entry.originalText;
    case EntryRole:
        return QVariant::fromValue(entry);
    default:
        return {};
    }
}

// The two column titles are passed in ready to draw, so painting a card needs no text lookup. They
// stay as given for the life of the delegate.
SubtitleCueDelegate::SubtitleCueDelegate(QString originalLabel, QString translatedLabel, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_original(std::move(originalLabel))
    , m_translated(std::move(translatedLabel))
{
}

SubtitleCueDelegate::~SubtitleCueDelegate() = default;

QSize SubtitleCueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto entry = index.data(SubtitleCueModel::EntryRole).value<SubtitleEntry>();
    // The wrapped height depends on the width, so 400 stands in when the option carries none. At
    // 400 the inner width is 376, and a translated cue gets columns of (376 - 17) / 2 = 179
    // pixels.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    const int inner = width - 2 * kPad;
    const int columnWidth = entry.isTranslated ? (inner - kColumnGap) / 2 : inner;
    const QFont body = smallFont(option.font, 14);
    const QFont label = smallFont(option.font, 11);
    int textBlock = textHeight(body, columnWidth, entry.originalText);
    // The two texts sit side by side, so the taller one sets the height of the row instead of
    // their sum.
    if (entry.isTranslated)
        textBlock = qMax(textBlock, textHeight(body, columnWidth, entry.translatedText));
    // Apart from the label and the text this adds up to 66 pixels: 12 + 24 + 6 + 4 + 12, plus the
    // 8 pixel gap below the card. With a label of 14 and text of 40 the row is 120 high.
    const int height = kPad + kHeader + 6 + QFontMetrics(label).height() + kLabelGap + textBlock + kPad + kCardGap;
    return {width, height};
}

// Draws from top to bottom with y as the running position: card, header line, then one column or
// two. The painter is shared with the view, so its state is saved first and restored at the end.
void SubtitleCueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto entry = index.data(SubtitleCueModel::EntryRole).value<SubtitleEntry>();
    const QWidget *widget = option.widget;
    const ThemeData &theme = ThemeContextX::of(widget);
    const SemanticColors semantic = ThemeContextX::semantic(widget);
    const ColorScheme &c = theme.colorScheme;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap between cards is part of each row: the card stops 8 pixels short of the row's
    // bottom, which is why sizeHint adds kCardGap.
    const QRect card = option.rect.adjusted(0, 0, -1, -kCardGap);
    QPainterPath path;
    // The half pixel inset puts the one pixel border on pixel centres; without it antialiasing
    // would smear the line across two pixels.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter->fillPath(path, c.surfaceContainerLow);
    painter->setPen(semantic.border);
    painter->drawPath(path);

    const int left = card.left() + kPad;
    const int right = card.right() - kPad;
    int y = card.top() + kPad;
    // Header: number badge, time code, check mark.
    const QFont badgeFont = smallFont(option.font, 11);
    const QString number = QString::number(entry.index);
    // The badge grows with the number but never gets narrower than 24. A number 8 pixels wide
    // gives 20 and is raised to 24, while one 30 pixels wide gives 42.
    const int badgeWidth = qMax(kHeader, QFontMetrics(badgeFont).horizontalAdvance(number) + 12);
    const QRect badge(left, y, badgeWidth, kHeader - 2);
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 6, 6);
    painter->fillPath(badgePath, c.primaryContainer);
    painter->setFont(badgeFont);
    painter->setPen(c.onPrimaryContainer);
    painter->drawText(badge, Qt::AlignCenter, number);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    painter->setFont(mono);
    painter->setPen(semantic.textSecondary);
    // The rectangle starts 8 pixels after the badge and ends 32 before the right edge, which
    // leaves room for the 18 pixel check mark.
    painter->drawText(QRect(badge.right() + 8, y, right - badge.right() - 40, kHeader - 2),
                      Qt::AlignVCenter | Qt::AlignLeft, entry.timeCode);
    if (entry.isTranslated)
        painter->drawPixmap(right - 18, y + 2, AppIcons::pixmap(QStringLiteral("check_circle"), c.primary, 18));
    y += kHeader + 6;

    const int inner = right - left;
    const int columnWidth = entry.isTranslated ? (inner - kColumnGap) / 2 : inner;
    const QFont label = smallFont(option.font, 11);
    const QFont body = smallFont(option.font, 14);
    const int labelHeight = QFontMetrics(label).height();
    // Draws a title with its wrapped text below it at the given x. It captures y by reference, so
    // it has to be called after y has moved past the header.
    auto column = [&](int x, const QString &title, const QString &content, const QColor &titleColor,
                      const QColor &textColor) {
        painter->setFont(label);
        painter->setPen(titleColor);
        painter->drawText(QRect(x, y, columnWidth, labelHeight), Qt::AlignLeft, title);
        painter->setFont(body);
        painter->setPen(textColor);
        painter->drawText(QRect(x, y + labelHeight + kLabelGap, columnWidth, card.bottom() - y), Qt::TextWordWrap,
                          content);
    };
    column(left, m_original, entry.originalText, semantic.textSecondary, c.onSurface);
    if (entry.isTranslated) {
        // With left at 12 and a column width of 178, the rule falls at 12 + 178 + 8 = 198 and the
        // second column starts at 198 + 8 + 1 = 207, exactly 17 after the first one ends.
        const int rule = left + columnWidth + kColumnGap / 2;
        painter->setPen(semantic.divider);
        painter->drawLine(rule, y, rule, card.bottom() - kPad);
        column(rule + kColumnGap / 2 + 1, m_translated, entry.translatedText, c.primary, c.primary);
    }
    painter->restore();
}

// Only the last extension is dropped: "movie.en.srt" becomes "movie.en_translated.srt". A name
// with no dot, or with its only dot in front, is kept whole, and a missing or empty name gives
// "subtitle_translated.srt".
QString SubtitleTranslationTab::exportFileName(const std::optional<QString> &loadedFileName)
{
    QString base = QStringLiteral("subtitle");
    if (loadedFileName && !loadedFileName->isEmpty()) {
        const qsizetype dot = loadedFileName->lastIndexOf(QLatin1Char('.'));
        base = dot > 0 ? loadedFileName->left(dot) : *loadedFileName;
    }
    return base + QStringLiteral("_translated.srt");
}

SubtitleTranslationTab::SubtitleTranslationTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::translationSubtitleTab());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    toolbar->addStretch(1);
    m_fileIcon = new QLabel(this);
    m_fileIcon->setPixmap(AppIcons::pixmap(QStringLiteral("subtitles"), theme.colorScheme.primary, 18));
    toolbar->addWidget(m_fileIcon);
    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName(MCPDebugKeys::translationSubtitleFile());
    // Plain text stops the label from reading a file name that contains tags as rich text.
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface));
    toolbar->addWidget(m_fileLabel);
    // Each call appends to the toolbar, so the order of the calls is the order on screen. Texts
    // and icons are set later, in applyTexts and render.
    auto button = [this, toolbar](const char *name, const char *variant) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setProperty("variant", QString::fromUtf8(variant));
        toolbar->addWidget(b);
        return b;
    };
    m_reselect = button("translation_subtitle_reselect", "outlined");
    m_cancel = button("translation_subtitle_cancel", "outlined");
    m_start = button("translation_subtitle_start", "filled");
    m_export = button(MCPDebugKeys::text::translationSubtitleExport, "tonal");
    column->addLayout(toolbar);
    column->addWidget(translationRule(this));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(MCPDebugKeys::translationSubtitleProgress());
    // The bar counts in thousandths, and render scales the progress to match: 0.25 becomes 250.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);
    m_error = new TranslationErrorBar(this);
    column->addWidget(m_error);

    m_dropZone = new TranslationDropZone(this);
    column->addWidget(m_dropZone, 1);
    m_model = new SubtitleCueModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(MCPDebugKeys::translationSubtitleList());
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is passed as the parent that
    // deletes it.
    m_list->setItemDelegate(new SubtitleCueDelegate(translationText(container, "translation.original_text", "原文"),
                                                    translationText(container, "translation.translated_text", "译文"),
                                                    m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Card heights depend on the width, so the items must be laid out again whenever the list is
    // resized.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column->addWidget(m_list, 1);

    // The button handlers keep a reference to this notifier, so it has to live as long as they can
    // fire.
    auto &notifier = container.notifier(subtitleTranslationProvider);
    connect(m_reselect, &QPushButton::clicked, this, [&notifier] { notifier.clear(); });
    connect(m_cancel, &QPushButton::clicked, this, [&notifier] { notifier.cancelTranslation(); });
    connect(m_start, &QPushButton::clicked, this, [&notifier] { fireAndForget(notifier.translateAll()); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportSrt(); });
    connect(m_dropZone, &TranslationDropZone::pathsDropped, this, [this](const QStringList &paths) {
        // Only the first dropped file is loaded.
        loadFile(paths.first());
    });
    connect(m_dropZone, &TranslationDropZone::pickRequested, this, [this] { pickFile(); });
    applyTexts();
    // Registered last because render uses the widgets and the model created above.
    m_watcher.watch(subtitleTranslationProvider, [this](const SubtitleTranslationState &state) { render(state); });
}

SubtitleTranslationTab::~SubtitleTranslationTab() = default;

// Sets the texts and icons that do not depend on the state. The start button is left out because
// its text and icon change with it, so render sets them.
void SubtitleTranslationTab::applyTexts()
{
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    m_reselect->setText(translationText(m_container, "translation.select_another_file", "重新选文件"));
    m_reselect->setIcon(AppIcons::icon(QStringLiteral("folder_open"), c.primary, 18));
    m_cancel->setText(translationText(m_container, "translation.cancel", "取消"));
    m_cancel->setIcon(AppIcons::icon(QStringLiteral("stop"), c.primary, 18));
    m_export->setText(translationText(m_container, "translation.export_srt", "导出 SRT"));
    m_export->setIcon(AppIcons::icon(QStringLiteral("save"), c.onSecondaryContainer, 18));
    TranslationDropZone::Texts texts;
    texts.idleIcon = QStringLiteral("subtitles");
    texts.idleTitle = translationText(m_container, "translation.drop_srt_hint", "拖拽 SRT 字幕文件到此处");
    texts.dragIcon = QStringLiteral("download");
    texts.dragTitle = translationText(m_container, "translation.drop_srt_release", "松开以加载字幕");
    texts.hint =
        translationText(m_container, "translation.srt_format_hint", "仅支持 .srt 格式，保留时间轴独立翻译每条字幕");
    texts.button = translationText(m_container, "translation.select_srt_file", "选择 SRT 文件");
    m_dropZone->setTexts(texts);
}

// Derives the whole view from one state, without looking at the previous one. With entries loaded
// the list replaces the drop zone and either cancel or start shows; without entries the drop zone
// fills the space.
void SubtitleTranslationTab::render(const SubtitleTranslationState &state)
{
    const ColorScheme &c = ThemeContextX::of(this).colorScheme;
    const bool hasEntries = state.hasEntries();
    const bool hasName = state.loadedFileName.has_value();
    m_fileIcon->setVisible(hasName);
    m_fileLabel->setVisible(hasName);
    if (hasName) {
        const QString count = translationText(m_container, "translation.entry_count", " · {count} 条",
                                              {{QStringLiteral("count"), int(state.entries.size())}});
        // The name is shortened to 320 pixels before the count is appended, so a long name cannot
        // push the count out of view. The tooltip holds the full name.
        m_fileLabel->setText(m_fileLabel->fontMetrics().elidedText(*state.loadedFileName, Qt::ElideRight, 320) + count);
        m_fileLabel->setToolTip(*state.loadedFileName);
    }
    m_reselect->setVisible(hasEntries);
    m_cancel->setVisible(hasEntries && state.isTranslating);
    m_start->setVisible(hasEntries && !state.isTranslating);
    const bool all = state.isAllTranslated();
    m_start->setText(all ? translationText(m_container, "translation.retranslate", "重新翻译")
                         : translationText(m_container, "translation.start_translate", "开始翻译"));
    m_start->setIcon(AppIcons::icon(all ? QStringLiteral("check") : QStringLiteral("translate"), c.onPrimary, 18));
    m_export->setVisible(all);
    m_progress->setVisible(state.isTranslating);
    m_progress->setValue(int(state.progress() * 1000));
    m_error->setMessage(state.errorMessage);
    m_dropZone->setVisible(!hasEntries);
    m_list->setVisible(hasEntries);
    m_model->setEntries(state.entries);
}

// Dropped and picked files both pass through here. The suffix test ignores case, so "A.SRT" is
// accepted, and any other type shows a notice and leaves the loaded state alone.
void SubtitleTranslationTab::loadFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.suffix().toLower() != QLatin1String("srt")) {
        ScaffoldMessengerX::showInfo(
            m_container, translationText(m_container, "translation.error_srt_only", "当前仅支持 .srt 格式字幕文件"));
        return;
    }
    fireAndForget(m_container.notifier(subtitleTranslationProvider).loadSrtFile(path, info.fileName()));
}

void SubtitleTranslationTab::pickFile()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        return;
    QPointer<SubtitleTranslationTab> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine while captures would die with the temporary lambda at the first
    // suspension.
    fireAndForget([](QPointer<SubtitleTranslationTab> self, FilePicker *picker) -> QCoro::Task<> {
        auto pick = picker->pickFile(FilePickRequest({QStringLiteral("srt")}));
        const std::optional<QString> path = co_await pick;
        // The tab may be destroyed while the dialog is open, so the guarded pointer is tested
        // before use. No path or an empty one ends the call quietly.
        if (!self || !path || path->isEmpty())
            co_return;
        self->loadFile(*path);
    }(self, picker));
}

void SubtitleTranslationTab::exportSrt()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        return;
    const SubtitleTranslationState &state = m_container.read(subtitleTranslationProvider);
    QPointer<SubtitleTranslationTab> self(this);
    ProviderContainer &container = m_container;
    // The file name, title and SRT content are built before the dialog opens and passed by value.
    // The saved file therefore holds the state at the moment of the click, even if the cues change
    // while the user chooses a path.
    fireAndForget([](QPointer<SubtitleTranslationTab> self, ProviderContainer &container, FilePicker *picker,
                     QString suggested, QString title,
                     QString content) -> QCoro::Task<> {
        auto pick = picker->pickSavePath(SavePathRequest(suggested, {QStringLiteral("srt")}, title));
        const std::optional<QString> path = co_await pick;
        if (!self || !path || path->isEmpty())
            co_return;
        saveTranslationText(
            container, self, *path, content,
            {"translation.exported_to", "已导出：{path}", "translation.export_failed", "导出失败: {error}"});
    }(self, container, picker, exportFileName(state.loadedFileName),
                                      translationText(container, "translation.export_subtitle_dialog", "导出译文字幕"),
                                      state.toSrtContent()));
}
