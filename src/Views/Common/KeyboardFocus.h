#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;
class QRect;
class QScrollArea;
class QWidget;

namespace Quillmarten {

// Where the keyboard focus is, shown. The platform's style draws a control's focus indicator only
// once the user has moved the focus with Tab in that window; until then a key such as Down changes
// a control that does not look focused. The program's windows show it from their first moment.
namespace KeyboardFocus {

// From now on every window of the application shows its focused control as focused. Once is
// enough; later calls change nothing.
void showInEveryWindow();

// From now on Return and Enter press the focused button of every window that is not a dialog, as
// Space does and as the desktop's dialogs do: outside a dialog Qt gives them to no button. A
// dialog keeps its own rule, under which they are its default button's. A check box or a radio
// button is a setting rather than a button, and is left to Space. Once is enough.
void returnPressesTheFocusedButton();

// Whether `widget` shows itself as focused now: it has the focus, and its window shows focus.
bool isShown(const QWidget &widget);

// Paints the style's focus indicator over `area` of `widget` while isShown() holds.
void paintIndicator(QPainter &painter, const QWidget &widget, const QRect &area);
// The same as a line in the highlight colour just inside `area`, for an area as large as a whole
// list, which the style's indicator would tint all over.
void paintOutline(QPainter &painter, const QWidget &widget, const QRect &area);

// The controls inside `container` that Tab can reach now, in reading order: as its layouts place
// them, top to bottom and leading to trailing, whatever order they were made in. A control that
// takes the focus is one stop together with whatever it holds; other windows are left out.
QList<QWidget *> tabStops(const QWidget &container);

// Moves the keyboard focus of `window` on to the stop after the one that holds it, or back to the
// one before it, round from one end to the other; from outside the stops, to the first or the
// last. False, and the focus stays, when there is no stop.
bool moveFocus(const QWidget &window, const QList<QWidget *> &stops, bool next);

// Keeps the control that the keys give the focus inside `area` in view: the area scrolls as far
// as it takes to show it. A click leaves the area where it is: the control is under the pointer,
// and so does a focus that KeptFocus gives back: the control stands where the user left it.
void keepFocusInView(QScrollArea &area);

// Keeps the keyboard focus of `container`'s window on the control of `container` that held it,
// across a change that makes part of the container anew or takes it away. Made before the change,
// it notes that control and the container's others; when it goes, if the focus is no longer on
// a shown control inside the container, it hands the focus to the same control: the one left
// standing, else its successor of the same kind and name, else the one of the same kind at the same
// place among as many. When that control is gone, the nearest Tab stop after it that remains takes
// the focus, else the nearest one before it, such as the header of a card made anew. A control
// that showed its focus shows it again. A focus outside the container is left alone, and a window
// that is not active is not made active: only the control it gives the focus to when it next is.
class KeptFocus
{
public:
    explicit KeptFocus(QWidget &container);
    ~KeptFocus();

    KeptFocus(const KeptFocus &) = delete;
    KeptFocus &operator=(const KeptFocus &) = delete;

private:
    struct Control
    {
        QPointer<QWidget> widget;
        QByteArray kind; // the class
        QString name;    // object name, text and accessible name
        bool tabStop = false;
        // How many controls before it are of its kind, and of its kind and name.
        qsizetype ofItsKind = 0;
        qsizetype ofItsName = 0;
    };

    static QList<Control> controls(const QWidget &container);
    // The control among `now` that stands for `old`, one of `before`; `samePlace`: also the one
    // of its kind at its place, when its kind counts as many as before.
    static QWidget *successor(const Control &old, const QList<Control> &before, const QList<Control> &now,
                              bool samePlace);

    QPointer<QWidget> m_container;
    QPointer<QWidget> m_window;
    QList<Control> m_before;
    qsizetype m_focused = -1;
    Qt::FocusReason m_reason = Qt::OtherFocusReason;
};

} // namespace KeyboardFocus

} // namespace Quillmarten
