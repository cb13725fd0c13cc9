#include "MidiDeviceDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "DialogUnits.h"

namespace {

const char* const kAppName = "Pelorin";

}  // namespace

MidiDeviceDlg::MidiDeviceDlg(MidiPortOpener& ports, QWidget* parent, Opened opened)
    : QDialog(parent),
      m_ports(ports),
      m_okButton(new QPushButton(QStringLiteral("OK"), this)),
      m_quitButton(new QPushButton(opened == Opened::AtStart ? QStringLiteral("Quit") : QStringLiteral("Cancel"), this)),
      m_inputLabel(new QLabel(QStringLiteral("Select a MIDI input device"), this)),
      m_inputCombo(new QComboBox(this)),
      m_outputLabel(new QLabel(QStringLiteral("Select a MIDI output device"), this)),
      m_outputCombo(new QComboBox(this)),
      m_refreshButton(new QPushButton(QStringLiteral("Refresh"), this)),
      m_foundLabel(new QLabel(this)),
      m_watch(new QTimer(this)),
      m_report([](QWidget* owner, const Message& message) {
          QMessageBox box(message.icon, message.caption, message.text, QMessageBox::Ok, owner);
          if (!message.detail.isEmpty()) box.setDetailedText(message.detail);
          box.exec();
      }) {
    setWindowTitle(QStringLiteral("Select MIDI devices"));
    // Title bar with a close box, no other window buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_quitButton->setObjectName(QStringLiteral("quitButton"));
    m_inputCombo->setObjectName(QStringLiteral("inputCombo"));
    m_outputCombo->setObjectName(QStringLiteral("outputCombo"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_foundLabel->setObjectName(QStringLiteral("foundLabel"));
    m_foundLabel->setWordWrap(true);
    m_foundLabel->setTextFormat(Qt::PlainText);
    m_foundLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_okButton->setDefault(true);
    // Enter must reach OK, never Refresh.
    m_refreshButton->setAutoDefault(false);

    setTabOrder(m_okButton, m_quitButton);
    setTabOrder(m_quitButton, m_inputCombo);
    setTabOrder(m_inputCombo, m_outputCombo);
    setTabOrder(m_outputCombo, m_refreshButton);

    LayOut();
    OnInitDialog();

    connect(m_okButton, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_inputCombo, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeDevice(); });
    connect(m_outputCombo, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeDevice(); });
    connect(m_refreshButton, &QPushButton::clicked, this, &MidiDeviceDlg::Refresh);
    m_watch->setInterval(kWatchIntervalMs);
    connect(m_watch, &QTimer::timeout, this, &MidiDeviceDlg::WatchPorts);
    m_watch->start();
}

MidiDeviceDlg::~MidiDeviceDlg() = default;

std::unique_ptr<MidiOutDevice> MidiDeviceDlg::TakeOutput() {
    return std::move(m_hMidiOut);
}

std::unique_ptr<MidiInDevice> MidiDeviceDlg::TakeInput() {
    return std::move(m_hMidiIn);
}

void MidiDeviceDlg::SetMessageReporter(MessageReporter report) {
    m_report = std::move(report);
}

// The template: 198 x 100 units; OK (7,79) and Quit (141,79) 50 x 14; the
// input label (7,7) 84 x 8 over its list (7,19) 184 wide; the output label
// (7,41) 90 x 8 over its list (7,54); each list drops to 300 units.
void MidiDeviceDlg::LayOut() {
    const DialogUnits du(font());
    const QFontMetrics metrics(font());

    m_okButton->setGeometry(du.X(7), du.Y(79), du.X(50), du.Y(14));
    m_quitButton->setGeometry(du.X(141), du.Y(79), du.X(50), du.Y(14));

    // A font wider than the template's must not cut the label texts off.
    const auto placeLabel = [&](QLabel* label, int x, int y, int width) {
        label->setGeometry(du.X(x), du.Y(y), std::max(du.X(width), label->sizeHint().width()),
                           std::max(du.Y(8), label->sizeHint().height()));
    };
    placeLabel(m_inputLabel, 7, 7, 84);
    placeLabel(m_outputLabel, 7, 41, 90);

    // A closed drop-down list is as high as its font makes it; the 300 units
    // are its height when dropped.
    const int comboHeight = m_inputCombo->sizeHint().height();
    const int visibleItems = std::max(1, (du.Y(300) - comboHeight) / (metrics.height() + 4));
    for (QComboBox* combo : {m_inputCombo, m_outputCombo}) combo->setMaxVisibleItems(visibleItems);
    m_inputCombo->setGeometry(du.X(7), du.Y(19), du.X(184), comboHeight);
    m_outputCombo->setGeometry(du.X(7), du.Y(54), du.X(184), comboHeight);

    // Added around the template: Refresh between OK and Quit, and the line
    // of what was found under the buttons, where the dialog grows for it.
    m_refreshButton->setGeometry(du.X(74), du.Y(79), du.X(50), du.Y(14));
    // Its height, and with it the dialog's, come with its text.
    m_foundLabel->setGeometry(du.X(7), du.Y(100), du.X(184), metrics.height());
}

