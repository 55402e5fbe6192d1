#pragma once

#include "core/navigation/leave_guard.h"
#include "core/theme/theme_data.h"
#include "features/document_tools/ui/pages/text_transform/text_transform_catalog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class ProviderContainer;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class TextTransformOptionStrip;
class TextTransformTabStrip;

// The text transform tool: the input is transformed as it changes by the
// transform chosen on seven tabs; the result can be copied, saved or swapped
// back into the input. Transforms run at once on the whole text. Typed or
// pasted input is asked about before the page is left.
class TextTransformPage final : public QWidget, public LeaveGuard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextTransformPage)

public:
    explicit TextTransformPage(ProviderContainer &container,
                               TextTransformTab initialTab = TextTransformTab::caseConvert, QWidget *parent = nullptr);
    ~TextTransformPage() override;

    TextTransformTab initialTab() const { return m_initialTab; }
    int currentTabIndex() const;
    QString selectedTransform() const { return m_selectedTransform; }
    QString inputText() const;
    QString outputText() const;
    // Panels one above the other (below 900 wide).
    bool isStacked() const { return m_stacked; }

    void setCurrentTab(int index);
    // A chip choice: a new key is selected and run; the selected key again changes nothing.
    void chooseTransform(const QString &key);
    void transform();
    void copy();
    void paste();
    void swap();
    void clear();
    QCoro::Task<> saveFile();
    QCoro::Task<> loadFile();

    bool hasUnsavedWork() const override;
    void confirmLeave(std::function<void()> proceed) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildInputPanel();
    QWidget *buildCenterActions();
    QWidget *buildOutputPanel();
    void onTabChanged(int index);
    void setInputSilently(const QString &text);
    void placePanels();
    void refresh();

    ProviderContainer &m_container;
    ThemeData m_theme;
    TextTransformTab m_initialTab = TextTransformTab::caseConvert;
    QString m_selectedTransform = QStringLiteral("toUpperCase");
    bool m_settingInput = false;
    bool m_stacked = false;
    // Each tab's last output and the input it came from; a tab shows its own
    // output only while the input is still the same.
    struct TabOutput
    {
        QString input;
        QString output;
    };
    QHash<int, TabOutput> m_tabOutputs;
    int m_shownTab = 0;

    TextTransformTabStrip *m_tabs = nullptr;
    TextTransformOptionStrip *m_options = nullptr;
    QToolButton *m_save = nullptr;
    QBoxLayout *m_editorLayout = nullptr;
    QBoxLayout *m_actionLayout = nullptr;
    QToolButton *m_apply = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QLabel *m_inputCount = nullptr;
    QLabel *m_outputCount = nullptr;
    QLabel *m_badge = nullptr;
};
