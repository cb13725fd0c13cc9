#include "CPelorinApp.h"

#include "DeviceChoice.h"

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "LibraryPath.h"
#include "MidiDeviceDlg.h"
#include "MidiTools.h"
#include "PelorinDlg.h"
#include "SessionSettings.h"
#include "SoundLibrary.h"
#include "SoundSession.h"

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

    // The random draws start from the calendar time once the devices are chosen.
    SessionSettings settings;
    SoundSession session(static_cast<std::uint32_t>(std::time(nullptr)), *m_pMidiTools, settings);
    LibraryResult<std::unique_ptr<SoundLibrary>> library = SoundLibrary::Open(DefaultLibraryPath());
    if (library)
        session.SetLibrary(std::move(*library));
    else
        session.SetLibrary(nullptr, library.error().message);
    PelorinDlg window(&session, nullptr);
    window.SetDevices(&m_ports, chosen);
    m_window = &window;
    window.exec();
    m_window = nullptr;
    return false;
}
