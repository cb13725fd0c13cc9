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
class MidiDeviceDlg : public QDialog {
    Q_OBJECT

public:
    struct Message {
        QMessageBox::Icon icon = QMessageBox::Critical;
        QString caption;  // "Pelorin"
        QString text;     // e.g. "Problem opening MIDI Out device."
        QString detail;   // the MIDI system's reason, for the box's details
    };
    // Shows one message modally; tests put a function here that records it.
    using MessageReporter = std::function<void(QWidget* owner, const Message& message)>;

    // The ports are borrowed and must outlive the dialog.
    explicit MidiDeviceDlg(MidiPortOpener& ports, QWidget* parent = nullptr);
    ~MidiDeviceDlg() override;

    // After exec(): the device that OK opened, handed over to the caller
    // (who closes it by destroying it). Null when it was not opened: the
    // dialog was cancelled, or opening failed, or it was taken already.
    std::unique_ptr<MidiOutDevice> TakeOutput();
    std::unique_ptr<MidiInDevice> TakeInput();

    void SetMessageReporter(MessageReporter report);

private:
    void OnInitDialog();
    void OnSelChangeDevice();
    void OnBnClickedOk();
    void LayOut();
    void Report(const QString& text, const std::string& detail);

    MidiPortOpener& m_ports;
    QPushButton* m_okButton;
    QPushButton* m_quitButton;
    QLabel* m_inputLabel;
    QComboBox* m_inputCombo;
    QLabel* m_outputLabel;
    QComboBox* m_outputCombo;
    std::vector<MidiPortInfo> m_inputs;
    std::vector<MidiPortInfo> m_outputs;
    std::unique_ptr<MidiOutDevice> m_hMidiOut;
    std::unique_ptr<MidiInDevice> m_hMidiIn;
    MessageReporter m_report;
};
