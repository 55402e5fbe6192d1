/*
 * Lets the user type a content, adjust how its barcode looks, see it live and save it as an image
 * file. m_data and m_settings are the page's state: edits change them and end in refresh, which
 * writes the state to the widgets and picks the view with the bars, an empty notice or an error.
 * BarcodeView reports a refused content later through setBarcodeError, which stores it in m_error
 * and refreshes again. Saving and folder picking are coroutines that can outlive the page, so they
 * test a QPointer after each wait.
 */
#include "features/image_tools/ui/pages/image_barcode/image_barcode_page.h"

#include "core/async/background.h"
#include "core/async/clock.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/image_tools.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/file/lite_output_file_target.h"
#include "core/log/log.h"
#include "core/state/providers.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/icons/app_icons.h"
#include "core/widgets/tools/tool_layout.h"
#include "core/widgets/tools/tool_pickers.h"
#include "core/widgets/tools/tool_style.h"
#include "features/image_tools/data/services/code/image_barcode_service.h"
#include "features/image_tools/data/services/image_tool_service_providers.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_refusal_text.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_symbology_table.h"
#include "features/image_tools/ui/pages/image_barcode/barcode_view.h"
#include "features/image_tools/ui/pages/image_qrcode/qrcode_texts.h"
#include "features/image_tools/ui/widgets/image_preview_loader.h"
#include "features/image_tools/ui/widgets/settings_panel.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

// An icon above a text, the size of the code it stands for.
QWidget *iconAboveText(const QString &icon, const QColor &colour, QLabel *&text)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(8, 4, 8, 4);
    column->addStretch();
    auto *glyph = makeIconLabel(icon, colour, 32, view);
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    text = new QLabel(view);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colour)));
    column->addWidget(text);
    column->addStretch();
    return view;
}

} // namespace

ImageBarcodePage::ImageBarcodePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_theme(toolKitTheme(container))
    , m_clock(&systemClock())
{
    keepThemeCurrent(this, m_theme);
    setObjectName(MCPDebugKeys::imageBarcodePage());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Both parts must exist before refresh, which writes to widgets of each without null checks.
    QWidget *preview = buildPreview();
    QWidget *panel = buildPanel();
    column->addWidget(new ImageToolLayout(m_container, m_theme,
                                          {qrText(m_container, "image_tools.barcode.title", "条形码工具"),
                                           qrText(m_container, "image_tools.barcode.subtitle", "生成常用一维条形码"),
                                           QStringLiteral("view_week")},
                                          preview, panel, this));
    refresh();
}

ImageBarcodePage::~ImageBarcodePage() = default;

// Builds the card that holds the live barcode, the empty notice and the error notice in one stack,
// with the size label under it. refresh decides which of the three is on top.
QWidget *ImageBarcodePage::buildPreview()
{
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(MCPDebugKeys::barcodePreview());
    // The inner widget grows with the viewport, so the stretches above and below centre the card;
    // when the content is taller, the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch();
    m_card = new QFrame(inner);
    // In the barcode's own background colour, whatever the theme.
    m_card->setProperty("themeFixed", true);
    // The style sheet set in refresh selects #barcode_card, so this name must stay in step with
    // it.
    m_card->setObjectName(MCPDebugKeys::barcodeCard());
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    m_stack = new QStackedWidget(m_card);
    const QColor error = ThemeDataVisualX::statusVisual(m_theme).error;
    m_view = new BarcodeView(error, m_stack);
    connect(m_view, &BarcodeView::refused, this, &ImageBarcodePage::setBarcodeError);
    m_emptyView =
        iconAboveText(QStringLiteral("view_week"), ThemeDataVisualX::semantic(m_theme).textSecondary, m_emptyText);
    m_emptyText->setObjectName(MCPDebugKeys::barcodeEmptyText());
    m_emptyText->setText(qrText(m_container, "image_tools.barcode.empty_content", "请输入条形码内容"));
    m_errorView = iconAboveText(QStringLiteral("error"), error, m_errorText);
    m_errorText->setObjectName(MCPDebugKeys::barcodeErrorText());
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_emptyView);
    m_stack->addWidget(m_errorView);
    cardLayout->addWidget(m_stack);
    column->addWidget(m_card, 0, Qt::AlignHCenter);
    m_sizeLabel =
        makeTextLabel({}, m_theme.textTheme.bodySmall, ThemeDataVisualX::semantic(m_theme).textSecondary, inner);
    m_sizeLabel->setObjectName(MCPDebugKeys::barcodeSizeLabel());
    column->addWidget(m_sizeLabel, 0, Qt::AlignHCenter);
    column->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

