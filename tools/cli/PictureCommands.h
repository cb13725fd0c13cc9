#pragma once

// pelorin-cli's pictures: PNG files drawn by the same code as the windows,
// offscreen, so no display is needed.

#include <optional>
#include <string>

#include "CliIo.h"
#include "PatchCodec.h"
#include "SoundSet.h"

struct PictureSize {
    int width = 0;
    int height = 0;
};

// --size WxH: each from 16 to 8000 pixels; `fallback` without the option.
// A mistake throws UsageError.
PictureSize ParseSize(const std::optional<std::string>& text, PictureSize fallback);

enum class SoundPicture { Card, Envelopes };

// The sound's card or envelope picture as a PNG file at -o, written as the
// .syx files are (an existing file only with --force). False with a
// one-line reason.
bool WriteSoundPicture(SoundPicture picture, const nl3::Values& values, PictureSize size, const OutputTarget& out,
                       std::string& error);

// The map of the sounds, fitted into the picture, as a PNG file at -o.
bool WriteMapPicture(const picture::SoundSet& sounds, PictureSize size, const OutputTarget& out, std::string& error);
