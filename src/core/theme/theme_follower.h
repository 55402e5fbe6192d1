#pragma once

#include <QtCore/QObject>

#include <functional>
#include <initializer_list>
#include <vector>

class QColor;
class QEvent;
class QWidget;
class ThemeData;

// Re-runs a widget's refresh once on the event loop's next pass after each
// ThemeContextX::apply (all palette events of one apply give one call), and
// whenever schedule() asks, e.g. on a language change. Deferred, so a refresh
// may rebuild the widget's children while Qt still sends palette events.
// After an apply a hidden widget's refresh runs in a later pass, a few per
// pass, or when the widget is shown, whichever comes first.
class ThemeFollower final : public QObject
{
public:
    ThemeFollower(QWidget *widget, std::function<void()> refresh);
    void schedule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run();

    std::function<void()> m_refresh;
    quint64 m_generation = 0;
    bool m_pending = false;
};

// Keeps a widget's copy of the theme the applied one: after each switch the
// copy takes the new theme and the widget repaints, so what it paints and
// what it makes later (result cards, rows) are in the new colours; then
// runs after, for a widget that styles itself from the copy.
void keepThemeCurrent(QWidget *widget, ThemeData &theme, std::function<void()> then = {});

// The same for single colours a widget copied from the applied theme: after
// each switch each one that is a role of the theme it was taken from becomes
// that role of the new theme (a fill role; foreground marks text and icon
// colours), and the widget repaints. The colours must outlive the widget's
// children, as members of the widget do.
void keepColorsCurrent(QWidget *widget, std::vector<QColor *> colors, bool foreground = false);

// Paints each widget's background in a colour of the applied theme (the
// surface unless color says otherwise), read at every paint. A page root
// that fills itself this way instead of with its own style sheet follows a
// switch without a new sheet, which would re-polish everything below it.
void paintThemeBackground(std::initializer_list<QWidget *> widgets,
                          std::function<QColor(const ThemeData &)> color = {});