QWidget *ImageBarcodePage::buildPanel()
{
    m_settingsWidgets = new BarcodeSettings(m_container, m_theme, QStringLiteral("image_tools.barcode."), this);
    // No refresh here: BarcodeSettings emits stateEdited right after this signal, and that handler
    // draws the new type and its example together. m_error belonged to the old content and would
    // otherwise keep the error view up.
    connect(m_settingsWidgets, &BarcodeSettings::typeChosen, this, [this](const QString &id) {
        m_error.reset();
        m_data = BarcodeSymbologyTable::example(id);
    });
    connect(m_settingsWidgets, &BarcodeSettings::stateEdited, this, [this](const BarcodeSettingsState &state) {
        m_settings = state;
        refresh();
    });
    connect(m_settingsWidgets, &BarcodeSettings::pickFolderRequested, this,
            [this] { fireAndForget(selectOutputDir()); });

    auto *field = new QWidget;
    auto *fieldColumn = new QVBoxLayout(field);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(6);
    const auto semantic = ThemeDataVisualX::semantic(m_theme);
    fieldColumn->addWidget(makeTextLabel(qrText(m_container, "image_tools.qrcode.content_label", "内容"),
                                         m_theme.textTheme.bodySmall, semantic.textSecondary, field));
    m_content = new QLineEdit(m_data, field);
    m_content->setObjectName(MCPDebugKeys::barcodeContentField());
    m_content->setAccessibleName(qrText(m_container, "image_tools.qrcode.content_label", "内容"));
    // textEdited fires for the user's typing but not for setText, so refresh can write to the
    // field without coming back here.
    connect(m_content, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_data = text;
        m_error.reset();
        refresh();
    });
    fieldColumn->addWidget(m_content);
    m_description = makeTextLabel({}, m_theme.textTheme.bodySmall, semantic.textSecondary, field);
    m_description->setObjectName(MCPDebugKeys::barcodeDescription());
    m_description->setWordWrap(true);
    fieldColumn->addWidget(m_description);
    auto *content = new SettingsSection(m_theme, qrText(m_container, "image_tools.barcode.content", "条形码内容"),
                                        QStringLiteral("text_fields"), {field});

    m_save = makeFilledButton(qrText(m_container, "image_tools.barcode.save_barcode", "保存条形码"),
                              QStringLiteral("save"), m_theme);
    m_save->setObjectName(MCPDebugKeys::barcodeSave());
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_save->setMinimumHeight(44);
    // A click handler cannot wait for a coroutine, so the task is left to run on its own;
    // saveBarcode itself turns away a second run.
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(saveBarcode()); });

    auto *panel = new SettingsPanel(m_theme, qrText(m_container, "image_tools.barcode.settings_title", "条形码设置"),
                                    {content, m_settingsWidgets->typeSection(), m_settingsWidgets->sizeSection(),
                                     m_settingsWidgets->styleSection(), m_settingsWidgets->outputSection(m_save)});
    return panel;
}

// The answer follows the stack's current view, so it is empty while BarcodeView is on top, even
// when that view draws a refusal itself.
QString ImageBarcodePage::placeholderText() const
{
    if (m_stack->currentWidget() == m_emptyView)
        return m_emptyText->text();
    if (m_stack->currentWidget() == m_errorView)
        return m_errorText->text();
    return {};
}

QString ImageBarcodePage::errorMessage(const QString &error) const
{
    // The code rules say why in their own words; the user reads it in the
    // interface language, and anything else as the generic text.
    const BarcodeContentCheck checked =
        BarcodeContentRules::check(ImageBarcodeService::barcodeForType(m_settings.type), m_data);
    // The stored error is only text, so the check is run again for the refusal's kind and details.
    // A content that the rules accept but barsFor rejected gets the generic message, and so does
    // an error containing "Invalid".
    if (checked.refusal && !error.contains(QLatin1String("Invalid")))
        return barcodeRefusalText(m_container, *checked.refusal, error);
    return qrText(m_container, "image_tools.barcode.invalid_content",
                  "输入内容格式不正确\n请检查是否符合所选条形码类型的要求");
}

QString ImageBarcodePage::outputFileName() const
{
    // The millisecond stamp tells saves apart: type EAN13, format png and a clock at 5000 ms
    // request barcode_EAN13_5000.png.
    const QString requested = QStringLiteral("barcode_%1_%2.%3")
                                  .arg(m_settings.type)
                                  .arg(m_clock->now().toMSecsSinceEpoch())
                                  .arg(m_settings.format);
    return LiteOutputFileTarget::normalizeFileName(m_settings.format, QStringLiteral("barcode"), requested);
}

void ImageBarcodePage::setBarcodeError(const QString &type, const QString &data, const QString &error)
{
    // A report posted before the latest edit or symbology change is stale.
    if (type != m_settings.type || data != m_data)
        return;
    if (m_error == error)
        return;
    Log::d(QStringLiteral("条形码无法生成: ") + error);
    m_error = error;
    // refresh now takes the error branch, which does not call setLook, so no new report follows.
    refresh();
}

// Covers both stages of a refusal: m_error once it has been reported, and before that the view's
// own error. The latter counts only while the view is on top, since otherwise it may belong to an
// earlier content.
bool ImageBarcodePage::contentRefused() const
{
    return m_error || (m_stack->currentWidget() == m_view && m_view->error());
}

