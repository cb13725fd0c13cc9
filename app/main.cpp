#include <QApplication>

#include "CPelorinApp.h"
#include "RtMidiPorts.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelorin"));
    RtMidiPorts ports;
    CPelorinApp app(ports);
    app.InitInstance();
    return 0;
}
