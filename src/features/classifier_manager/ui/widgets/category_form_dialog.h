#pragma once

#include "core/i18n/i18n_service.h"
#include "core/state/async_value.h"
#include "core/state/provider_watcher.h"
#include "features/classifier_manager/domain/models/classifier_models.h"
#include "features/llm/domain/models/catalog/catalog_models.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class ProgressRing;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ResponsiveDialog;
class ToggleSwitch;

// Adds a category (no entry) or edits one, over the shared form state of
// categoryFormProvider, which the opener resets or loads first. Row i of the
// form and text field i always belong together. Closes with true once the
// category was stored, with false on cancel.
class CategoryFormDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryFormDialog)

public:
    using Done = std::function<void(bool stored)>;

    // Opens the dialog above parent (a press outside does not close it); it
    // deletes itself, and so every text field, when closed.
    static CategoryFormDialog *open(QWidget *parent, ProviderContainer &container, std::optional<CategoryEntry> entry,
                                    std::optional<int> index, Done done);
    ~CategoryFormDialog() override;

    ResponsiveDialog *frame() const { return m_frame; }

    void addLabel();
    void removeLabel(int index);
    void addSampleText();
    void removeSampleText(int index);
    QCoro::Task<> confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LabelRow
    {
        QFrame *card = nullptr;
        QLabel *caption = nullptr;
        QToolButton *remove = nullptr;
        QLineEdit *edit = nullptr;
    };
    struct TextRow
    {
        QWidget *row = nullptr;
        QToolButton *remove = nullptr;
        QPlainTextEdit *edit = nullptr;
    };

    CategoryFormDialog(ProviderContainer &container, std::optional<CategoryEntry> entry, std::optional<int> index,
                       ResponsiveDialog *frame);

    QString text(const QString &key, const QString &fallback, const TrArgs &args = {}) const;
    void appendLabelRow(const QString &name);
    void appendTextRow(const QString &value);
    void renumber();
    QScrollArea *buildScroll(ResponsiveDialog *frame);
    void buildErrorBanner(QWidget *body, QVBoxLayout *column);
    void buildLabelSection(QWidget *body, QVBoxLayout *column);
    void buildModelSection(QWidget *body, QVBoxLayout *column);
    void buildSampleSection(QWidget *body, QVBoxLayout *column);
    void buildShareRow(QWidget *body, QVBoxLayout *column);
    void buildActions(ResponsiveDialog *frame);
    void render();
    void renderModelField();
    void ensureDefaultEmbeddingModel();
    bool alive() const { return !m_closed; }

    ProviderContainer &m_container;
    std::optional<CategoryEntry> m_entry;
    std::optional<int> m_index;
    ResponsiveDialog *m_frame = nullptr;
    ProviderWatcher m_watcher;
    bool m_closed = false;
    CategoryFormState m_state;
    AsyncValue<QList<ProviderDetail>> m_providers;
    QList<QString> m_comboIds;

    QList<LabelRow> m_labelRows;
    QList<TextRow> m_textRows;
    QFrame *m_errorBanner = nullptr;
    QLabel *m_errorText = nullptr;
    QVBoxLayout *m_labelColumn = nullptr;
    QVBoxLayout *m_textColumn = nullptr;
    QFrame *m_modelReadOnly = nullptr;
    ProgressRing *m_modelRing = nullptr;
    QLabel *m_modelReadOnlyText = nullptr;
    QComboBox *m_modelCombo = nullptr;
    QLabel *m_modelError = nullptr;
    QLabel *m_modelHint = nullptr;
    ToggleSwitch *m_share = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};
