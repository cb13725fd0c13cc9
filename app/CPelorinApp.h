#pragma once

#include <memory>

class MidiPortOpener;
class MidiTools;
class NL3Patch;
class PelorinDlg;

// The program: the user picks the synth's MIDI ports first; only when both
// are open are the patch and the main window made. At the end the patch goes
// before the transport, which closes its output before its input.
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

    const NL3Patch* Patch() const { return m_pPatch.get(); }
    const MidiTools* Midi() const { return m_pMidiTools.get(); }

private:
    std::unique_ptr<NL3Patch> m_pPatch;
    std::unique_ptr<MidiTools> m_pMidiTools;
    PelorinDlg* m_window = nullptr;  // while it runs
    MidiPortOpener& m_ports;
};
