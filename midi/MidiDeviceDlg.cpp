#include "MidiDeviceDlg.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "DialogUnits.h"

namespace {

const char* const kAppName = "Pelorin";

}  // namespace

MidiDeviceDlg::MidiDeviceDlg(MidiPortOpener& ports, QWidget* parent)
    : QDialog(parent),
      m_ports(ports),
      m_okButton(new QPushButton(QStringLiteral("OK"), this)),
      m_quitButton(new QPushButton(QStringLiteral("Quit"), this)),
      m_inputLabel(new QLabel(QStringLiteral("Select a MIDI input device"), this)),
      m_inputCombo(new QComboBox(this)),
      m_outputLabel(new QLabel(QStringLiteral("Select a MIDI output device"), this)),
      m_outputCombo(new QComboBox(this)),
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
    m_okButton->setDefault(true);

    setTabOrder(m_okButton, m_quitButton);
    setTabOrder(m_quitButton, m_inputCombo);
    setTabOrder(m_inputCombo, m_outputCombo);

    LayOut();
    OnInitDialog();

    connect(m_okButton, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_inputCombo, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeDevice(); });
    connect(m_outputCombo, &QComboBox::currentIndexChanged, this, [this] { OnSelChangeDevice(); });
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

    setFixedSize(du.X(198), du.Y(100));
}

void MidiDeviceDlg::OnInitDialog() {
    m_okButton->setEnabled(false);
    m_outputs = m_ports.Outputs();
    m_inputs = m_ports.Inputs();
    for (const MidiPortInfo& port : m_outputs) m_outputCombo->addItem(QString::fromStdString(port.label));
    for (const MidiPortInfo& port : m_inputs) m_inputCombo->addItem(QString::fromStdString(port.label));
    // The user chooses; nothing is preselected.
    m_outputCombo->setCurrentIndex(-1);
    m_inputCombo->setCurrentIndex(-1);
}

void MidiDeviceDlg::OnSelChangeDevice() {
    if (m_outputCombo->currentIndex() >= 0 && m_inputCombo->currentIndex() >= 0) m_okButton->setEnabled(true);
}

void MidiDeviceDlg::OnBnClickedOk() {
    const int out = m_outputCombo->currentIndex();
    const int in = m_inputCombo->currentIndex();
    if (out < 0 || in < 0) return;

    std::string error;
    m_hMidiOut = m_ports.OpenOutput(m_outputs[static_cast<std::size_t>(out)], error);
    if (!m_hMidiOut) Report(QStringLiteral("Problem opening MIDI Out device."), error);

    error.clear();
    m_hMidiIn = m_ports.OpenInput(m_inputs[static_cast<std::size_t>(in)], error);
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
