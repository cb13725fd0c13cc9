/*
 * Turns computed geometry into pixels with QPainter: curves in panels, a card of coloured
 * rectangles, and a map of dots. PaintEnvelopes, PaintCard and PaintMap each bracket their work in
 * save and restore, so the caller's pen, brush and render hints come back unchanged, and each
 * covers its whole area before drawing on it. The image functions at the end rely on that: they
 * hand over a new QImage whose pixels are not yet set. PaintMap writes its dots and star rings
 * into an image of its own and uses the painter for the marks and legend on top, while LegendWidth
 * repeats the legend's horizontal layout and must change with it.
 */
#include "PicturePaint.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

namespace picture {

namespace {

QPointF At(MapPoint p) { return QPointF(static_cast<double>(p.x), static_cast<double>(p.y)); }

// Takes 0xRRGGBB and sets the top byte, so 0x102030 becomes the opaque 0xFF102030.
QColor Rgb(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000U)); }

const QColor kBackground(0xFA, 0xFA, 0xF7);
const QColor kAxis(0xC8, 0xC8, 0xC0);
const QColor kText(0x30, 0x30, 0x30);
const QColor kStar(0xE0, 0xA8, 0x00);

// Indexed by the number of the LFO's shape, so the order must follow that enumeration. LfoTitle
// reads it with at(), which throws for a shape beyond the sixth name.
constexpr std::array<const char*, 6> kShapeNames{"Triangle", "Saw", "Square", "Random", "Smooth random",
                                                 "Rhythm random"};

QString LfoTitle(int number, const LfoCurve& lfo) {
    QString title = QStringLiteral("LFO %1  %2  ").arg(number).arg(kShapeNames.at(static_cast<std::size_t>(lfo.shape)));
    // A synced LFO shows its clock rate and no frequency. Otherwise slow rates get two decimals
    // and those from 10 Hz up get none: 0.5 reads "0.50 Hz" and 12.4 reads "12 Hz".
    if (lfo.clockSync)
        title += QStringLiteral("clock ÷ %1").arg(lfo.rate);
    else
        title += lfo.hertz < 10 ? QStringLiteral("%1 Hz").arg(lfo.hertz, 0, 'f', 2) : QStringLiteral("%1 Hz").arg(lfo.hertz, 0, 'f', 0);
    if (lfo.oneShot) title += QStringLiteral("  once");
    return title;
}

// One curve in its panel: x from 0 to `xSpan`, levels from -1 to 1 (or 0 to
// 1 when `unipolar`), the baseline drawn first.
void PaintCurve(QPainter& painter, const QRectF& panel, const QString& title, std::span<const CurvePoint> points,
                float xSpan, bool unipolar, QColor colour, std::optional<float> keyUp) {
    const QFontMetricsF metrics(painter.font());
    painter.setPen(kText);
    painter.drawText(panel.topLeft() + QPointF(4, metrics.ascent() + 2), title);
    // The plot starts below the title's line of text, so the height left for the curve depends on
    // the painter's font.
    const QRectF plot = panel.adjusted(6, metrics.height() + 6, -6, -4);
    // Levels are measured upwards from the baseline. With a plot from y = 20 to y = 80, a unipolar
    // curve has base 80 and height 60, a bipolar one base 50 and height 30; level 1 lands on 20 in
    // both, and level -1 of the bipolar one on 80.
    const double base = unipolar ? plot.bottom() : plot.center().y();
    const double height = unipolar ? plot.height() : plot.height() / 2;
    painter.setPen(QPen(kAxis, 1));
    painter.drawLine(QPointF(plot.left(), base), QPointF(plot.right(), base));
    // The key-up time is in the same units as the points' x, so it is divided by the same xSpan.
    // Its dashed line is drawn before the curve, which stays on top where they cross.
    if (keyUp) {
        QPen dashed(kAxis, 1, Qt::DashLine);
        painter.setPen(dashed);
        const double x = plot.left() + plot.width() * static_cast<double>(*keyUp / xSpan);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(points.size()));
    // Nothing is clamped or clipped here: a point with x above xSpan or a level out of range is
    // drawn outside the plot.
    for (const CurvePoint& p : points)
        line << QPointF(plot.left() + plot.width() * static_cast<double>(p.x / xSpan),
                        base - height * static_cast<double>(p.level));
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
}

}  // namespace

