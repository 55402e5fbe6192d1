/*
 * Declares a settings page that builds its cards once, in the constructor, and afterwards updates
 * them in place. The private builders fill m_texts and m_stateTiles; retranslate, placeForWidth
 * and applyTheme then respond to changes of language, column width and theme.
 */
#pragma once

#include "core/state/provider_watcher.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtWidgets/QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class ScopeStateTile;

// What this edition does and where it keeps its data. Reads no service:
// every line is a translation key, the data folder the one value it takes.
class VersionScopeAndDataPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionScopeAndDataPage)

public:
    VersionScopeAndDataPage(ProviderContainer &container, std::optional<QString> appDataPath,
                            QWidget *parent = nullptr);
    ~VersionScopeAndDataPage() override;

    // The path without surrounding blanks; none when nothing is left.
    static std::optional<QString> trimmedPath(const std::optional<QString> &path);

    bool cardsSideBySide() const;
    bool chipsUnderHeader() const { return m_chipsUnder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildScopePair(QVBoxLayout *column);
    void buildProcessingCard(QVBoxLayout *column);
    void buildExperimentalCard(QVBoxLayout *column);
    void buildLimitsCard(QVBoxLayout *column);
    void buildDataCard(QVBoxLayout *column);
    QLabel *keyed(QLabel *label, const QString &key);
    QWidget *scopeCard(const QString &key, const QString &icon, const QString &titleKey,
                       const QList<QWidget *> &children);
    QWidget *scopeLine(const QString &textKey, const QString &icon);
    QWidget *noticePanel(const QString &textKey);
    QWidget *dataPathTile(const QString &key, const QString &titleKey, const QString &descriptionKey,
                          const QString &valueKey, const QString &value);
    QWidget *variantCard();
    void retranslate();
    void placeForWidth(int width);
    void applyTheme();

    // Held by reference, so the container must outlive the page.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::optional<QString> m_appDataPath;
    // Content widget of the scroll area; the cards, the style sheet and the resize filter all sit
    // on it.
    QWidget *m_column = nullptr;
    QBoxLayout *m_pair = nullptr;
    // Pointers only: the tiles are deleted through their Qt parents.
    QList<ScopeStateTile *> m_stateTiles;
    // Labels with their translation keys, added by keyed and read by retranslate.
    QList<QPair<QLabel *, QString>> m_texts;
    bool m_chipsUnder = false;
    // False until placeForWidth has run once, so its first call is not skipped.
    bool m_placed = false;
};
