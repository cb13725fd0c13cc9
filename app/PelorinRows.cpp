// The parameter list beyond showing values: locked rows, and moving through
// the rows by keyboard.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>

#include "ParamTable.h"
#include "PelorinDlg.h"
#include "RowNameLabel.h"
#include "RowSlider.h"
#include "ScrollPane.h"
#include "SoundSession.h"

// Label index is used directly as row index, so the labels must stay in row order. The marks are
// set before the check for m_lockCount, so they are right even while there is no count label.
void PelorinDlg::ShowLocks() {
    const nl3::Locks& locks = m_session->Locks();
    for (std::size_t row = 0; row < m_nameLabels.size(); ++row) m_nameLabels[row]->SetLocked(locks.test(row));
    if (m_lockCount == nullptr) return;
    const std::size_t count = locks.count();
    m_lockCount->setText(count == 0 ? QString() : QStringLiteral("%1 locked").arg(count));
    // With no locks the label is hidden as well as emptied; with three it reads "3 locked".
    m_lockCount->setVisible(count != 0);
}

void PelorinDlg::ShowCompareMarks() {
    const SoundDifferences differences = m_session->FromReference();
    // Starts with every row false and then passes every label its flag, so marks left from an
    // earlier comparison are cleared too. Differences in rows 2 and 5 mark those two labels and
    // unmark the rest.
    std::vector<bool> differs(m_nameLabels.size(), false);
    for (const int row : differences.rows)
        if (static_cast<std::size_t>(row) < differs.size()) differs[static_cast<std::size_t>(row)] = true;
    for (std::size_t row = 0; row < m_nameLabels.size(); ++row) m_nameLabels[row]->SetDiffers(differs[row]);
    if (m_diffCount == nullptr) return;
    const std::size_t count = differences.rows.size();
    m_diffCount->setText(count == 0 ? QString() : QStringLiteral("%1 differ").arg(count));
    m_diffCount->setVisible(count != 0);
}

// Asks the sliders themselves instead of keeping a current row, so there is no second record of
// the focus to update. The result is -1 when the focus is outside the sliders.
int PelorinDlg::FocusedRow() const {
    for (std::size_t row = 0; row < m_sliders.size(); ++row)
        if (m_sliders[row]->hasFocus()) return static_cast<int>(row);
    return -1;
}

// The row whose name label is at this point of the pane, or -1.
int PelorinDlg::RowAt(QPoint at) const {
    // A label's geometry is in the coordinates of its parent, the pane, and moves with scrolling,
    // so the point needs no scroll offset. Points beside a name, such as on a slider, match no
    // row.
    for (std::size_t row = 0; row < m_nameLabels.size(); ++row)
        if (m_nameLabels[row]->geometry().contains(at)) return static_cast<int>(row);
    return -1;
}

void PelorinDlg::OnPaneClicked(QPoint at) { m_session->ToggleLock(RowAt(at)); }

void PelorinDlg::OnPaneContextMenu(QPoint at, QPoint global) {
    const int row = RowAt(at);
    QMenu menu(this);
    // Off a row name, the row entries are left out and the menu holds just the two entries for all
    // locks.
    if (row >= 0) {
        QAction* revert = menu.addAction(QStringLiteral("Revert Row"), this, [this, row] { m_session->RevertRow(row); });
        // Greyed when the row already has the reference value, as reverting would change nothing.
        revert->setEnabled(m_session->Shown().Value(row) != m_session->Reference().Value(row));
        menu.addSeparator();
        const bool locked = m_session->Locks().test(static_cast<std::size_t>(row));
        menu.addAction(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"), this,
                       [this, row] { m_session->ToggleLock(row); });
        const nl3::Section section = nl3::kRows[static_cast<std::size_t>(row)].section;
        // The length is passed along with the pointer, so the title needs no terminating zero.
        const QString title = QString::fromLatin1(nl3::SectionTitle(section).data(),
                                                  static_cast<qsizetype>(nl3::SectionTitle(section).size()));
        // Changes a copy of the locks and hands it back in one SetLocks call, so the session gets
        // one change for the section, not one for each row. Locks in other sections keep their
        // state.
        const auto setSection = [this, section](bool on) {
            nl3::Locks locks = m_session->Locks();
            for (const int r : nl3::SectionRows(section)) locks.set(static_cast<std::size_t>(r), on);
            m_session->SetLocks(locks);
        };
        QAction* lockSection = menu.addAction(QStringLiteral("Lock Section %1").arg(title), this, [setSection] { setSection(true); });
        QAction* unlockSection =
            menu.addAction(QStringLiteral("Unlock Section %1").arg(title), this, [setSection] { setSection(false); });
        // Rows that carry no sound belong to no section.
        lockSection->setEnabled(section != nl3::Section::None);
        unlockSection->setEnabled(section != nl3::Section::None);
        menu.addSeparator();
    }
    // This and Unlock All apply to the whole list, whichever row was clicked.
    menu.addAction(QStringLiteral("Invert Locks"), this, [this] {
        nl3::Locks locks = m_session->Locks();
        m_session->SetLocks(locks.flip());
    });
    menu.addAction(QStringLiteral("Unlock All"), this, [this] { m_session->SetLocks({}); })
        ->setEnabled(m_session->Locks().any());
    menu.exec(global);
}

// Tab into the list: the first row the pane shows takes the focus.
void PelorinDlg::EnterList() {
    // A slider's y is negative once its top edge is scrolled above the pane, so a row cut off at
    // the top is passed over. With sliders at -12, 14 and 40, row 1 takes the focus.
    for (std::size_t row = 0; row < m_sliders.size(); ++row) {
        if (m_sliders[row]->y() >= 0) {
            FocusRow(static_cast<int>(row));
            return;
        }
    }
}

// The list is one tab stop: Tab from a row goes on from the pane's place in
// the tab order.
void PelorinDlg::LeaveList(bool forward) {
    QWidget* w = m_pane;
    // Walks the focus chain past the pane's own children and past widgets that are hidden,
    // disabled or take no Tab. The chain is a ring, so the walk ends at the pane itself at the
    // latest.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != m_pane && (m_pane->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(this) ||
                             !w->isEnabled()));
    w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Rows outside the list are ignored, so a step above the first row or below the last leaves the
// focus where it is. The row is scrolled into view before its slider takes the focus.
void PelorinDlg::FocusRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_sliders.size())) return;
    ShowRowInView(row);
    m_sliders[static_cast<std::size_t>(row)]->setFocus(Qt::TabFocusReason);
}

// Indexes without a check: the caller must pass a valid row, as FocusRow does.
void PelorinDlg::ShowRowInView(int row) {
    const QWidget* slider = m_sliders[static_cast<std::size_t>(row)];
    // Rows sit at their built places less the scroll offset, in the pane's
    // coordinates.
    const int top = m_nameLabels[static_cast<std::size_t>(row)]->y() - 5;
    // The row spans from 5 pixels above its label to 5 below its slider. In a pane 300 high, a
    // slider at 290 with height 20 ends at 315, so d becomes 15. A row that overruns both edges is
    // aligned by its top.
    const int bottom = slider->y() + slider->height() + 5;
    int d = 0;
    if (top < 0)
        d = top;
    else if (bottom > m_pane->height())
        d = bottom - m_pane->height();
    // Keeps the new offset between 0 and ScrollRange(). At offset 10 a wanted move of -25 becomes
    // -10. The max with 0 keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    d = std::clamp(d, -m_scrollPos, std::max(0, ScrollRange() - m_scrollPos));
    if (d == 0) return;
    ScrollBy(d);
    RepaintPane();
}
