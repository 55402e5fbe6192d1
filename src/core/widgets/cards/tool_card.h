#pragma once

#include "core/widgets/cards/tappable_card.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class ThemeData;

// A 180-wide tile of a tool catalogue; the whole card reacts to a click.
class ToolCard final : public TappableCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolCard)

public:
    ToolCard(const QString &icon, const QString &title, const QString &description, std::function<void()> onTap,
             const std::optional<QString> &semanticLabel = std::nullopt, int width = 180, QWidget *parent = nullptr);
    ~ToolCard() override;

    QString title() const { return m_title; }
    QString description() const { return m_description; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_iconName;
    QString m_title;
    QString m_description;
    QLabel *m_icon = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
};

// The search query above a tool catalogue. No screen places one yet, so
// every section shows all its tools; a scope is an ancestor widget.
class ToolCatalogSearchScope final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolCatalogSearchScope)

public:
    explicit ToolCatalogSearchScope(const QString &query, QWidget *parent = nullptr);
    ~ToolCatalogSearchScope() override;

    QString query() const { return m_query; }
    // The query of the nearest enclosing scope; empty without one.
    static QString queryOf(const QWidget *context);
    // The tools of one section that stay visible: all of them for an empty
    // query, else those whose title or description holds the query (or all
    // when the section title does).
    static std::vector<ToolCard *> visibleTools(const QWidget *context, const QString &sectionTitle,
                                                const std::vector<ToolCard *> &tools);

private:
    QString m_query;
};

// A titled group of tool cards, wrapped 16 apart. Without visible tools the
// whole section, header included, takes no space.
class ToolSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolSection)

public:
    // Takes over the tool cards.
    ToolSection(const QString &title, const QString &icon, const QColor &accent, std::vector<ToolCard *> tools,
                QWidget *parent = nullptr);
    ~ToolSection() override;

    // Applies the enclosing search scope; call after the section is placed.
    void refreshVisibleTools();
    int visibleToolCount() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString m_title;
    QString m_iconName;
    QColor m_accent;
    // The theme the accent is a colour of; a switch maps it to the same role.
    std::shared_ptr<const ThemeData> m_accentTheme;
    std::vector<ToolCard *> m_tools;
    QWidget *m_header = nullptr;
    bool m_hiddenByScope = false;
    QLabel *m_icon = nullptr;
    QLabel *m_titleLabel = nullptr;
};
