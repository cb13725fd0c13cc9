#include "CardTip.h"

#include "PicturePaint.h"
#include "Sound.h"

namespace {

// Wide enough to tell two cards apart at a glance, small beside a menu.
constexpr QSize kCardSize(192, 48);

}  // namespace

QString CardToolTip(const QString& title, const Sound& sound) {
    const QByteArray png = picture::PngBytes(picture::CardImage(sound.Values(), kCardSize));
    return QStringLiteral("<p style='white-space:pre'>%1</p><img src=\"data:image/png;base64,%2\" width=%3 height=%4>")
        .arg(title.toHtmlEscaped(), QString::fromLatin1(png.toBase64()))
        .arg(kCardSize.width())
        .arg(kCardSize.height());
}
