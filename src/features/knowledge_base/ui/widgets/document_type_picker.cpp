/*
 * Shows a drop-down of document types grouped by domain, with a progress ring or an error line in
 * its place while there is no catalogue to show. Two provider watches feed it: new groups are
 * stored in m_groups and a language change reuses that copy, and both end in rebuild(), which
 * refills the item model and calls showSelection() to find the row of m_value. A pick by the user
 * is only reported through typeChosen(); m_value changes when the owner calls setValue(). The
 * delegate paints the list rows from the custom roles that rebuild() stores on each item.
 */
#include "features/knowledge_base/ui/widgets/document_type_picker.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_extensions.h"
#include "core/widgets/cards/progress_ring.h"
#include "features/knowledge_base/presentation/providers/document_type_providers.h"
#include "features/knowledge_base/ui/widgets/knowledge_base_form/form_widgets.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyledItemDelegate>

namespace {

// The roles start above Qt::UserRole so they cannot clash with Qt's own. The name has a role apart
// from the display text because that text also contains the icon, which the delegate draws
// separately.
enum Roles { ValueRole = Qt::UserRole + 1, HeaderRole, IconRole, NameRole, DescriptionRole };

// Headers: icon, small bold name, a line to the end. Types: icon, the name
// and, when there is one, the description under it; both cut to fit.
class DocumentTypeDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QWidget *widget = option.widget;
        const ThemeData &theme = ThemeContextX::of(widget);
        const QColor outline = theme.colorScheme.outline;
        const bool header = index.data(HeaderRole).toBool();
        painter->save();
        // Headers get no highlight, so they do not look like something to pick.
        if (!header && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
            painter->fillRect(option.rect, withOpacity(theme.colorScheme.onSurface, 0.08));
        const QRect area = option.rect.adjusted(12, 4, -12, -4);
        const QString icon = index.data(IconRole).toString();
        QFont font = option.font;
        // The icon is text, so its width is measured with the row font. Without an icon the width
        // is 0 and the name starts at the left edge of the area.
        const int iconWidth = icon.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(icon) + 8;
        painter->setPen(theme.colorScheme.onSurface);
        painter->setFont(font);
        painter->drawText(QRect(area.left(), area.top(), iconWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          icon);
        const QRect text = area.adjusted(iconWidth, 0, 0, 0);
        const QString name = index.data(NameRole).toString();
        if (header) {
            font.setPointSizeF(font.pointSizeF() * 0.85);
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(outline);
            const QFontMetrics metrics(font);
            const QString shown = metrics.elidedText(name, Qt::ElideRight, text.width());
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
            // The rule starts 8 pixels after the name as drawn: with the text area at 40 and a
            // name 60 wide it begins at 108. A name that fills the row leaves no room and the line
            // is skipped.
            const int lineStart = text.left() + metrics.horizontalAdvance(shown) + 8;
            if (lineStart < text.right())
                painter->drawLine(lineStart, text.center().y(), text.right(), text.center().y());
            painter->restore();
            return;
        }
        const QString description = index.data(DescriptionRole).toString();
        const QFontMetrics metrics(font);
        if (description.isEmpty()) {
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                              metrics.elidedText(name, Qt::ElideRight, text.width()));
        } else {
            // The name sits at the bottom of the upper half and the description at the top of the
            // lower half, so the two lines meet in the middle. An odd height gives its spare pixel
            // to the lower half: 41 splits into 20 and 21.
            const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
            painter->drawText(top, Qt::AlignBottom | Qt::AlignLeft,
                              metrics.elidedText(name, Qt::ElideRight, text.width()));
            QFont small = font;
            small.setPointSizeF(font.pointSizeF() * 0.85);
            painter->setFont(small);
            painter->setPen(outline);
            const QRect bottom(text.left(), top.bottom() + 1, text.width(), text.height() - top.height());
            painter->drawText(bottom, Qt::AlignTop | Qt::AlignLeft,
                              QFontMetrics(small).elidedText(description, Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int line = option.fontMetrics.height();
        // This must choose two lines in the same cases as paint(), or the text would not match the
        // row height. With a line height of 16, a header or plain type is 28 high and a type with
        // a description 48, of which paint() leaves 8 as margin.
        const bool twoLines = !index.data(HeaderRole).toBool() && !index.data(DescriptionRole).toString().isEmpty();
        return {200, (twoLines ? line * 2 + 4 : line) + 12};
    }
};

} // namespace

DocumentTypePicker::DocumentTypePicker(ProviderContainer &container, const QString &value, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_value(value)
{
    setObjectName(MCPDebugKeys::knowledgeBaseDocumentType());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new QLabel(this);
    column->addWidget(m_label);
    m_ring = new ProgressRing(ThemeContextX::of(this).colorScheme.primary, 18, 2, this);
    m_ring->setObjectName(MCPDebugKeys::knowledgeBaseDocumentTypeLoading());
    column->addWidget(m_ring);
    m_error = new QLabel(this);
    m_error->setObjectName(MCPDebugKeys::knowledgeBaseDocumentTypeError());
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(MCPDebugKeys::knowledgeBaseDocumentTypeCombo());
    // The preferred width follows the minimum of 10 characters below and not the longest type
    // name, so a long catalogue entry does not stretch the form.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(10);
    m_model = new QStandardItemModel(m_combo);
    m_combo->setModel(m_model);
    m_combo->setItemDelegate(new DocumentTypeDelegate(m_combo));
    m_label->setBuddy(m_combo);
    column->addWidget(m_combo);
    m_helper = new QLabel(this);
    m_helper->setWordWrap(true);
    column->addWidget(m_helper);
    // activated is emitted for user actions only, so selections made by showSelection() never come
    // back as a choice.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString chosen = m_combo->itemData(index, ValueRole).toString();
        // Divider values and empty ids are not reported; the box goes back to the row of m_value.
        if (chosen.isEmpty() || chosen.startsWith(kDividerPrefix)) {
            showSelection();
            return;
        }
        Q_EMIT typeChosen(chosen);
    });
    applyTheme();
    retranslate();
    // The watches come last because their callbacks use the ring, the labels and the combo box
    // made above.
    m_watcher.watch(documentTypeGroupsProvider, [this](const AsyncValue<QList<DocumentDomainGroup>> &groups) {
        m_groups = groups;
        rebuild();
    });
    m_watcher.watch(languageProvider, [this](const Language &) { rebuild(); });
}

DocumentTypePicker::~DocumentTypePicker() = default;

// Moves the selection without emitting typeChosen(), so the owner can pass a reported id straight
// back without causing a loop.
void DocumentTypePicker::setValue(const QString &value)
{
    if (m_value == value)
        return;
    m_value = value;
    showSelection();
}

// Sets the fixed texts only; the type names are translated when rebuild() refills the model. The
// error line is rewritten only while m_groups holds an error, and is hidden by rebuild()
// otherwise.
void DocumentTypePicker::retranslate()
{
    m_label->setText(i18n::tr(&m_container, QStringLiteral("kb.document_type.label"), QStringLiteral("文档类型")));
    m_helper->setText(i18n::tr(&m_container, QStringLiteral("kb.document_type.helper"),
                               QStringLiteral("设置后，该知识库下所有新文档使用此类型优化解析")));
    if (m_groups.hasError()) {
        m_error->setText(i18n::tr(&m_container, QStringLiteral("kb.load_failed_with_error"),
                                  QStringLiteral("加载失败: {error}"),
                                  {{QStringLiteral("error"), publicErrorMessage(m_groups.error())}}));
    }
}

// Shows exactly one of ring, error and combo box. An error wins even if a value is present, and
// the ring stands for neither. The old rows stay in the hidden combo box until the next value
// arrives.
void DocumentTypePicker::rebuild()
{
    const QList<DocumentDomainGroup> *groups = m_groups.valueOrNull();
    const bool failed = m_groups.hasError();
    m_ring->setVisible(!failed && !groups);
    m_error->setVisible(failed);
    m_combo->setVisible(!failed && groups);
    retranslate();
    if (failed || !groups)
        return;
    const Language language = m_container.read(languageProvider);
    // Clearing and filling the model moves the current index; blocking keeps those passing changes
    // from listeners on the combo box. The model's own signals still get through, so the box
    // follows its rows.
    const QSignalBlocker block(m_combo);
    m_model->clear();
    for (int g = 0; g < groups->size(); ++g) {
        const DocumentDomainGroup &group = groups->at(g);
        if (group.types.isEmpty())
            continue;
        // The test is on the group's position, not on the rows added so far. The first group has
        // no header; if it is empty and skipped, the second group still gets one.
        if (g > 0) {
            auto *header = new QStandardItem(group.label(language));
            // The prefix marks the value as a divider for the activated handler above.
            header->setData(kDividerPrefix + group.domain, ValueRole);
            header->setData(true, HeaderRole);
            header->setData(group.icon, IconRole);
            header->setData(group.label(language), NameRole);
            // Without flags the row is neither enabled nor selectable, so mouse and keyboard
            // cannot choose it.
            header->setFlags(Qt::NoItemFlags);
            m_model->appendRow(header);
        }
        for (const DocumentTypeItem &type : group.types) {
            const QString label = type.label(language);
            // The closed combo box shows this display text and does not use the delegate, so the
            // icon has to be part of the string here.
            auto *item = new QStandardItem(type.icon.isEmpty() ? label : type.icon + QStringLiteral("  ") + label);
            item->setData(type.id, ValueRole);
            item->setData(false, HeaderRole);
            item->setData(type.icon, IconRole);
            item->setData(label, NameRole);
            // A missing description becomes an empty string, which gives the type a one-line row.
            item->setData(type.description(language).value_or(QString()), DescriptionRole);
            item->setToolTip(label);
            m_model->appendRow(item);
        }
    }
    showSelection();
}

// Selects the first type whose id equals m_value. If none does, as with an unknown id or before
// the catalogue has arrived, the index is -1 and nothing is selected.
void DocumentTypePicker::showSelection()
{
    const QSignalBlocker block(m_combo);
    int shown = -1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row);
        if (!item->data(HeaderRole).toBool() && item->data(ValueRole).toString() == m_value) {
            shown = row;
            break;
        }
    }
    m_combo->setCurrentIndex(shown);
}

void DocumentTypePicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (ThemeContextX::isThemeChange(event))
        applyTheme();
}

// Recolours the widgets that keep their colours. The delegate needs no call here because it reads
// the theme on each paint.
void DocumentTypePicker::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const SemanticColors semantic = ThemeContextX::semantic(this);
    m_ring->setColor(theme.colorScheme.primary);
    styleSmallText(m_label, semantic.textSecondary, true);
    styleSmallText(m_error, theme.colorScheme.error);
    styleSmallText(m_helper, semantic.textSecondary);
}