// Other, and a value outside the enumeration, falls through to the grey at the end. PaintMap uses
// this both for its table of dot colours and for its legend, so the two agree.
QColor OriginColour(OriginKind origin) {
    switch (origin) {
        case OriginKind::Randomized: return QColor(0x2E, 0x6F, 0xD8);
        case OriginKind::Received: return QColor(0xD3, 0x54, 0x00);
        case OriginKind::File: return QColor(0x1E, 0x84, 0x49);
        case OriginKind::Edited: return QColor(0x8E, 0x44, 0xAD);
        case OriginKind::Imported: return QColor(0x11, 0x8A, 0x8A);
        case OriginKind::Evolved: return QColor(0xD8, 0x1B, 0x60);
        case OriginKind::Morphed: return QColor(0xB7, 0x95, 0x0B);
        case OriginKind::Learned: return QColor(0x8D, 0x6E, 0x63);
        case OriginKind::Other: break;
    }
    return QColor(0x7F, 0x7F, 0x7F);
}

void PaintEnvelopes(QPainter& painter, const QRectF& area, const EnvelopePicture& picture) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, kBackground);
    // Five panels of equal height, without a gap: an area 500 high from y = 0 puts panel(3), the
    // first LFO, at y = 300. A further curve needs the 5 changed too.
    const double h = area.height() / 5;
    const auto panel = [&](int i) { return QRectF(area.left(), area.top() + h * i, area.width(), h); };
    // The three envelopes share one time span, so their slots line up vertically. Only the amp
    // envelope is unipolar, with its baseline at the bottom. The LFOs below span 0 to 1 and have
    // no key-up line.
    PaintCurve(painter, panel(0), QStringLiteral("Amp envelope"), picture.amp.points, kEnvelopeSlots, true,
               Rgb(SectionColour(nl3::Section::AmpEnv)), picture.amp.keyUp);
    PaintCurve(painter, panel(1), QStringLiteral("Filter envelope"), picture.filter.points, kEnvelopeSlots, false,
               Rgb(SectionColour(nl3::Section::FilterEnv)), picture.filter.keyUp);
    PaintCurve(painter, panel(2), QStringLiteral("Mod envelope"), picture.mod.points, kEnvelopeSlots, false,
               Rgb(SectionColour(nl3::Section::ModEnv)), picture.mod.keyUp);
    PaintCurve(painter, panel(3), LfoTitle(1, picture.lfo1), picture.lfo1.points, 1, false,
               Rgb(SectionColour(nl3::Section::Lfo1)), std::nullopt);
    PaintCurve(painter, panel(4), LfoTitle(2, picture.lfo2), picture.lfo2.points, 1, false,
               Rgb(SectionColour(nl3::Section::Lfo2)), std::nullopt);
    painter.restore();
}

void PaintCard(QPainter& painter, const QRectF& area, const CardGeometry& card) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, Qt::white);
    // Card rectangles are fractions of the area, so one geometry fits every size: x = 0.25 in an
    // area 200 wide starting at 10 gives 60.
    const auto place = [&](const CardRect& r) {
        return QRectF(area.left() + area.width() * static_cast<double>(r.x),
                      area.top() + area.height() * static_cast<double>(r.y),
                      area.width() * static_cast<double>(r.width), area.height() * static_cast<double>(r.height));
    };
    // The bands are filled with antialiasing off, so an edge that falls between two pixels is not
    // blended with the white beneath. They come before the bars, which lie on top.
    for (const CardRect& band : card.bands) painter.fillRect(place(band), Rgb(band.rgb));
    // Bars antialiased, so that a bar narrower than a pixel still shows.
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the bars keep their computed width; an outline would thicken the narrow ones.
    painter.setPen(Qt::NoPen);
    for (const CardRect& bar : card.bars) {
        painter.setBrush(Rgb(bar.rgb));
        painter.drawRect(place(bar));
    }
    painter.restore();
}

