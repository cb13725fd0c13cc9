#include "PictureCommands.h"

#include <QGuiApplication>
#include <QImage>

#include "CliArgs.h"
#include "PicturePaint.h"
#include "CliIo.h"
#include "SoundMap.h"

namespace {

// Text in the pictures needs Qt's fonts, and those a QGuiApplication, for
// as long as a picture is drawn. Its platform is always the offscreen one:
// nothing is shown, and a missing or unreachable display must not stop a
// picture. Qt's own notes (no runtime folder, and the like) say nothing
// about the picture and stay off the tool's standard error; its errors
// still show.
class OffscreenQt {
public:
    OffscreenQt() : m_app((Prepare(), m_argc), m_argv) {}
    ~OffscreenQt() { qInstallMessageHandler(nullptr); }
    OffscreenQt(const OffscreenQt&) = delete;
    OffscreenQt& operator=(const OffscreenQt&) = delete;

private:
    int m_argc = 1;
    char m_name[12] = "pelorin-cli";
    char* m_argv[2] = {m_name, nullptr};
    QGuiApplication m_app;

    static void Prepare() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg) qt_message_output(type, context, text);
        });
    }
};

bool WritePng(const QImage& image, const OutputTarget& out, std::string& error) {
    const QByteArray png = picture::PngBytes(image);
    if (png.isEmpty()) {
        error = "cannot encode the picture as PNG";
        return false;
    }
    return WriteMessages({Bytes(png.begin(), png.end())}, out, error);
}

int SizeNumber(const std::string& text, const std::string& whole) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        Fail("--size takes WIDTHxHEIGHT in pixels, 16 to 8000 each, not '" + whole + "'");
    const int n = std::stoi(text);
    if (n < 16 || n > 8000) Fail("--size takes WIDTHxHEIGHT in pixels, 16 to 8000 each, not '" + whole + "'");
    return n;
}

}  // namespace

PictureSize ParseSize(const std::optional<std::string>& text, PictureSize fallback) {
    if (!text) return fallback;
    const std::size_t x = text->find('x');
    if (x == std::string::npos) Fail("--size takes WIDTHxHEIGHT in pixels, 16 to 8000 each, not '" + *text + "'");
    return {SizeNumber(text->substr(0, x), *text), SizeNumber(text->substr(x + 1), *text)};
}

bool WriteSoundPicture(SoundPicture picture, const nl3::Values& values, PictureSize size, const OutputTarget& out,
                       std::string& error) {
    const OffscreenQt qt;
    const QSize pixels(size.width, size.height);
    return WritePng(picture == SoundPicture::Card ? picture::CardImage(values, pixels)
                                                  : picture::EnvelopeImage(values, pixels),
                    out, error);
}

bool WriteMapPicture(const picture::SoundSet& sounds, PictureSize size, const OutputTarget& out, std::string& error) {
    const OffscreenQt qt;
    const picture::SoundMap map(sounds);
    return WritePng(picture::MapImage(map.Points(), sounds, QSize(size.width, size.height)), out, error);
}
