/*
 * Keeps a live table of MIDI messages and shows the selected one whole as hex. Showing the window
 * switches the borrowed monitor on and starts a 100 ms timer; each tick drains what was recorded
 * into a table row and an entry of m_messages. The two grow and shrink together, because a row's
 * number is used as the index of its message. Closing takes a last drain before it stops the timer
 * and the recording.
 */
#include "MidiMonitorWindow.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

#include "SysExText.h"
#include "ToolWindow.h"

namespace {

constexpr std::size_t kFirstBytes = 8;
// A long session must not grow without end: the oldest rows go first.
constexpr int kMostRows = 5000;

QString Hex(std::span<const unsigned char> bytes) { return QString::fromStdString(HexLine(bytes)); }

}  // namespace

MidiMonitorWindow::MidiMonitorWindow(MidiMonitor& monitor, QWidget* parent)
    : QDialog(parent), m_monitor(monitor), m_start(MidiMonitor::Clock::now()), m_table(new QTableWidget(0, 4, this)),
      m_whole(new QPlainTextEdit(this)), m_note(new QLabel(this)) {
    setWindowTitle(QStringLiteral("MIDI Monitor"));
    setModal(false);
    m_table->setObjectName(QStringLiteral("monitorTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Time (ms)"), QStringLiteral("Direction"), QStringLiteral("Length"), QStringLiteral("First bytes")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_whole->setObjectName(QStringLiteral("monitorWhole"));
    m_whole->setReadOnly(true);
    m_whole->setPlaceholderText(QStringLiteral("Select a message to see all its bytes."));
    m_note->setTextFormat(Qt::PlainText);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_table);
    splitter->addWidget(m_whole);
    splitter->setStretchFactor(0, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* clear = buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ResetRole);
    connect(clear, &QPushButton::clicked, this, &MidiMonitorWindow::Clear);
    // The button goes through close(), so that closeEvent runs and ends the recording.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(m_note);
    layout->addWidget(buttons);
    ToolWindow::Install(this, QStringLiteral("monitor"), {620, 480});

    connect(m_table, &QTableWidget::itemSelectionChanged, this, &MidiMonitorWindow::ShowSelected);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &MidiMonitorWindow::Update);
}

// Covers a window destroyed without being closed: the monitor outlives it and would otherwise be
// left on.
MidiMonitorWindow::~MidiMonitorWindow() { m_monitor.Enable(false); }

void MidiMonitorWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_monitor.Enable(true);
    m_timer.start();
}

void MidiMonitorWindow::closeEvent(QCloseEvent* event) {
    // The last tick may be 100 ms old, so what came since then is taken into the table before the
    // timer stops.
    Update();
    m_timer.stop();
    m_monitor.Enable(false);
    QDialog::closeEvent(event);
}

void MidiMonitorWindow::Update() {
    const std::size_t dropped = m_monitor.Drain([this](const MidiMonitor::Message& m) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // Times count from the window's construction, so they run on across Clear and across
        // closing and showing it again.
        const double ms = std::chrono::duration<double, std::milli>(m.time - m_start).count();
        const std::span<const unsigned char> bytes(m.bytes);
        // span::first must not be asked for more bytes than there are, hence the min. The ellipsis
        // goes by the message's full length: 3 bytes appear whole, while 11 give the first 8 and
        // the ellipsis.
        const QString first = Hex(bytes.first(std::min(kFirstBytes, bytes.size()))) +
                              (m.length > kFirstBytes ? QStringLiteral(" \u2026") : QString());
        const QStringList cells{QString::number(ms, 'f', 1), m.sent ? QStringLiteral("out") : QStringLiteral("in"),
                                QString::number(m.length), first};
        for (int column = 0; column < cells.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        m_messages.push_back(m);
    });
    m_dropped += dropped;
    // Trimming waits until the drain is done, so 5,003 rows lose their first three here. Each row
    // goes with its message to keep row numbers and indexes equal.
    while (m_table->rowCount() > kMostRows) {
        m_table->removeRow(0);
        m_messages.erase(m_messages.begin());
    }
    if (dropped != 0) m_table->scrollToBottom();
    // The count adds up over all drains since the last Clear, not just this one.
    m_note->setText(m_dropped == 0 ? QString()
                                   : QStringLiteral("%1 messages came too fast to be shown.").arg(m_dropped));
    if (!m_messages.empty()) m_table->scrollToBottom();
}

void MidiMonitorWindow::ShowSelected() {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty()) {
        m_whole->clear();
        return;
    }
    const MidiMonitor::Message& m = m_messages[static_cast<std::size_t>(selected.front()->row())];
    QString text = Hex(m.bytes);
    // The monitor may hold fewer bytes than the message had; the note then gives both counts.
    if (m.length > m.bytes.size())
        text += QStringLiteral("\n(%1 of its %2 bytes are shown)").arg(m.bytes.size()).arg(m.length);
    m_whole->setPlainText(text);
}

void MidiMonitorWindow::Clear() {
    // Drains first, so that messages still waiting in the monitor do not turn up in the emptied
    // table at the next tick. Whatever this adds to m_dropped is zeroed below.
    Update();
    m_table->setRowCount(0);
    m_messages.clear();
    m_dropped = 0;
    m_note->clear();
    m_whole->clear();
}
