/*
 * Declares three widgets that share one pattern: each holds a reference to the provider container
 * and a watcher whose callbacks refresh its controls. The selections are kept in the providers, so
 * the widgets can be rebuilt without losing them. Members that are pointers to child widgets are
 * owned by Qt's parent tree and are not deleted here.
 */
#pragma once

#include "core/state/provider_watcher.h"
#include "core/state/providers.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"
#include "features/knowledge_base/domain/models/search_models.h"

#include "core/widgets/cards/divided_band.h"

#include <QtWidgets/QWidget>

class FilterChip;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SegmentedButton;

// Chooses the search scope and mode; the groups stack full width below 600 px.
class SearchControlBar final : public DividedBand
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchControlBar)

public:
    explicit SearchControlBar(ProviderContainer &container, QWidget *parent = nullptr);
    ~SearchControlBar() override;

    // Gives access to the button itself, which the bar still owns.
    SegmentedButton *scopes() const { return m_scopes; }
    SegmentedButton *modes() const { return m_modes; }
    bool isStacked() const;
    // Stacks the groups (below 600 of the page); answers whether that changed.
    bool setCompact(bool compact);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void applyTheme();

    // Held by reference, so the container must outlive the widget.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    SegmentedButton *m_scopes = nullptr;
    SegmentedButton *m_modes = nullptr;
    QLabel *m_scopeCaption = nullptr;
    QLabel *m_modeCaption = nullptr;
    QBoxLayout *m_groups = nullptr;
    // True while applyTheme() runs, to stop it from re-entering itself.
    bool m_styling = false;
};

// The knowledge bases a local search is limited to.
class KnowledgeBaseFilterChips final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KnowledgeBaseFilterChips)

public:
    explicit KnowledgeBaseFilterChips(ProviderContainer &container, QWidget *parent = nullptr);
    ~KnowledgeBaseFilterChips() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void show(const AsyncValue<QList<KnowledgeBase>> &value);
    // Copies the provider's selection to the check marks without rebuilding chips.
    void syncChecks();
    void retranslate();
    void applyTheme();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    // Page indices are fixed: loading, failure, band.
    QStackedWidget *m_views = nullptr;
    DividedBand *m_band = nullptr;
    QLabel *m_caption = nullptr;
    FilterChip *m_all = nullptr;
    // Parent of the chips for single knowledge bases; syncChecks() searches its children.
    QWidget *m_chipRow = nullptr;
    QBoxLayout *m_chips = nullptr;
    QLabel *m_failedIcon = nullptr;
    QLabel *m_failedText = nullptr;
    QPushButton *m_retry = nullptr;
    bool m_styling = false;
};

// Picks the LAN target of a LAN search.
class LanTargetPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LanTargetPicker)

public:
    explicit LanTargetPicker(ProviderContainer &container, QWidget *parent = nullptr);
    ~LanTargetPicker() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // announce: raise the live-region alert (not for a mere language switch).
    void show(const AsyncValue<LanSearchCatalog> &value, bool announce = true);
    void retranslate();

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QLabel *m_status = nullptr;
    // Item order equals the order of m_catalog.entries.
    QComboBox *m_targets = nullptr;
    QLabel *m_partial = nullptr;
    QToolButton *m_refresh = nullptr;
    // Last catalog that loaded successfully; it is kept during loading and after an error, while
    // the combo box is hidden.
    LanSearchCatalog m_catalog;
};
