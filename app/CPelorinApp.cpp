#include "CPelorinApp.h"

#include "DeviceChoice.h"

#include <QMessageBox>
#include <QStandardPaths>
#include <QString>

#include <string>
#include <utility>

#include "MidiDeviceDlg.h"
#include "MidiTools.h"
#include "NL3Patch.h"
#include "PelorinDlg.h"
#include "SoundLibrary.h"

namespace {

// PELORIN_LIBRARY, else library.sqlite in the application-data folder (Qt's
// own, which tests point elsewhere).
std::string LibraryFile() {
    if (const QByteArray named = qgetenv("PELORIN_LIBRARY"); !named.isEmpty()) return named.toStdString();
    return (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/library.sqlite"))
        .toStdString();
}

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
    m_pMidiTools = std::make_unique<MidiTools>(std::move(out), std::move(in), ShowWarning);
    if (!m_pMidiTools->IsOpen()) return false;
    DeviceChoice::Save(chosen);

    // Seeds the generator, so only once the devices are chosen.
    m_pPatch = std::make_unique<NL3Patch>();
    PelorinDlg window(m_pPatch.get(), m_pMidiTools.get(), nullptr);
    window.SetDevices(&m_ports, chosen);
    LibraryResult<std::unique_ptr<SoundLibrary>> library = SoundLibrary::Open(LibraryFile());
    if (library)
        window.SetLibrary(std::move(*library));
    else
        window.SetLibrary(nullptr, QString::fromStdString(library.error().message));
    window.exec();
    return false;
}
