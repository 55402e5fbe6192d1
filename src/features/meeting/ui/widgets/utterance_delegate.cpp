/*
 * Paints, measures and edits the lines of a meeting transcript as rows of an item view. sizeHint
 * passes the width, text and row state to measure, which keeps heights by item id; estimate gives
 * a cheaper figure without laying out text. Painting, tooltips and the editor's place all come
 * from the same margins and helpers, so a change to the drawn layout must be made in the measuring
 * code too. An editor's typing, confirming and cancelling leave as signals of the delegate that
 * carry the item's id; the delegate does not write to the model.
 */
#include "features/meeting/ui/widgets/utterance_delegate.h"

#include "core/debug/keys/meeting.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/icon_tool_button.h"
#include "core/widgets/icons/app_icons.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// From the left a row has margin 12, time 50, gap 6, bar 3 and gap 10, so the body starts at 81.
// With the right margin, 93 pixels of the width are not available to text.
constexpr int kMarginH = 12;
constexpr int kMarginV = 6;
constexpr int kTimeWidth = 50;
constexpr int kBeforeBar = 6;
constexpr int kBarWidth = 3;
// Also the least content height of a row, so the bar cannot reach into the next one.
constexpr int kBarHeight = 36;
constexpr int kAfterBar = 10;
constexpr int kHeaderHeight = 18;
constexpr int kActionsGap = 8;
constexpr int kTranslationGap = 4;

QString lineText(ProviderContainer &c, const QString &key, const QString &fallback)
{
    return i18n::tr(&c, key, fallback);
}

// Rounds to whole pixels and never goes below 1, because QFont refuses a pixel size of zero or
// less: 11.5 becomes 12.
QFont pixelFont(const QFont &base, double pixels, int weight = 400, bool italic = false)
{
    QFont font = base;
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    return font;
}

struct Fonts
{
    QFont time, name, sequence, body, partial, small, caret;
    int bodyLine = 21;
    int smallLine = 17;
};

Fonts makeFonts(const QFont &base, const ThemeData &theme)
{
    Fonts fonts;
    fonts.time = pixelFont(base, 11);
    fonts.name = pixelFont(base, 12, 600);
    fonts.sequence = pixelFont(base, 9);
    fonts.sequence.setFamily(QStringLiteral("monospace"));
    fonts.sequence.setStyleHint(QFont::Monospace);
    fonts.body = pixelFont(base, theme.textTheme.bodyMedium.size);
    fonts.partial = pixelFont(base, 14, 400, true);
    fonts.small = pixelFont(base, theme.textTheme.bodySmall.size);
    fonts.caret = pixelFont(base, 14, 300);
    // Partial lines use a fixed size of 14, so the line height does not drop below what 14 needs,
    // even for a smaller body size: 12 and 14 both give 21, while 16 gives 24.
    fonts.bodyLine = int(std::ceil(std::max(14.0, theme.textTheme.bodyMedium.size) * 1.5));
    fonts.smallLine = int(std::ceil(theme.textTheme.bodySmall.size * 1.45));
    return fonts;
}

// Measuring runs for every row of a layout: the fonts are made once per
// base font and text sizes.
const Fonts &fontsFor(const QFont &base, const ThemeData &theme)
{
    // One entry is kept, with the base font and two text sizes as its key; these are all that
    // makeFonts reads. The returned reference changes its content when a later call brings another
    // key, so it must not be held across such a call. The statics have no lock and belong to the
    // GUI thread.
    static Fonts fonts;
    static QFont lastBase;
    static double lastBody = -1;
    static double lastSmall = -1;
    if (lastBody != theme.textTheme.bodyMedium.size || lastSmall != theme.textTheme.bodySmall.size
        || lastBase != base) {
        fonts = makeFonts(base, theme);
        lastBase = base;
        lastBody = theme.textTheme.bodyMedium.size;
        lastSmall = theme.textTheme.bodySmall.size;
    }
    return fonts;
}

// Lays the text out in lines of the given height; an empty text still takes one line.
void layoutLines(QTextLayout &layout, int width, int lineHeight)
{
    QTextOption option;
    // Breaks at word boundaries where possible and inside a word where it would not fit otherwise,
    // so a long address or number does not run out of the row.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        // Centres the font's own line in the fixed height. With a line height of 21 and a font
        // line of 17, the first line sits at 2 and the second at 21 + 2 = 23. paint reverses this
        // sum to place the caret.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
}