// The line gets the height of the longest text it can show, so that every
// text shows whole and the dialog keeps one size while the texts change.
// Only the dialog's bottom edge moves for it.
void MidiDeviceDlg::FitFoundLine() {
    const DialogUnits du(font());
    const QFontMetrics metrics(m_foundLabel->font());
    const QRect room(0, 0, m_foundLabel->width(), 100 * metrics.height());
    int height = 0;
    const auto fit = [&](const QString& text) {
        height = std::max(height, metrics.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text).height());
    };
    fit(m_foundLabel->text());
    for (const bool alsa : {false, true})
        for (const bool jack : {false, true}) fit(QString::fromStdString(DescribeNoPorts({alsa, jack})));
    fit(QString::fromStdString(DescribeFound({true, true}, 999, 999)));
    m_foundLabel->resize(m_foundLabel->width(), height);
    setFixedSize(du.X(198), m_foundLabel->geometry().bottom() + 1 + du.Y(7));
}

void MidiDeviceDlg::OnInitDialog() {
    m_okButton->setEnabled(false);
    m_outputs = m_ports.Outputs();
    m_inputs = m_ports.Inputs();
    // The user chooses; nothing is selected unless a remembered choice is.
    Fill(m_outputCombo, m_outputs, nullptr);
    Fill(m_inputCombo, m_inputs, nullptr);
    UpdateFound();
    // The first tab stop that can take it: OK is disabled.
    m_quitButton->setFocus(Qt::OtherFocusReason);
}

namespace {

// The entry that stands for `port`: the very same port (two interfaces of
// one make differ only in ALSA's client and port numbers), else the same
// name on the same system, else the same name on another; ALSA's numbers
// change when a device is plugged in again.
int Find(const std::vector<MidiPortInfo>& ports, const MidiPortInfo& port) {
    int sameSystem = -1;
    int byName = -1;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (StablePortName(ports[i].name) != StablePortName(port.name)) continue;
        const int at = static_cast<int>(i);
        if (ports[i].api == port.api && ports[i].name == port.name) return at;
        if (ports[i].api == port.api && sameSystem < 0) sameSystem = at;
        if (byName < 0) byName = at;
    }
    return sameSystem >= 0 ? sameSystem : byName;
}

bool SameList(const std::vector<MidiPortInfo>& a, const std::vector<MidiPortInfo>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MidiPortInfo& x, const MidiPortInfo& y) {
        return x.name == y.name && x.api == y.api && x.label == y.label;
    });
}

}  // namespace

void MidiDeviceDlg::Fill(QComboBox* combo, const std::vector<MidiPortInfo>& ports, const MidiPortInfo* keep) {
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const MidiPortInfo& port : ports) combo->addItem(QString::fromStdString(port.label));
    combo->setCurrentIndex(keep != nullptr ? Find(ports, *keep) : -1);
}

void MidiDeviceDlg::Preselect(const MidiPortInfo& input, const MidiPortInfo& output) {
    m_inputCombo->setCurrentIndex(Find(m_inputs, input));
    m_outputCombo->setCurrentIndex(Find(m_outputs, output));
    // Enter then takes them.
    if (m_okButton->isEnabled()) m_okButton->setFocus(Qt::OtherFocusReason);
}

void MidiDeviceDlg::Refresh() {
    const auto selected = [](const QComboBox* combo, const std::vector<MidiPortInfo>& ports) {
        const int i = combo->currentIndex();
        return i >= 0 ? std::optional<MidiPortInfo>(ports[static_cast<std::size_t>(i)]) : std::nullopt;
    };
    const std::optional<MidiPortInfo> in = selected(m_inputCombo, m_inputs);
    const std::optional<MidiPortInfo> out = selected(m_outputCombo, m_outputs);
    m_inputs = m_ports.Inputs();
    m_outputs = m_ports.Outputs();
    Fill(m_inputCombo, m_inputs, in ? &*in : nullptr);
    Fill(m_outputCombo, m_outputs, out ? &*out : nullptr);
    OnSelChangeDevice();
    UpdateFound();
}

void MidiDeviceDlg::WatchPorts() {
    // Not while a list is dropped down: its entries would shift under the
    // mouse. The next look catches up.
    if (m_inputCombo->view()->isVisible() || m_outputCombo->view()->isVisible()) return;
    if (!SameList(m_ports.Inputs(), m_inputs) || !SameList(m_ports.Outputs(), m_outputs)) Refresh();
}

void MidiDeviceDlg::UpdateFound() {
    m_foundLabel->setText(QString::fromStdString(DescribeFound(m_ports.Systems(), m_inputs.size(), m_outputs.size())));
    FitFoundLine();
}

void MidiDeviceDlg::OnSelChangeDevice() {
    // A refresh can take a selection away again.
    m_okButton->setEnabled(m_outputCombo->currentIndex() >= 0 && m_inputCombo->currentIndex() >= 0);
}

void MidiDeviceDlg::OnBnClickedOk() {
    const int out = m_outputCombo->currentIndex();
    const int in = m_inputCombo->currentIndex();
    if (out < 0 || in < 0) return;

    m_watch->stop();
    m_chosenOut = m_outputs[static_cast<std::size_t>(out)];
    m_chosenIn = m_inputs[static_cast<std::size_t>(in)];
    std::string error;
    m_hMidiOut = m_ports.OpenOutput(m_chosenOut, error);
    if (!m_hMidiOut) Report(QStringLiteral("Problem opening MIDI Out device."), error);

    error.clear();
    m_hMidiIn = m_ports.OpenInput(m_chosenIn, error);
    if (!m_hMidiIn) Report(QStringLiteral("Problem opening MIDI In device."), error);

    accept();
}

void MidiDeviceDlg::Report(const QString& text, const std::string& detail) {
    Message message;
    message.icon = QMessageBox::Critical;
    message.caption = QString::fromLatin1(kAppName);
    message.text = text;
    message.detail = QString::fromStdString(detail);
    if (m_report) m_report(this, message);
}
