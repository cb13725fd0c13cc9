// The main window's side of the library's lists: the Lists window, and stepping
// through a list with Next and Previous.
#include <QStringList>

#include "LibraryService.h"
#include "ListStepper.h"
#include "ListsWindow.h"
#include "OutcomeText.h"
#include "PelorinCore.h"
#include "PelorinDlg.h"
#include "SoundChooser.h"
#include "SoundSession.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The window is built on the first call and kept in m_listsWindow, so later calls bring the same
// one back with its state. Passing this as parent makes Qt delete it together with the main
// window.
void PelorinDlg::ShowLists() {
    // A false result ends the command before any window is created or shown.
    if (!LibraryOpenOrSay()) return;
    if (m_listsWindow == nullptr) {
        m_listsWindow = new ListsWindow(*m_session, m_core.Stepper(), m_core.ListSender(), this);
        // Both signals end in LoadChosen; the flag is what separates a plain load (false) from
        // load and send (true).
        connect(m_listsWindow, &ListsWindow::loadSound, this, [this](qint64 id) { LoadChosen(id, false); });
        connect(m_listsWindow, &ListsWindow::loadAndSendSound, this, [this](qint64 id) { LoadChosen(id, true); });
    }
    m_listsWindow->show();
    m_listsWindow->raise();
    m_listsWindow->activateWindow();
}

// Nothing is returned, so a caller such as StepList learns whether a list was chosen by reading
// the stepper's ListName() afterwards.
void PelorinDlg::ChooseStepList() {
    const LibraryResult<std::vector<SoundListInfo>> lists = m_session->Library().Lists();
    // The failure test comes first because a failed result has no vector to ask for empty(). Both
    // cases end here, and the text tells them apart.
    if (!lists || lists->empty()) {
        const QString text = lists ? QStringLiteral("The library has no list yet: make one in Library > Lists, or "
                                                    "with Add to List in the Library window or on the map.")
                                   : QStringLiteral("No list to step through: ") + Text(lists.error().message);
        m_status.Fail(text);
        m_warn(text);
        ArmStatusTimer();
        return;
    }
    QStringList names;
    // The labels keep the order of lists, so the picked index fits both. A list Pads with 12
    // sounds reads "Pads (12)".
    for (const SoundListInfo& list : *lists) names << QStringLiteral("%1 (%2)").arg(Text(list.name)).arg(list.count);
    const std::optional<std::size_t> pick =
        SoundChooser::Choose(this, QStringLiteral("Step through which list?"), names,
                             {QStringLiteral("Step Through List"), QStringLiteral("Step Through"),
                              QStringLiteral("list"), QStringLiteral("lists")});
    // Without a pick, the stepper and the status line stay as they were.
    if (!pick) return;
    // Taken from the list record, not from the label, which also carries the count.
    const std::string name = (*lists)[*pick].name;
    if (const LibraryResult<void> chosen = m_core.Stepper().Choose(name); !chosen) {
        m_status.Fail(Text(outcome::Sentence(chosen.error().message)));
    } else {
        if (m_listsWindow != nullptr) m_listsWindow->ChooseList(Text(name));
        m_status.Show(QStringLiteral("List %1: Next in List plays its first sound").arg(Text(name)));
    }
    ArmStatusTimer();
}

void PelorinDlg::StepList(bool next) {
    ListStepper& stepper = m_core.Stepper();
    // The first step without a list asks for one. The second test stops when that ended without a
    // choice; otherwise the step goes on at once in the new list.
    if (stepper.ListName().empty()) {
        ChooseStepList();
        if (stepper.ListName().empty()) return;
    }
    m_status.Busy(QStringLiteral("Sending..."));
    const ListStep step = next ? stepper.Next() : stepper.Previous();
    // Built after the step, so the position is the new one: moving from 3 to 4 in a list Pads of
    // 12 gives "List Pads: 4 of 12".
    const QString where = QStringLiteral("List %1: %2 of %3")
                              .arg(Text(stepper.ListName()))
                              .arg(stepper.Position())
                              .arg(stepper.Sounds().size());
    // The order matters: the error is read only if loading failed, and step.sent is dereferenced
    // only after a step that both loaded and moved.
    if (!step.loaded) {
        m_status.Fail(QStringLiteral("Not loaded: ") + Text(step.loaded.error().message));
    } else if (!step.moved) {
        m_status.Show(where + (next ? QStringLiteral(", the end of the list") : QStringLiteral(", the start of the list")));
    } else {
        m_status.Sent(*step.sent);
        // The position replaces the message of the send only when no failure is showing, so a send
        // error stays readable.
        if (!m_status.ShowsFailure()) m_status.Show(where);
    }
    ArmStatusTimer();
}
