#pragma once

#include <memory>

class MidiPortOpener;
class MidiTools;
class PelorinDlg;

// The program: the user picks the synth's MIDI ports first; only when both
// are open are the session and the main window made. At the end the
// transport closes its output before its input.
class CPelorinApp {
public:
    explicit CPelorinApp(MidiPortOpener& ports);
    ~CPelorinApp();

    CPelorinApp(const CPelorinApp&) = delete;
    CPelorinApp& operator=(const CPelorinApp&) = delete;

    // Runs the device dialog and then, if both ports opened, the main window
    // until it closes. Returns false in every case: there is no message loop
    // left to run afterwards.
    bool InitInstance();

    const MidiTools* Midi() const { return m_pMidiTools.get(); }
    // The main window while it runs, else null.
    const PelorinDlg* Window() const { return m_window; }

private:
    std::unique_ptr<MidiTools> m_pMidiTools;
    PelorinDlg* m_window = nullptr;  // while it runs
    MidiPortOpener& m_ports;
};
