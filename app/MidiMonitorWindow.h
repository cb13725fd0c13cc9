#pragma once

#include <QDialog>
#include <QTimer>

#include <vector>

#include "MidiMonitor.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;

// MIDI > Monitor: every message sent to the synth and received from it,
// live, so that a user whose synth does not answer can see what happened:
// time, direction, length and first bytes, and the whole message as hex on
// selection. Records from the transport's monitor while it is open.
class MidiMonitorWindow : public QDialog {
    Q_OBJECT
public:
    // The monitor is borrowed and must outlive the window.
    MidiMonitorWindow(MidiMonitor& monitor, QWidget* parent);
    ~MidiMonitorWindow() override;

    MidiMonitorWindow(const MidiMonitorWindow&) = delete;
    MidiMonitorWindow& operator=(const MidiMonitorWindow&) = delete;

    // Takes what was recorded since the last look (the window's own timer
    // does this ten times a second).
    void Update();
    QTableWidget* Table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowSelected();
    void Clear();

    MidiMonitor& m_monitor;
    MidiMonitor::Clock::time_point m_start;
    std::vector<MidiMonitor::Message> m_messages;
    std::size_t m_dropped = 0;
    QTableWidget* m_table;
    QPlainTextEdit* m_whole;
    QLabel* m_note;
    QTimer m_timer;
};