// Writes m_data, m_settings, m_error and m_isSaving to the widgets, so it has to follow a change
// to them. For a refused content it runs twice: first the view draws the refusal and the save
// button is disabled, then the late report brings a second run with the error view.
void ImageBarcodePage::refresh()
{
    // setText moves the cursor to the end, so it is skipped while the field already holds the text
    // being typed.
    if (m_content->text() != m_data)
        m_content->setText(m_data);
    m_settingsWidgets->setState(m_settings);
    m_description->setText(BarcodeSymbologyTable::description(m_container, m_settings.type));
    m_description->setVisible(!m_description->text().isEmpty());
    m_content->setPlaceholderText(BarcodeSymbologyTable::hint(m_container, m_settings.type));
    m_card->setStyleSheet(
        QStringLiteral("#barcode_card { background: %1; border-radius: 12px; }").arg(cssColor(m_settings.background)));
    const QSize size(m_settings.width, m_settings.height);
    m_emptyView->setFixedSize(size);
    m_errorView->setFixedSize(size);
    if (m_error) {
        m_errorText->setText(errorMessage(*m_error));
        m_stack->setCurrentWidget(m_errorView);
    } else if (m_data.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyView);
    } else {
        m_view->setLook({m_settings.type, m_data, m_settings.foreground, m_settings.background, m_settings.width,
                         m_settings.height, m_settings.showText});
        m_stack->setCurrentWidget(m_view);
    }
    m_stack->setFixedSize(size);
    // Must come after the stack is switched, since contentRefused asks for the current widget and
    // for the error that setLook has just left.
    const bool showsCode = !m_data.isEmpty() && !contentRefused();
    m_sizeLabel->setVisible(showsCode);
    m_sizeLabel->setText(QStringLiteral("%1 × %2 px").arg(m_settings.width).arg(m_settings.height));
    m_save->setEnabled(showsCode && !m_isSaving);
    m_save->setText(m_isSaving ? qrText(m_container, "image_tools.barcode.saving", "保存中...")
                               : qrText(m_container, "image_tools.barcode.save_barcode", "保存条形码"));
    m_save->setIcon(m_isSaving ? busyRingIcon(m_theme.colorScheme.onPrimary)
                               : AppIcons::icon(QStringLiteral("save"), m_theme.colorScheme.onPrimary, 18));
}

QCoro::Task<> ImageBarcodePage::selectOutputDir()
{
    const QPointer<ImageBarcodePage> self(this);
    auto pick = pickOutputFolder(m_settings.outputDir);
    const std::optional<QString> folder = co_await pick;
    // The page can be destroyed while the folder is being picked, so self is tested before any
    // member is touched. Without a folder the old setting stays.
    if (!self || !folder)
        co_return;
    m_settings.outputDir = *folder;
    refresh();
}

QCoro::Task<> ImageBarcodePage::saveBarcode()
{
    const QPointer<ImageBarcodePage> self(this);
    if (m_data.isEmpty() || contentRefused() || m_isSaving)
        co_return;
    // Without a folder the user is asked first. If outputDir is still empty afterwards, the save
    // ends without a message.
    if (m_settings.outputDir.isEmpty()) {
        auto pick = selectOutputDir();
        co_await pick;
        // During the pick the content may have been edited into a refused one, or another call may
        // have begun saving, as m_isSaving is set only after this wait.
        if (!self || m_settings.outputDir.isEmpty() || m_isSaving || contentRefused())
            co_return;
    }
    // No wait lies between the last test and this line, so two runs on the GUI thread cannot both
    // get past it.
    m_isSaving = true;
    refresh();
    // Copies taken after the folder choice: they hold the new outputDir, and edits made while the
    // file is written change the members, not them.
    const BarcodeSettingsState values = m_settings;
    const QString data = m_data;
    const QString output = QDir(values.outputDir).filePath(outputFileName());
    const ImageBarcodeService *service = m_container.read(imageBarcodeServiceProvider);
    // A failed write comes back as an Outcome with a text, so the lines after the wait can report
    // it and still clear m_isSaving.
    auto work = awaitOutcome(service->writeBarcode({data, values.type, values.width, values.height, values.foreground,
                                                    values.background, values.showText, values.format, output}),
                             imageLoadErrorText);
    const Outcome<QString> written = co_await work;
    if (!self)
        co_return; // the file written stays; nobody is left to tell
    AppFeedbackNotifier &feedback = m_container.notifier(appFeedbackProvider);
    if (!written) {
        feedback.localFailure(qrText(m_container, "image_tools.qrcode.feedback.save_failed", "保存失败: {error}",
                                     {{QStringLiteral("error"), written.failure()}}));
    } else {
        feedback.success(qrText(m_container, "image_tools.qrcode.feedback.saved", "已保存到 {file}",
                                {{QStringLiteral("file"), lastPathSegment(*written)}}),
                         {.title = qrText(m_container, "image_tools.barcode.saved", "条形码已保存")});
    }
    // Cleared after success and failure alike; otherwise the button would stay disabled with its
    // busy text.
    m_isSaving = false;
    refresh();
}