int wrappedHeight(const QString &value, const QFont &font, int width, int lineHeight)
{
    QTextLayout layout(value, font);
    layoutLines(layout, width, lineHeight);
    return std::max(1, layout.lineCount()) * lineHeight;
}

int bodyLeft(const QRect &row)
{
    return row.left() + kMarginH + kTimeWidth + kBeforeBar + kBarWidth + kAfterBar;
}

// Must take off the same columns as bodyLeft plus the right margin and, if shown, the two buttons
// with their gap. A row of 600 without buttons leaves 507; very narrow rows keep 40, so wrapping
// still has a usable width.
int bodyWidth(int rowWidth, bool actions)
{
    const int used = 2 * kMarginH + kTimeWidth + kBeforeBar + kBarWidth + kAfterBar
                     + (actions ? 2 * UtteranceDelegate::kActionSize + kActionsGap : 0);
    return std::max(40, rowWidth - used);
}

// The header's marks after the name and sequence.
struct HeaderLayout
{
    // A mark that is not shown keeps its null rectangle, which is how paint knows to skip it.
    QRect name, sequence, pencil, spinner, speaker;
};

// Used by both paint and helpEvent, so the tooltip areas match the drawn marks. Positions run from
// left to right, each mark taking the next free place, which is why the order of the tests below
// is the order on screen.
HeaderLayout headerLayout(const QRect &row, const UtteranceItem &item, const UtteranceRowView &view, const Fonts &fonts)
{
    HeaderLayout header;
    const int top = row.top() + kMarginV;
    const int right = row.right() - kMarginH - (view.actions ? 2 * UtteranceDelegate::kActionSize + kActionsGap : 0);
    int x = bodyLeft(row);
    // Whole-pixel advances round down; the slack keeps a short name from being elided.
    const int nameWidth =
        std::min(QFontMetrics(fonts.name).horizontalAdvance(item.speakerName) + 2, std::max(0, right - x - 60));
    // The name gives way first: 60 pixels are held back for the number and marks. In a row from 0
    // to 399 without buttons the right edge is 387, so the name may take 387 - 81 - 60 = 246
    // before it is elided.
    header.name = QRect(x, top, nameWidth, kHeaderHeight);
    x += nameWidth + 6;
    const int sequenceWidth = QFontMetrics(fonts.sequence).horizontalAdvance(QStringLiteral("#%1").arg(item.sequence));
    header.sequence = QRect(x, top, sequenceWidth, kHeaderHeight);
    x += sequenceWidth + 6;
    // Centres a square mark in the header and moves x past it plus a gap of 6: a size of 12 sits 3
    // below the header's top and advances x by 18.
    const auto mark = [&](int size) {
        const QRect rect(x, top + (kHeaderHeight - size) / 2, size, size);
        x += size + 6;
        return rect;
    };
    if (view.edited)
        header.pencil = mark(12);
    if (view.partial)
        header.spinner = mark(8);
    if (view.speaker == UtteranceRowView::Speaker::identifying)
        header.spinner = mark(10);
    else if (view.speaker == UtteranceRowView::Speaker::unidentified)
        header.speaker = mark(14);
    return header;
}

void paintSpinner(QPainter *painter, const QRect &rect, const QColor &color, int angle)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, rect.width() >= 10 ? 1.6 : 1.3);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // drawArc counts in sixteenths of a degree and anticlockwise, so the negated angle turns the
    // arc clockwise as it grows. 270 degrees leave a quarter open, and the inset of 1 keeps the
    // pen's width inside the rectangle.
    painter->drawArc(QRectF(rect).adjusted(1, 1, -1, -1), -angle * 16, 270 * 16);
    painter->restore();
}

} // namespace

QToolButton *utteranceActionButton(QWidget *parent, const QString &key, const QString &icon, const QString &tip,
                                   const QColor &color)
{
    QToolButton *button = iconToolButton(parent, key, icon, tip, 14);
    // An invalid colour keeps the icon that iconToolButton has already set.
    if (color.isValid())
        button->setIcon(AppIcons::icon(icon, color, 14));
    // The fixed size is what actionsRect and bodyWidth count on when they reserve room for two
    // buttons.
    button->setFixedSize(UtteranceDelegate::kActionSize, UtteranceDelegate::kActionSize);
    return button;
}

