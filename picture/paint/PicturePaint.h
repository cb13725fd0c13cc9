// Painting the pictures whose geometry picture/ computes: the envelope
// picture, the sound card and the library map. QtGui only, so the windows
// paint them on screen and pelorin-cli into images without a display.
// Painting draws the points it is given and decides nothing else.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <cstddef>
#include <optional>
#include <span>

#include "Envelopes.h"
#include "MapColours.h"
#include "MapView.h"
#include "SoundCard.h"
#include "SoundMap.h"
#include "SoundSet.h"

namespace picture {

// The colour of a map point by where the sound came from.
QColor OriginColour(OriginKind origin);

// The amp, filter and mod envelopes and the two LFOs, one above the other,
// each with its title, filling `area`.
void PaintEnvelopes(QPainter& painter, const QRectF& area, const EnvelopePicture& picture);

// The card filling `area`.
void PaintCard(QPainter& painter, const QRectF& area, const CardGeometry& card);

// What the map shows besides its points.
struct MapMarks {
    std::optional<std::size_t> shown;         // the sound the window shows: ringed
    std::span<const std::size_t> selected{};  // the rubber band's sounds: outlined
    bool legend = true;                       // the points' colours, bottom left
    // Colours in place of the origins'; none: by origin.
    const MapColours* colours = nullptr;
};

// The map in `area`: the background, every point in its origin's colour
// (or as `marks.colours` says; DotSize pixels a side) and a ring around each starred sound, written straight into
// an image, so that 100,000 points take a few milliseconds; then the marks.
// `points` and `sounds` are in the same order.
void PaintMap(QPainter& painter, const QRect& area, std::span<const MapPoint> points, const SoundSet& sounds,
              const MapView& view, const MapMarks& marks = {});

// How wide a legend strip must be for its lines: every origin and "starred",
// or the colours' names.
int LegendWidth(const QFontMetrics& metrics, const MapColours* colours = nullptr);

// Whole pictures of a given size, as the command-line tool writes them.
QImage EnvelopeImage(const nl3::Values& values, QSize size);
QImage CardImage(const nl3::Values& values, QSize size);
// The whole map fitted into the image.
QImage MapImage(std::span<const MapPoint> points, const SoundSet& sounds, QSize size);

// The image as the bytes of a PNG file; empty when it cannot be encoded.
QByteArray PngBytes(const QImage& image);

}  // namespace picture
