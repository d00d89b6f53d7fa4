#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QEvent;
class QWidget;

namespace dorvane {

// The one door through which everything that arrives in the window on its
// own enters: a live folder's scan (and the batch it starts) or the reason
// a live poll could not scan, a run's progress flush and its slices, a run's end, the status tick and the
// autosave of a run, a heat-map gridding that finished, a run-end or
// live-stop export's report and its box, a spectrum read aside, a shown
// point's simulated spectra worked out on the pool, and a spectrum problem
// told after the step that met it.
//
// The rule: while any modal widget or popup of the application is open (a
// message box, a file or folder chooser, an input dialog, a plot's own
// dialogs, the settings and Viewer Settings dialogs, a menu, a modal
// progress dialog), the gate holds what arrives; the step that opened the
// widget decides on what the widget shows, so nothing may change under it.
// When the last such widget closes, the gate applies what it held, once
// each, in the order it arrived. An arrival that is only worth its newest
// instance (a flush, a redraw, a scan of the whole folder, a tick) replaces
// the one of its kind that waits, and takes its place at the end; the rest
// (a run's end, an export's report) are each applied.
//
// What a step the user started waits for is not an arrival: the step takes
// it itself. The abort waits for the analysis thread and then takes the
// run's end with applyNow, under its own busy dialog; the settings dialog's
// Save takes the end of a run whose thread ended while the dialog was open;
// a computation the user started behind its own progress dialog (a
// spectrum's chi-square, a workbook export, an update check) receives its
// completion directly. The analysis threads post into their mailboxes at
// any time; the gate acts on the GUI thread, where those deliveries are
// applied. The message log takes console lines as they come: it only adds
// text, nothing a question decides on.
//
// A widget counts from the moment it is shown modal or as a popup until it
// is hidden or destroyed, also when its modality is changed while it is
// open; a dialog shown with setModal(true) and show() is held for as long as
// it is visible. Each widget is judged by its own visibility and by how it
// was last shown, never by Qt's record of the active modal widget: a dialog
// whose modality was dropped while it was open stays in that record until
// it is destroyed, also once it is hidden or shown again without modality.
// The windows already open when the gate begins to watch count as they are
// then. The "last one closed" moment is found by watching the application's
// Hide, Close and destruction of such widgets, re-checked on a zero-delay
// timer, since a widget hides before the step that opened it goes on.
//
// GUI thread only.
class ArrivalGate : public QObject {
public:
    // What a newer arrival of a kind does to one of the same kind that waits.
    enum class Repeats {
        EachApplied,    // both are applied, in order
        NewestApplied,  // the newer replaces the older, at the end of the line
    };

    explicit ArrivalGate(QObject* parent = nullptr);
    ~ArrivalGate() override;

    ArrivalGate(const ArrivalGate&) = delete;
    ArrivalGate& operator=(const ArrivalGate&) = delete;

    // Applies `apply` at once when nothing holds the gate (after what it
    // still held), otherwise keeps it until the last modal widget or popup
    // closes. An arrival that comes while another is being applied waits
    // for it to end.
    void admit(const std::string& kind, Repeats repeats, std::function<void()> apply);

    // A step the user started takes what it waits for: the held arrivals of
    // `kind` are applied now, in order, whatever is open.
    void applyNow(const std::string& kind);

    // True while a modal widget or popup of the application is open.
    bool holding() const;

    // The kinds of the arrivals held, oldest first.
    std::vector<std::string> heldKinds() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        std::string kind;
        std::function<void()> apply;
    };

    // Applies what is held, oldest first, for as long as nothing holds the gate.
    void releaseHeld();
    void watchShown(QWidget* widget);

    std::deque<Held> m_held;
    // The windows shown since the gate watches, and whether each was modal
    // or a popup when it was last shown: such a window counts while visible.
    struct Shown {
        QPointer<QWidget> widget;
        bool asksUser = false;
    };
    std::vector<Shown> m_shown;
    QTimer m_recheck;
    bool m_releasing = false;
};

}  // namespace dorvane