void PaintMap(QPainter& painter, const QRect& area, std::span<const MapPoint> points, const SoundSet& sounds,
              const MapView& view, const MapMarks& marks) {
    painter.save();
    // Dots and star rings are written straight into an opaque image, which
    // is then copied in one go: painting 100,000 of them one by one through
    // QPainter would take far longer than a frame.
    QImage dots(area.size(), QImage::Format_RGB32);
    dots.fill(kBackground);
    const int w = dots.width();
    const int h = dots.height();
    auto* const bits = reinterpret_cast<QRgb*>(dots.bits());
    // The row length counted in pixels, four bytes each in this format. Rows are stepped by this
    // and not by the width, as the image decides how long its rows are.
    const auto stride = static_cast<std::ptrdiff_t>(dots.bytesPerLine() / 4);
    // Every origin's colour, Other's included.
    std::array<QRgb, static_cast<std::size_t>(OriginKind::Other) + 1> origins{};
    // Casting the counter to an origin needs the enumeration to run from 0 without holes and to
    // end with Other.
    for (std::size_t k = 0; k < origins.size(); ++k) origins[k] = OriginColour(static_cast<OriginKind>(k)).rgb();
    // The groups are looked up by point index, so a list of another length would be read out of
    // step or past its end. The dots then take their origins' colours instead.
    const MapColours* const by = marks.colours != nullptr && marks.colours->group.size() == points.size()
                                     ? marks.colours
                                     : nullptr;
    const auto colourOf = [&](std::size_t i) {
        // The remainder keeps an origin numbered beyond Other within the table. In the other
        // branch, each group number must be a valid index into the rgb list, which is not checked
        // here.
        if (by == nullptr) return origins[static_cast<std::size_t>(sounds.Origin(i)) % origins.size()];
        return Rgb(by->rgb[by->group[i]]).rgb();
    };
    const int size = DotSize(points.size());
    // The dot's top left pixel, when the dot and `margin` pixels around it
    // are inside; the pixel under the point is always the dot's.
    int px = 0, py = 0;
    // Besides answering, this sets px and py, which dot() and the star loop then use, so it must
    // be called for a point before its pixels are written. A dot of size 4 starts one pixel left
    // of and above the point's pixel, one of size 3 right on it. Rounding with floor sends -0.5 to
    // -1, outside, where a plain cast would give 0. The writes through bits have no other bounds
    // check.
    const auto inside = [&](std::size_t i, int margin) {
        const MapPoint p = view.ToPixel(points[i]);
        px = static_cast<int>(std::floor(p.x)) - area.left() - (size - 2) / 2;
        py = static_cast<int>(std::floor(p.y)) - area.top() - (size - 2) / 2;
        return px >= margin && py >= margin && px + size - 1 + margin < w && py + size - 1 + margin < h;
    };
    const auto dot = [&](std::size_t i) {
        if (!inside(i, 0)) return;
        const QRgb c = colourOf(i);
        for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx) bits[(py + dy) * stride + px + dx] = c;
    };
    // The group drawn behind first: the few sounds that have a tag are never
    // hidden under the many that have not.
    const auto behind = [&](std::size_t i) { return by != nullptr && by->behind && by->group[i] == *by->behind; };
    // Within each pass a later point overwrites an earlier one at the same pixels. Without a group
    // to put behind, the first pass draws nothing and the second draws them all.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (behind(i)) dot(i);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!behind(i)) dot(i);
    // A ring around the dot of each starred sound, a pixel away from it and
    // without corners, on top of the dots.
    const QRgb star = kStar.rgb();
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The ring reaches two pixels beyond the dot, hence the margin of 2: a starred dot closer
        // to the edge is drawn without its ring.
        if (!sounds.Starred(i) || !inside(i, 2)) continue;
        // For a dot of size 3, d runs from -1 to 3, so each side is five pixels long, on rows py -
        // 2 and py + 4 and on columns px - 2 and px + 4. The four corner pixels are never reached.
        for (int d = -1; d <= size; ++d) {
            bits[(py - 2) * stride + px + d] = star;
            bits[(py + size + 1) * stride + px + d] = star;
            bits[(py + d) * stride + px - 2] = star;
            bits[(py + d) * stride + px + size + 1] = star;
        }
    }
    painter.drawImage(area.topLeft(), dots);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    for (const std::size_t i : marks.selected) {
        if (i >= points.size()) continue;
        const MapPoint p = view.ToPixel(points[i]);
        // The half size is a whole-number division: for size 3 the square starts 2.5 before the
        // point and is 7 wide.
        painter.drawRect(QRectF(At(p) - QPointF(size / 2 + 1.5, size / 2 + 1.5), QSizeF(size + 4, size + 4)));
    }
    if (marks.shown && *marks.shown < points.size()) {
        const MapPoint p = view.ToPixel(points[*marks.shown]);
        // The white ring is drawn first and wider: it covers radii 5 to 9 and the red one 6 to 8,
        // which leaves a white rim on both sides that stands out from dots of any colour.
        painter.setPen(QPen(Qt::white, 4));
        painter.drawEllipse(At(p) + QPointF(1, 1), 7, 7);
        painter.setPen(QPen(QColor(0xC0, 0x10, 0x10), 2));
        painter.drawEllipse(At(p) + QPointF(1, 1), 7, 7);
    }
    if (marks.legend) {
        const QFontMetrics metrics(painter.font());
        const int line = metrics.height();
        const auto swatch = [&](int y, QColor colour, const QString& name) {
            painter.fillRect(QRect(area.left() + 8, y + line / 4, line / 2, line / 2), colour);
            painter.setPen(kText);
            painter.drawText(QPoint(area.left() + 8 + line, y + metrics.ascent()), name);
        };
        if (marks.colours != nullptr) {
            const auto lines = static_cast<int>(marks.colours->names.size());
            int y = area.bottom() - 6 - line * lines;
            for (std::size_t k = 0; k < marks.colours->names.size(); ++k, y += line)
                swatch(y, Rgb(marks.colours->rgb[k]), QString::fromStdString(marks.colours->names[k]));
        } else {
            // Every origin Pelorin writes, then the star.
            constexpr int kKinds = static_cast<int>(OriginKind::Other);
            // One line more than the origins, for the star entry that follows the loop at the y it
            // leaves behind.
            int y = area.bottom() - 6 - line * (kKinds + 1);
            for (int k = 0; k < kKinds; ++k, y += line) {
                const auto kind = static_cast<OriginKind>(k);
                swatch(y, OriginColour(kind), QLatin1String(OriginKindName(kind)));
            }
            painter.setPen(QPen(kStar, 1.2));
            painter.drawEllipse(QPointF(area.left() + 8 + line / 4.0, y + line / 2.0), 3, 3);
            painter.setPen(kText);
            painter.drawText(QPoint(area.left() + 8 + line, y + metrics.ascent()), QStringLiteral("starred"));
        }
    }
    painter.restore();
}

