#pragma once

#include "features/plugin_manager/presentation/analysis/analysis_dictionary_models.h"
#include "features/plugin_manager/presentation/analysis/rule_form_fields.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <functional>

class ProviderContainer;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Title · count and an add button; below 600 wide the button stands under the text.
class AnalysisAssetToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisAssetToolbar)

public:
    AnalysisAssetToolbar(ProviderContainer &container, const QString &title, int count, QWidget *parent = nullptr);
    bool isStacked() const;

Q_SIGNALS:
    void addRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_layout = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_add = nullptr;
};

// One asset: name, id, facts (entries, SHA, date) and edit/delete buttons.
class AnalysisAssetTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisAssetTile)

public:
    AnalysisAssetTile(ProviderContainer &container, const AnalysisTextAsset &asset, QWidget *parent = nullptr);
    // The fact texts shown, in order.
    QStringList facts() const;
    static QStringList factsFor(const AnalysisTextAsset &asset, const QString &entriesLabel);

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
};

// Rule id, name and file name: stacked when compact, else id and name side by side.
class RuleAssetIdentityFields final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleAssetIdentityFields)

public:
    RuleAssetIdentityFields(ProviderContainer &container, bool compact, QWidget *parent = nullptr);

    QLineEdit *assetId = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *fileName = nullptr;
};

// The kind's rule fields over a RuleFormFields the view writes into. Building
// writes nothing: a stored value that no option offers is shown as an extra,
// marked item and kept until the user picks another.
class RuleFormFieldsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RuleFormFieldsView)

public:
    RuleFormFieldsView(ProviderContainer &container, AnalysisRuleAssetKind kind, RuleFormFields *fields,
                       const AnalysisRuleFormOptions &options, QWidget *parent = nullptr);

private:
    void addSelect(QString *field, const char *key, const QString &label, const QList<RuleFormOption> &options);
    void addText(QString *field, const QString &label, const QString &hint, int lines);

    ProviderContainer &m_container;
    class QVBoxLayout *m_column = nullptr;
};
