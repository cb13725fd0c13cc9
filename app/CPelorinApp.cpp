#include "CPelorinApp.h"

#include "DeviceChoice.h"

#include <QMessageBox>
#include <QString>

#include <ctime>
#include <string>
#include <utility>

#include "LibraryPath.h"
#include "MidiDeviceDlg.h"
#include "MidiTools.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "PelorinCore.h"

namespace {

void ShowWarning(const std::string& text) {
    QMessageBox::warning(nullptr, QStringLiteral("Pelorin"), QString::fromStdString(text));
}

}  // namespace

CPelorinApp::CPelorinApp(MidiPortOpener& ports) : m_ports(ports) {}

CPelorinApp::~CPelorinApp() = default;

bool CPelorinApp::InitInstance() {
    std::unique_ptr<MidiOutDevice> out;
    std::unique_ptr<MidiInDevice> in;
    DeviceChoice::Ports chosen = DeviceChoice::Load();
    {
        MidiDeviceDlg devices(m_ports, nullptr);
        if (DeviceChoice::OpenWithLast()) devices.Preselect(chosen.input, chosen.output);
        if (devices.exec() == QDialog::Accepted) {
            out = devices.TakeOutput();
            in = devices.TakeInput();
            chosen = {devices.ChosenInput(), devices.ChosenOutput()};
        }
    }
    // A MIDI fault that comes as a message box is said in the window's
    // status bar too, before the box opens, once there is a window.
    m_pMidiTools = std::make_unique<MidiTools>(std::move(out), std::move(in), [this](const std::string& text) {
        if (m_window != nullptr)
            m_window->Warn(QString::fromStdString(text));
        else
            ShowWarning(text);
    });
    if (!m_pMidiTools->IsOpen()) return false;
    DeviceChoice::Save(chosen);

    SessionSettings settings;
    // The sessions and the library, which the windows are views of; the
    // random draws start from the calendar time once the devices are chosen.
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    PelorinCore core(now, *m_pMidiTools, settings, now);
    core.OpenLibrary(DefaultLibraryPath());
    PelorinDlg window(core, nullptr);
    window.SetDevices(&m_ports, chosen);
    m_window = &window;
    window.exec();
    m_window = nullptr;
    return false;
}
