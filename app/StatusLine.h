#pragma once

#include <QString>

class QLabel;
struct ExchangeResult;
struct PanicResult;
struct ReceivedSound;
struct SendReport;

// The main window's status pane and the one place where the outcome of a
// command becomes a sentence in it. A command shows what it is doing, then
// what came of it; a failure stays until the next command starts (the status
// timer leaves it in place), so it cannot pass for a finished command. The
// words are those of the command-line tool, made sentences.
class StatusLine {
public:
    // The pane appears with the status bar; until then texts are dropped.
    void SetPane(QLabel* pane) { m_pane = pane; }

    QString Text() const;
    bool ShowsFailure() const { return m_failure; }

    // A command starts: its text is painted at once, as the window is about
    // to block.
    void Busy(const QString& text);
    // A result that needs no repaint before the window goes back to its loop.
    void Show(const QString& text);
    void Fail(const QString& text);
    // A further failure after a command's own outcome: "Sent; not kept in
    // the library: ...".
    void AddFailure(const QString& text);
    // "Ready", unless a failure is showing.
    void Ready();
    // Paints what is shown now, before the window blocks or a box opens.
    void Paint();

    // The outcomes of the commands. Receive says nothing when a sound came:
    // the waiting text stays until "Ready".
    void Received(const ReceivedSound& received);
    void Sent(const SendReport& report);
    void Panicked(const PanicResult& panic);
    void Played(const ExchangeResult& played);

private:
    void Set(const QString& text, bool paintNow);

    QLabel* m_pane = nullptr;
    bool m_failure = false;
};
