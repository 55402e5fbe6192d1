/*
 * Asks the user to confirm four statements before sharing is switched on, and returns a
 * declaration or nothing. Each statement is a check box with a wrapping label that reports its
 * state through approvedChanged; the reports meet in a shared array that decides whether the
 * approve button is enabled. The dialog function is a coroutine: it opens the dialog, waits on one
 * result that all ways of closing resolve, and returns it to the caller.
 */
#include "features/knowledge_base/ui/widgets/dialogs/network_sharing_declaration_dialog.h"

#include "core/async/async_result.h"
#include "core/debug/keys/knowledge_base.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <memory>

// The statement stands in a separate label because the text of a QCheckBox does not wrap. The box
// therefore gets the statement as its accessible name, and the label is filtered so that a click
// on it works like one on the box.
DeclarationCheck::DeclarationCheck(const QString &key, const QString &label, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    m_box = new QCheckBox(this);
    m_box->setObjectName(key);
    m_box->setAccessibleName(label);
    row->addWidget(m_box, 0, Qt::AlignTop);
    m_label = new QLabel(label, this);
    m_label->setWordWrap(true);
    m_label->installEventFilter(this);
    row->addWidget(m_label, 1);
    // A tristate report never happens here; anything but checked counts as false.
    connect(m_box, &QCheckBox::stateChanged, this, [this](int state) { Q_EMIT approvedChanged(state == Qt::Checked); });
}

DeclarationCheck::~DeclarationCheck() = default;

bool DeclarationCheck::eventFilter(QObject *watched, QEvent *event)
{
    // Toggling the box, and not emitting directly, sends a click on the text through stateChanged
    // like any other change. A disabled box ignores it.
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_box->isEnabled()) {
        m_box->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// One statement to confirm: the object name of its check box, the translation key and the UTF-8
// fallback text.
struct Statement
{
    const char *key;
    const char *textKey;
    const char *fallback;
};

// The count must match the array of flags in the dialog function, where each statement uses the
// flag at its own index.
const std::array<Statement, 4> kStatements{{
    {MCPDebugKeys::text::knowledgeSharingRightsConfirmation, "knowledge.network_sharing_declaration.rights",
     "我确认有权分享知识库中的文件和相关内容。"},
    {"knowledge-sharing-no-infringement-confirmation", "knowledge.network_sharing_declaration.no_infringement",
     "我确认分享内容不侵犯第三方版权或其他合法权益。"},
    {"knowledge-sharing-audit-confirmation", "knowledge.network_sharing_declaration.audit",
     "我了解分享、检索和下载行为可能留下审计记录。"},
    {"knowledge-sharing-takedown-confirmation", "knowledge.network_sharing_declaration.takedown",
     "我了解违规或被投诉的内容可能被限制、撤销或下架。"},
}};

} // namespace

// The container is read again when the user approves, so it must live as long as the dialog. The
// parent may be null; the height limit then assumes a screen 800 high.
QCoro::Task<std::optional<NetworkSharingDeclaration>> showNetworkSharingDeclarationDialog(QWidget *parent,
                                                                                          ProviderContainer &container)
{
    const auto tr = [&container](const char *key, const char *fallback) {
        return i18n::tr(&container, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    auto *dialog = new ResponsiveDialog(parent, false);
    dialog->setObjectName(MCPDebugKeys::knowledgeSharingDeclarationDialog());
    dialog->setTitle(tr("knowledge.network_sharing_declaration.title", "分享前声明"));

    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);
    auto *intro = new QLabel(tr("knowledge.network_sharing_declaration.introduction",
                                "开启后，其他用户可能发现你的知识能力并请求高亮片段或原文件。请逐项确认。"),
                             body);
    intro->setObjectName(MCPDebugKeys::knowledgeSharingDeclarationIntroduction());
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(12);

    // Shared by the four handlers, each of which holds a copy of the pointer, so the flags live as
    // long as any connection needs them.
    auto checked = std::make_shared<std::array<bool, 4>>();
    checked->fill(false);
    auto *approve = new QPushButton(tr("knowledge.network_sharing_declaration.approve", "确认并开启"), dialog);
    approve->setObjectName(MCPDebugKeys::knowledgeSharingDeclarationApprove());
    approve->setProperty("variant", QStringLiteral("filled"));
    approve->setEnabled(false);
    // The button and the check boxes are destroyed with the dialog in an order this code does not
    // control, so the handlers test for the button first.
    QPointer<QPushButton> approveButton(approve);
    for (std::size_t i = 0; i < kStatements.size(); ++i) {
        const Statement &statement = kStatements.at(i);
        auto *check =
            new DeclarationCheck(QString::fromLatin1(statement.key), tr(statement.textKey, statement.fallback), body);
        QObject::connect(check, &DeclarationCheck::approvedChanged, check, [checked, i, approveButton](bool value) {
            (*checked)[i] = value;
            // All flags are examined on each change: three ticks leave the button disabled, the
            // fourth enables it, and removing any one disables it again.
            if (approveButton)
                approveButton->setEnabled(std::all_of(checked->begin(), checked->end(), [](bool b) { return b; }));
        });
        column->addWidget(check);
    }
    column->addStretch();
    scroll->setWidget(body);
    dialog->setContent(scroll);
    // As tall as the statements, within what the screen allows.
    const int width = scroll->width() - 8;
    // Wrapped text gets taller as it gets narrower, so the height is asked for at a given width
    // where the layout supports that.
    const int wanted = body->layout()->hasHeightForWidth() ? body->layout()->heightForWidth(width)
                                                           : body->sizeHint().height();
    const QScreen *screen = parent ? parent->screen() : nullptr;
    const double screenHeight = screen ? screen->availableGeometry().height() : 800;
    // The smaller of content and limit wins: content of 300 asks for 308 if the limit allows it,
    // and anything taller scrolls.
    scroll->setMinimumHeight(std::min(wanted + 8, int(responsiveDialogMaxHeight(screenHeight, 260, 520))));

    auto *cancel = new QPushButton(tr("common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::knowledgeSharingDeclarationCancel());
    cancel->setProperty("variant", QStringLiteral("text"));
    dialog->addAction(cancel);
    dialog->addAction(approve);

    AsyncResult<std::optional<NetworkSharingDeclaration>> result;
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, result]() mutable {
        result.resolve(std::nullopt);
        dialog->reject();
    });
    ProviderContainer *state = &container;
    QObject::connect(approve, &QPushButton::clicked, dialog, [dialog, result, state]() mutable {
        // The locale in effect at the approval, as "zh-CN".
        const QString localeTag = state->read(localeProvider).name().replace(QLatin1Char('_'), QLatin1Char('-'));
        // Must come before accept(), which emits finished; the handler of that signal resolves
        // with no declaration, so the real answer has to be in place first.
        result.resolve(NetworkSharingDeclaration{localeTag, QDateTime::currentDateTime()});
        dialog->accept();
    });
    // Closed by Escape or gone with its parent: no declaration.
    QObject::connect(dialog, &QDialog::finished, dialog, [result]() mutable { result.resolve(std::nullopt); });
    // Covers a dialog deleted without having finished; otherwise the co_await below would never
    // resume.
    QObject::connect(dialog, &QObject::destroyed, [result]() mutable { result.resolve(std::nullopt); });
    // Returns at once instead of running a nested event loop, so the handlers that resolve the
    // result are connected before it.
    dialog->open();
    // The dialog and its parent may be gone on resumption, so nothing after this point touches
    // them.
    const std::optional<NetworkSharingDeclaration> answer = co_await result;
    co_return answer;
}
