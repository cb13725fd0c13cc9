#include "CPelorinApp.h"

#include <QMessageBox>
#include <QString>

#include <string>
#include <utility>

#include "MidiDeviceDlg.h"
#include "MidiTools.h"
#include "NL3Patch.h"
#include "PelorinDlg.h"

namespace {

void ShowWarning(const std::string& text) {
    QMessageBox::warning(nullptr, QStringLiteral("Pelorin"), QString::fromStdString(text));
}

}  // namespace

CPelorinApp::CPelorinApp(MidiPortOpener& ports) : m_ports(ports) {}

CPelorinApp::~CPelorinApp() {
    m_pPatch.reset();
    m_pMidiTools.reset();
}

bool CPelorinApp::InitInstance() {
    std::unique_ptr<MidiOutDevice> out;
    std::unique_ptr<MidiInDevice> in;
    {
        MidiDeviceDlg devices(m_ports, nullptr);
        if (devices.exec() == QDialog::Accepted) {
            out = devices.TakeOutput();
            in = devices.TakeInput();
        }
    }
    m_pMidiTools = std::make_unique<MidiTools>(std::move(out), std::move(in), ShowWarning);
    if (!m_pMidiTools->IsOpen()) return false;

    // Seeds the generator, so only once the devices are chosen.
    m_pPatch = std::make_unique<NL3Patch>();
    PelorinDlg window(m_pPatch.get(), m_pMidiTools.get(), nullptr);
    window.exec();
    return false;
}
