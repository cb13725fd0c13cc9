/*
 * Turns the results of commands into status text and remembers whether that text is a failure. The
 * outcome methods choose between Show, which clears the failure flag, and Fail, which sets it;
 * Ready checks the flag before it replaces the text. All text passes through Set, which does
 * nothing without a pane, though the flag still changes.
 */
#include "StatusLine.h"

#include <QLabel>

#include "OutcomeText.h"
#include "SoundSession.h"

namespace {

QString Words(const std::string& text) { return QString::fromStdString(outcome::Sentence(text)); }

}  // namespace

QString StatusLine::Text() const { return m_pane != nullptr ? m_pane->text() : QString(); }

void StatusLine::Set(const QString& text, bool paintNow) {
    if (m_pane == nullptr) return;
    m_pane->setText(text);
    // Paints synchronously, without waiting for the event loop.
    if (paintNow) m_pane->repaint();
}

void StatusLine::Busy(const QString& text) {
    m_failure = false;
    Set(text, true);
}

void StatusLine::Show(const QString& text) {
    m_failure = false;
    Set(text, false);
}

void StatusLine::Fail(const QString& text) {
    Set(text, false);
    m_failure = true;
}

// Joins onto the text already shown, so it must come after the command's own outcome. The whole
// line then counts as a failure, even if it began with "Sent".
void StatusLine::AddFailure(const QString& text) {
    const QString shown = Text();
    Fail(shown.isEmpty() ? text : shown + QStringLiteral("; ") + text);
}

void StatusLine::Paint() {
    if (m_pane != nullptr) m_pane->repaint();
}

void StatusLine::Ready() {
    // "Ready" over a failure would make a failed command look finished.
    if (!m_failure) Show(QStringLiteral("Ready"));
}

void StatusLine::Received(const ReceivedSound& received) {
    // Both are needed for silence: an Ok result without a sound is still reported.
    if (received.result.Ok() && received.sound) return;
    const std::string problem = outcome::Dump(received.result);
    // Nothing shown was replaced: a sound came that could not be taken.
    const bool cameButUnusable = received.result.outcome == Outcome::Damaged || received.result.outcome == Outcome::NotASound;
    Fail(Words(cameButUnusable ? problem + "; nothing changed" : problem));
}

void StatusLine::Sent(const SendReport& report) {
    // A verification outranks the plain send result, which is looked at only when none was made.
    if (report.verified) {
        const std::string problem = outcome::Verify(*report.verified);
        if (problem.empty())
            Show(QStringLiteral("Sent and verified"));
        else
            Fail(Words(problem));
    } else if (report.sent.Ok()) {
        Show(QStringLiteral("Sent"));
    } else {
        Fail(Words(outcome::NotSent(report.sent)));
    }
    // Comes last because it appends: a good send with a failed note keeps "Sent" and adds the
    // note's problem after a semicolon.
    if (report.played && !report.played->Ok()) AddFailure(QString::fromStdString(outcome::NoteNotSent(*report.played)));
}

void StatusLine::Panicked(const PanicResult& panic) {
    // An empty problem leaves the line and its failure flag as they were.
    if (const std::string problem = outcome::Panic(panic); !problem.empty()) Fail(Words(problem));
}

void StatusLine::Played(const ExchangeResult& played) {
    if (played.Ok())
        Show(QStringLiteral("Played"));
    else
        Fail(Words(outcome::NoteNotSent(played)));
}
