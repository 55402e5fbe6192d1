#pragma once

#include "features/meeting/ui/widgets/utterance_list_model.h"

#include <QtCore/QHash>
#include <QtWidgets/QStyledItemDelegate>

class ProviderContainer;
class QPlainTextEdit;
class QToolButton;

// A row's 28 px icon button (copy, edit, confirm, cancel); the icon in the
// hint colour unless one is given.
QToolButton *utteranceActionButton(QWidget *parent, const QString &key, const QString &icon, const QString &tip,
                                   const QColor &color = {});

// The edit field of a line with its confirm and cancel buttons; an item
// view's persistent editor over the row's text.
class UtteranceEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtteranceEditor)

public:
    UtteranceEditor(ProviderContainer &container, const QString &id, QWidget *parent = nullptr);
    ~UtteranceEditor() override;

    QString id() const { return m_id; }
    QString text() const;
    void setText(const QString &text);
    void setBusy(bool busy);

Q_SIGNALS:
    void textEdited(const QString &text);
    void confirmed(const QString &text);
    void cancelled();

private:
    QString m_id;
    QPlainTextEdit *m_field = nullptr;
    QToolButton *m_confirm = nullptr;
    QToolButton *m_cancel = nullptr;
};

// Paints one transcript row: the start time, the speaker bar, the header
// (name, sequence, edited, busy or unidentified marks), the text (a partial
// one behind a fading caret) and the translation line. Row heights are
// cached by line and width, and a partial line is measured whole, so the
// reveal never moves the rows below it.
class UtteranceDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UtteranceDelegate)

public:
    static constexpr int kActionSize = 28;
    static constexpr int kEditorHeight = 84;

    UtteranceDelegate(ProviderContainer &container, const UtteranceListModel *model, QObject *parent = nullptr);
    ~UtteranceDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // A row's height without laying out its text: the measured one when the
    // row was measured at this width in this state, else a guess from the
    // text's length.
    int estimate(int width, const QFont &font, const QWidget *widget, const UtteranceItem &item,
                 const UtteranceRowView &view) const;
    // Where a final row's copy and edit buttons stand within its rectangle.
    static QRect actionsRect(const QRect &row);
    // Heights are measured again (another meeting, font or theme).
    void clearMeasures() { m_heights.clear(); }
    // Rows take the width of this view's viewport.
    void setView(const QAbstractItemView *view) { m_view = view; }
    void setCaretOpacity(double opacity) { m_caretOpacity = opacity; }
    void setSpinAngle(int angle) { m_spinAngle = angle; }

Q_SIGNALS:
    void editConfirmed(const QString &id, const QString &text);
    void editCancelled(const QString &id);
    void draftEdited(const QString &id, const QString &text);

protected:
    // The editor handles its own keys and focus; an item view's defaults
    // (commit on focus out, close on Escape) do not apply to it.
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    struct Measure
    {
        int width = 0;
        QString text;
        QString translated;
        UtteranceRowView::Translation translation = UtteranceRowView::Translation::none;
        bool actions = false;
        bool editing = false;
        int height = 0;
        qreal naturalWidth = -1; // of the text on one line, whatever the width
    };

    int measure(int width, const QFont &font, const QWidget *widget, const UtteranceItem &item,
                const UtteranceRowView &view) const;
    static bool fits(const Measure &cached, int width, const UtteranceItem &item, const UtteranceRowView &view);
    const UtteranceListModel *modelOf(const QModelIndex &index) const;

    ProviderContainer &m_container;
    const UtteranceListModel *m_model;
    const QAbstractItemView *m_view = nullptr;
    mutable QHash<QString, Measure> m_heights;
    double m_caretOpacity = 1.0;
    int m_spinAngle = 0;
};
