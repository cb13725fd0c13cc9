#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "MidiPorts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// "Select MIDI devices": the user picks one MIDI input and one MIDI output
// device, and OK opens both.
//
//   RtMidiPorts ports;
//   MidiDeviceDlg dlg(ports);
//   dlg.exec();
//   auto midi = std::make_unique<MidiTools>(dlg.TakeOutput(), dlg.TakeInput(), reporter);
//
// OK stays disabled until both lists have a selection. Quit, Escape and the
// close box end the dialog as rejected with nothing opened. OK opens the
// output, then the input (also when the output failed), shows a message box
// for each failure, and ends the dialog as accepted whatever happened; a
// device that failed to open is simply not there to take.
//
// It opens with nothing selected, OK disabled and the focus on Quit. Under
// the buttons a line says what was found (and why a list is empty); Refresh
// lists the ports anew, and so does the dialog by itself when ports come or
// go while it is open, keeping what the user selected. A remembered choice
// can be preselected: when both are there, OK is enabled and takes the
// focus, so Enter takes them.
class MidiDeviceDlg : public QDialog {
    Q_OBJECT

public:
    // At start-up leaving the dialog ends the program, so its button says
    // "Quit"; opened from the running window it only keeps the ports in use,
    // and says "Cancel".
    enum class Opened { AtStart, WhileRunning };

    struct Message {
        QMessageBox::Icon icon = QMessageBox::Critical;
        QString caption;  // "Pelorin"
        QString text;     // e.g. "Problem opening MIDI Out device."
        QString detail;   // the MIDI system's reason, for the box's details
    };
    // Shows one message modally; tests put a function here that records it.
    using MessageReporter = std::function<void(QWidget* owner, const Message& message)>;

    // The ports are borrowed and must outlive the dialog.
    explicit MidiDeviceDlg(MidiPortOpener& ports, QWidget* parent = nullptr, Opened opened = Opened::AtStart);
    ~MidiDeviceDlg() override;

    // After exec(): the device that OK opened, handed over to the caller
    // (who closes it by destroying it). Null when it was not opened: the
    // dialog was cancelled, or opening failed, or it was taken already.
    std::unique_ptr<MidiOutDevice> TakeOutput();
    std::unique_ptr<MidiInDevice> TakeInput();

    void SetMessageReporter(MessageReporter report);

    // Selects the entries that stand for these ports, matched by name and
    // system, else by name alone; a port that is gone is not selected. When
    // both are found, the focus goes to OK.
    void Preselect(const MidiPortInfo& input, const MidiPortInfo& output);
    // The entries selected when OK was clicked.
    const MidiPortInfo& ChosenInput() const { return m_chosenIn; }
    const MidiPortInfo& ChosenOutput() const { return m_chosenOut; }

    // Lists the ports anew, keeping what is selected when it is still there.
    void Refresh();
    // How often the dialog looks whether ports came or went.
    static constexpr int kWatchIntervalMs = 1000;

private:
    void OnInitDialog();
    void OnSelChangeDevice();
    void OnBnClickedOk();
    void LayOut();
    void Report(const QString& text, const std::string& detail);
    void Fill(QComboBox* combo, const std::vector<MidiPortInfo>& ports, const MidiPortInfo* keep);
    void FitFoundLine();
    void UpdateFound();
    void WatchPorts();

    MidiPortOpener& m_ports;
    QPushButton* m_okButton;
    QPushButton* m_quitButton;
    QLabel* m_inputLabel;
    QComboBox* m_inputCombo;
    QLabel* m_outputLabel;
    QComboBox* m_outputCombo;
    QPushButton* m_refreshButton;
    QLabel* m_foundLabel;
    QTimer* m_watch;
    std::vector<MidiPortInfo> m_inputs;
    std::vector<MidiPortInfo> m_outputs;
    std::unique_ptr<MidiOutDevice> m_hMidiOut;
    std::unique_ptr<MidiInDevice> m_hMidiIn;
    MidiPortInfo m_chosenIn;
    MidiPortInfo m_chosenOut;
    MessageReporter m_report;
};
