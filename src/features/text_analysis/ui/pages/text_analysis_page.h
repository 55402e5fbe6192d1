#pragma once

#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class ClassifierManagementPage;
class LanAnalysisAssetSyncTab;
class ProviderContainer;
class QTabWidget;

enum class TextAnalysisInitialTab { resources, classifier };

// The text analysis tools on three tabs: language resources, the classifier
// and the LAN asset sync. Each outcome of the dictionary operations becomes
// a notice (success first, then error) and is then cleared.
class TextAnalysisPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextAnalysisPage)

public:
    static constexpr auto kSyncTabKey = "text_analysis_asset_sync_tab";

    TextAnalysisPage(ProviderContainer &container, TextAnalysisInitialTab initialTab,
                     std::optional<QString> reviewId = std::nullopt, QWidget *parent = nullptr);
    ~TextAnalysisPage() override;

    QTabWidget *tabs() const { return m_tabs; }
    ClassifierManagementPage *classifier() const { return m_classifier; }
    // A new visit of the classifier route: its tab and review id.
    void showClassifier(std::optional<QString> reviewId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    struct Listener;
    ProviderContainer &m_container;
    QTabWidget *m_tabs = nullptr;
    ClassifierManagementPage *m_classifier = nullptr;
    LanAnalysisAssetSyncTab *m_sync = nullptr;
    QWidget *m_badge = nullptr;
    QWidget *m_title = nullptr;
    std::unique_ptr<Listener> m_listener;
};
