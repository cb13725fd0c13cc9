// Hearing the sound against another: Compare with the reference, the list
// of differences, and the Morph window.
#include <QLabel>

#include "DifferencesWindow.h"
#include "LibraryWindow.h"
#include "MorphSession.h"
#include "MorphWindow.h"
#include "OutcomeText.h"
#include "PelorinCore.h"
#include "PelorinDlg.h"
#include "SoundSession.h"

void PelorinDlg::OnCompare() {
    m_status.Busy(QStringLiteral("Sending\u2026"));
    const SoundSession::CompareResult compared = m_session->ToggleCompare();
    if (!compared.sent.Ok()) {
        m_status.Fail(QString::fromStdString(outcome::Sentence(outcome::NotSent(compared.sent))));
    } else if (compared.held == SoundSession::Held::Reference) {
        m_status.Show(QStringLiteral("The reference \"%1\" is on the synth (Ctrl+T: your sound)")
                          .arg(QString::fromStdString(m_session->Reference().Name()).trimmed()));
    } else {
        m_status.Show(QStringLiteral("Your sound is on the synth (Ctrl+T: the reference)"));
    }
    ArmStatusTimer();
}

void PelorinDlg::ShowDifferences() {
    if (m_differencesWindow == nullptr) m_differencesWindow = new DifferencesWindow(*m_session, this);
    m_differencesWindow->show();
    m_differencesWindow->raise();
    m_differencesWindow->activateWindow();
}

void PelorinDlg::ShowMorph() {
    if (m_morphWindow == nullptr) {
        // The morph outlives its window: A, B and the place stay for the
        // next time it opens.
        m_morphWindow = new MorphWindow(*m_session, m_core.Morph(), [this] {
            return m_libraryWindow != nullptr ? m_libraryWindow->SelectedIds() : std::vector<SoundId>{};
        }, this);
    }
    m_morphWindow->show();
    m_morphWindow->raise();
    m_morphWindow->activateWindow();
}