UtteranceEditor::UtteranceEditor(ProviderContainer &container, const QString &id, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
{
    setObjectName(MCPDebugKeys::meetingUtteranceEditor());
    setAutoFillBackground(true);
    const StatusVisualTheme visual = ThemeContextX::statusVisual(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(MCPDebugKeys::meetingUtteranceEditField());
    m_field->setFont(pixelFont(font(), 14));
    // Tab moves on to the confirm and cancel buttons instead of putting a tab character into the
    // text.
    m_field->setTabChangesFocus(true);
    // textChanged also fires for text set by code, so setText reports an edit as well whenever it
    // really changes the field.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textEdited(m_field->toPlainText()); });
    row->addWidget(m_field, 1);
    m_confirm = utteranceActionButton(
        this, MCPDebugKeys::meetingUtteranceEditConfirm(id), QStringLiteral("check"),
        lineText(container, QStringLiteral("meeting.utterance.confirm_edit"), QStringLiteral("确认编辑")),
        visual.success);
    m_cancel = utteranceActionButton(
        this, MCPDebugKeys::meetingUtteranceEditCancel(id), QStringLiteral("close"),
        lineText(container, QStringLiteral("meeting.utterance.cancel_edit"), QStringLiteral("取消编辑")), visual.error);
    connect(m_confirm, &QToolButton::clicked, this, [this] { Q_EMIT confirmed(m_field->toPlainText()); });
    connect(m_cancel, &QToolButton::clicked, this, &UtteranceEditor::cancelled);
    row->addWidget(m_confirm, 0, Qt::AlignTop);
    row->addWidget(m_cancel, 0, Qt::AlignTop);
    // Setting the focus on the editor as a whole puts the cursor into the text field.
    setFocusProxy(m_field);
}

UtteranceEditor::~UtteranceEditor() = default;

QString UtteranceEditor::text() const
{
    return m_field->toPlainText();
}

void UtteranceEditor::setText(const QString &value)
{
    // Setting equal text would still reset the cursor and the undo history. The test matters
    // because typed text can come back as the draft through setEditorData, and without it the
    // cursor would jump while typing.
    if (m_field->toPlainText() != value)
        m_field->setPlainText(value);
}

// Blocks both ways of ending the edit, while the field itself stays open for typing.
void UtteranceEditor::setBusy(bool busy)
{
    m_confirm->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
}

UtteranceDelegate::UtteranceDelegate(ProviderContainer &container, const UtteranceListModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_container(container)
    , m_model(model)
{
}

// Row numbers are used directly in m_model, so an index of another model, such as a proxy, must be
// turned away; callers treat the null as not their row.
const UtteranceListModel *UtteranceDelegate::modelOf(const QModelIndex &index) const
{
    return index.model() == m_model ? m_model : nullptr;
}

UtteranceDelegate::~UtteranceDelegate() = default;

QRect UtteranceDelegate::actionsRect(const QRect &row)
{
    // QRect::right() is the last pixel inside the row, hence the + 1: the rectangle then ends
    // exactly kMarginH pixels before it.
    return QRect(row.right() - kMarginH - 2 * kActionSize + 1, row.top() + kMarginV, 2 * kActionSize, kActionSize);
}

bool UtteranceDelegate::fits(const Measure &cached, int width, const UtteranceItem &item, const UtteranceRowView &view)
{
    // A partial line is measured whole, so the reveal keeps the row's height.
    return cached.height > 0 && cached.width == width && cached.text == item.text && cached.editing == view.editing
           && cached.actions == view.actions && cached.translation == view.translation
           && cached.translated == view.translatedText;
}

int UtteranceDelegate::estimate(int width, const QFont &font, const QWidget *widget, const UtteranceItem &item,
                                const UtteranceRowView &view) const
{
    // Prefers a measured height that still fits, and looks it up without adding an entry.
    if (const auto found = m_heights.constFind(item.id); found != m_heights.cend() && fits(*found, width, item, view))
        return found->height;
    const Fonts &fonts = fontsFor(font, ThemeContextX::of(widget));
    const int body = bodyWidth(width, view.actions);
    // Chinese characters take about an em, Latin ones about half of one.
    const auto lines = [body](const QString &value, const QFont &textFont) {
        // The first character stands for the whole text. For 30 characters at 14 pixels in a body
        // of 300, a wide text takes 420 / 299, so 2 lines, and a narrow one 231 / 299, so 1 line.
        const bool wide = !value.isEmpty() && value.front().unicode() >= 0x2e80;
        const double advance = textFont.pixelSize() * (wide ? 1.0 : 0.55);
        return std::max(1, int(std::ceil(double(value.size()) * advance / std::max(1, body - 1))));
    };
    int content = kEditorHeight;
    if (!view.editing) {
        content = lines(item.text, view.partial ? fonts.partial : fonts.body) * fonts.bodyLine;
        if (view.translation == UtteranceRowView::Translation::done)
            content += kTranslationGap + lines(view.translatedText, fonts.small) * fonts.smallLine;
        else if (view.translation != UtteranceRowView::Translation::none)
            content += kTranslationGap + fonts.smallLine;
    }
    // The same sum as in measure, so that an estimate differs from the measured height by its line
    // counts alone.
    return std::max(kBarHeight, kHeaderHeight + 2 + content) + 2 * kMarginV;
}

int UtteranceDelegate::measure(int width, const QFont &font, const QWidget *widget, const UtteranceItem &item,
                               const UtteranceRowView &view) const
{
    // Sized for the meeting at once: growing while rows are measured would
    // rehash every measured row inside one slice.
    if (m_heights.isEmpty() && m_model)
        m_heights.reserve(m_model->rowCount() + m_model->rowCount() / 4);
    // Adds an empty entry for a new id. The reference holds only as long as nothing else is
    // inserted into m_heights, so no other row may be measured before this call returns.
    Measure &cached = m_heights[item.id];
    if (fits(cached, width, item, view))
        return cached.height;
    const bool sameText = cached.text == item.text;
    const Fonts &fonts = fontsFor(font, ThemeContextX::of(widget));
    const QFont &textFont = view.partial ? fonts.partial : fonts.body;
    const int body = bodyWidth(width, view.actions);
    // The unwrapped width of a text does not depend on the row's width, so resizing the view
    // reuses it; a negative value means it has not been taken yet.
    if (!sameText || cached.naturalWidth < 0)
        cached.naturalWidth = QFontMetricsF(textFont).horizontalAdvance(item.text);
    int content = 0;
    if (view.editing) {
        // An open editor has a fixed height whatever its text, and the translation is neither
        // counted here nor painted.
        content = kEditorHeight;
    } else {
        // Most lines fit on one line: only longer ones are laid out.
        content = cached.naturalWidth < body - 1 ? fonts.bodyLine
                                                 : wrappedHeight(item.text, textFont, body, fonts.bodyLine);
        if (view.translation == UtteranceRowView::Translation::done)
            content += kTranslationGap + wrappedHeight(view.translatedText, fonts.small, body, fonts.smallLine);
        else if (view.translation != UtteranceRowView::Translation::none)
            content += kTranslationGap + fonts.smallLine;
    }
    // Stores the inputs that fits compares, together with the result. An input added there must be
    // stored here too, or the row is measured again on each request.
    cached.width = width;
    cached.text = item.text;
    cached.translated = view.translatedText;
    cached.translation = view.translation;
    cached.actions = view.actions;
    cached.editing = view.editing;
    // One body line of 21 gives 18 + 2 + 21 = 41, and with the margins of 6 above and below a row
    // of 53. A translation of one line of 18 adds 4 + 18 and makes it 75.
    cached.height = std::max(kBarHeight, kHeaderHeight + 2 + content) + 2 * kMarginV;
    return cached.height;
}

QSize UtteranceDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const UtteranceListModel *model = modelOf(index);
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const int row = index.row();
    int width = option.rect.width();
    // The text must be wrapped at the width it will be painted with, and the viewport's width
    // already leaves out a scroll bar; the rectangle of a size request need not be that wide.
    if (m_view && option.widget == m_view)
        width = m_view->viewport()->width();
    return QSize(width, measure(width, option.font, option.widget, model->item(row), model->rowView(row)));
}

// Draws the whole row itself and does not call the base class, so no selection or hover background
// comes from here.
void UtteranceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const UtteranceListModel *model = modelOf(index);
    if (!model)
        return;
    const UtteranceItem &item = model->item(index.row());
    const UtteranceRowView view = model->rowView(index.row());
    const auto *widget = qobject_cast<const QWidget *>(option.widget);
    const ThemeData &theme = ThemeContextX::of(widget);
    const QColor hint = theme.colorScheme.onSurfaceVariant;
    const Fonts fonts = fontsFor(option.font, theme); // a copy: painting may measure other fonts
    const QRect row = option.rect;
    const QColor speakerColor = item.color();

    painter->save();
    painter->setFont(fonts.time);
    painter->setPen(hint);
    painter->drawText(QRect(row.left() + kMarginH, row.top() + kMarginV, kTimeWidth, kHeaderHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, item.formattedTime());

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(speakerColor);
    painter->drawRoundedRect(
        QRectF(row.left() + kMarginH + kTimeWidth + kBeforeBar, row.top() + kMarginV, kBarWidth, kBarHeight), 1.5, 1.5);
    // Smoothing was needed just for the bar's rounded ends.
    painter->setRenderHint(QPainter::Antialiasing, false);

    const HeaderLayout header = headerLayout(row, item, view, fonts);
    painter->setFont(fonts.name);
    painter->setPen(speakerColor);
    painter->drawText(header.name, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(fonts.name).elidedText(item.speakerName, Qt::ElideRight, header.name.width()));
    painter->setFont(fonts.sequence);
    QColor faint = hint;
    faint.setAlphaF(hint.alphaF() * 0.5);
    painter->setPen(faint);
    painter->drawText(header.sequence, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#%1").arg(item.sequence));
    if (!header.pencil.isNull())
        AppIcons::icon(QStringLiteral("edit"), hint, 12).paint(painter, header.pencil);
    if (!header.spinner.isNull())
        paintSpinner(painter, header.spinner, view.partial ? hint : theme.colorScheme.primary, m_spinAngle);
    if (!header.speaker.isNull())
        AppIcons::icon(QStringLiteral("person_off"), hint, 14).paint(painter, header.speaker);

    // While a row is edited the editor widget covers the body, so only the time, bar and header
    // are painted.
    if (!view.editing) {
        const int left = bodyLeft(row);
        const int width = bodyWidth(row.width(), view.actions);
        int y = row.top() + kMarginV + kHeaderHeight + 2;
        // Draws view.text, which for a partial line is the part revealed so far, while measure
        // uses the full item.text. The wrapping width and line height must equal those of measure,
        // or the text would not fit the row.
        QTextLayout layout(view.text, view.partial ? fonts.partial : fonts.body);
        layoutLines(layout, width, fonts.bodyLine);
        painter->setPen(view.partial ? hint : theme.colorScheme.onSurface);
        layout.draw(painter, QPointF(left, y));
        if (view.partial) {
            // The caret follows the revealed text, centred on its line.
            qreal caretX = 0;
            qreal lineTop = 0;
            if (layout.lineCount() > 0) {
                const QTextLine last = layout.lineAt(layout.lineCount() - 1);
                caretX = last.naturalTextWidth();
                // Takes back the centring done by layoutLines: a second line at 23, with heights
                // of 21 and 17, gives 23 - 2 = 21, the top of its slot. Without any line the caret
                // stands at the start of the body.
                lineTop = last.position().y() - (fonts.bodyLine - last.height()) / 2;
            }
            painter->setFont(fonts.caret);
            QColor caret = hint;
            // The opacity scales the hint colour's own alpha and is clamped, because setAlphaF
            // accepts values from 0 to 1.
            caret.setAlphaF(hint.alphaF() * std::clamp(m_caretOpacity, 0.0, 1.0));
            painter->setPen(caret);
            painter->drawText(QRectF(left + caretX, y + lineTop, 8, fonts.bodyLine), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("▏"));
        }
        // Counts at least one line, as wrappedHeight does, so the translation starts below the
        // body even when there is no text.
        y += std::max(1, layout.lineCount()) * fonts.bodyLine;
        if (view.translation != UtteranceRowView::Translation::none) {
            y += kTranslationGap;
            painter->setFont(fonts.small);
            if (view.translation == UtteranceRowView::Translation::done) {
                QTextLayout translated(view.translatedText, fonts.small);
                layoutLines(translated, width, fonts.smallLine);
                painter->setPen(theme.colorScheme.secondary);
                translated.draw(painter, QPointF(left, y));
            } else if (view.translation == UtteranceRowView::Translation::running) {
                // The spinner of 10 is centred in the line; the text starts at 16, which leaves a
                // gap of 6.
                paintSpinner(painter, QRect(left, y + (fonts.smallLine - 10) / 2, 10, 10), hint, m_spinAngle);
                painter->setPen(hint);
                painter->drawText(
                    QRect(left + 16, y, width - 16, fonts.smallLine), Qt::AlignLeft | Qt::AlignVCenter,
                    lineText(m_container, QStringLiteral("meeting.translation.processing"), QStringLiteral("翻译中")));
            } else {
                painter->setPen(theme.colorScheme.error);
                painter->drawText(QRect(left, y, width, fonts.smallLine), Qt::AlignLeft | Qt::AlignVCenter,
                                  lineText(m_container, QStringLiteral("meeting.translation.failed"),
                                           QStringLiteral("翻译暂时失败")));
            }
        }
    }
    painter->restore();
}

bool UtteranceDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const UtteranceListModel *model = modelOf(index);
    if (!model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const UtteranceRowView row = model->rowView(index.row());
    const HeaderLayout header =
        headerLayout(option.rect, model->item(index.row()), row, fontsFor(option.font, ThemeContextX::of(view)));
    QString tip;
    // The spinner's rectangle serves partial lines too, so the speaker state is tested along with
    // the position. Three extra pixels on each side turn a mark of 10 into a target of 16.
    if (row.speaker == UtteranceRowView::Speaker::identifying
        && header.spinner.adjusted(-3, -3, 3, 3).contains(event->pos()))
        tip = lineText(m_container, QStringLiteral("meeting.speaker.processing"),
                       QStringLiteral("讲话人正在后台识别，转写不受影响"));
    else if (row.speaker == UtteranceRowView::Speaker::unidentified
             && header.speaker.adjusted(-3, -3, 3, 3).contains(event->pos()))
        tip = lineText(m_container, QStringLiteral("meeting.speaker.unavailable"),
                       QStringLiteral("讲话人暂未识别，可稍后重试或手动指定"));
    // Hides a tip still open from another mark, and answers false because this position has none.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

QWidget *UtteranceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const UtteranceListModel *model = modelOf(index);
    if (!model)
        return nullptr;
    // The signals carry the id, not the index, because rows can shift while an editor is open.
    const QString id = model->item(index.row()).id;
    auto *editor = new UtteranceEditor(m_container, id, parent);
    // The draft is filled in before the signals are connected, so opening an editor is not
    // reported as an edit.
    editor->setText(model->draft(id));
    // createEditor is const in the base class, but emitting the delegate's signals needs a
    // non-const object.
    auto *self = const_cast<UtteranceDelegate *>(this);
    connect(editor, &UtteranceEditor::textEdited, self,
            [self, id](const QString &value) { Q_EMIT self->draftEdited(id, value); });
    connect(editor, &UtteranceEditor::confirmed, self,
            [self, id](const QString &value) { Q_EMIT self->editConfirmed(id, value); });
    connect(editor, &UtteranceEditor::cancelled, self, [self, id] { Q_EMIT self->editCancelled(id); });
    // Waits for the event loop, so the view can first place and show the editor. With the editor
    // as context, the call is dropped if it is destroyed before then.
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
    return editor;
}

void UtteranceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The field holds the draft: a change of the line from outside keeps what the user typed.
    auto *field = qobject_cast<UtteranceEditor *>(editor);
    if (const UtteranceListModel *model = modelOf(index); field && model)
        field->setText(model->draft(field->id()));
}

void UtteranceDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
    // Only the confirm button sends an edit.
}

void UtteranceDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    const QRect row = option.rect;
    const int left = bodyLeft(row);
    // Starts where paint would put the body. The + 1 makes up for right() being the last pixel
    // inside, so the editor ends at the right margin.
    editor->setGeometry(left, row.top() + kMarginV + kHeaderHeight + 2, row.right() - kMarginH - left + 1,
                        kEditorHeight);
}

bool UtteranceDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The base class treats keys such as Tab, Enter and Escape, and the loss of focus, as the end
    // of an edit. Answering false leaves these events to the editor, so Enter can break a line and
    // a click elsewhere keeps the draft open.
    if (qobject_cast<UtteranceEditor *>(object))
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}