// Measures the same strings that PaintMap writes, so the metrics must be of the painter's font.
// With a height of 15 and a widest name of 60, the strip is 8 + 15 + 60 + 8 = 91 wide.
int LegendWidth(const QFontMetrics& metrics, const MapColours* colours) {
    int text = 0;
    if (colours != nullptr) {
        for (const std::string& name : colours->names)
            text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(name)));
    } else {
        text = metrics.horizontalAdvance(QStringLiteral("starred"));
        for (int k = 0; k < static_cast<int>(OriginKind::Other); ++k)
            text = std::max(text, metrics.horizontalAdvance(QLatin1String(OriginKindName(static_cast<OriginKind>(k)))));
    }
    // The painter's margin and swatch, the text, a margin on the right.
    return 8 + metrics.height() + text + 8;
}

QImage EnvelopeImage(const nl3::Values& values, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PaintEnvelopes(painter, QRectF(QPointF(0, 0), QSizeF(size)), EnvelopeGeometry(values));
    return image;
}

QImage CardImage(const nl3::Values& values, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PaintCard(painter, QRectF(QPointF(0, 0), QSizeF(size)), SoundCardGeometry(values));
    return image;
}

QImage MapImage(std::span<const MapPoint> points, const SoundSet& sounds, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The view is fitted to the same size as the image. PaintMap is called with its default marks,
    // so the picture has the legend by origin but no selection and no ring for a shown sound.
    const MapView view = MapView::Fit(BoundsOf(points), size.width(), size.height(), 16);
    PaintMap(painter, QRect(QPoint(0, 0), size), points, sounds, view);
    return image;
}

QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written some bytes already; returning an empty array keeps a partial
    // PNG from the caller.
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace picture
