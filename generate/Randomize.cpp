#include "Randomize.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "LocalDate.h"
#include "ParamTable.h"

std::string LocalDateText(std::time_t now) {
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // Two-digit year on purpose: the name field has room for twelve characters.
    char text[40] = {};
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
    return text;
}

namespace {

bool InGroup(int row, nl3::Marker first, nl3::Marker last) {
    return nl3::MarkerRow(first) <= row && row <= nl3::MarkerRow(last);
}

}  // namespace

Sound Randomize(const Sound& from, const DrawSettings& settings, Generator& generator) {
    using nl3::Marker;
    const MorphSwitches& morph = settings.morph;
    Sound sound = from;
    for (int i = 0; i < nl3::kParamCount; ++i) {
        const nl3::RowDef& p = nl3::kRows[static_cast<std::size_t>(i)];
        const bool held = (InGroup(i, Marker::WheelMorphFirst, Marker::WheelMorphLast) && !morph.wheel) ||
                          (InGroup(i, Marker::AtMorphFirst, Marker::AtMorphLast) && !morph.aftertouch) ||
                          (InGroup(i, Marker::VelMorphFirst, Marker::VelMorphLast) && !morph.velocity) ||
                          (InGroup(i, Marker::KbdMorphFirst, Marker::KbdMorphLast) && !morph.keyboard);
        int value = 0;
        if (held)
            value = p.centred ? p.centre : 0;
        else if (p.centred)
            value = DrawCentred(generator, p.minValue, p.maxValue, p.centre);
        else
            value = DrawUniform(generator, p.minValue, p.maxValue, p.centre);
        // Drawn even when locked: skipping the draws would shift every later
        // row onto other numbers.
        if (!settings.locks.test(static_cast<std::size_t>(i))) sound.SetValue(i, value);
    }

    const int number = DrawUniform(generator, 1, 999, 0);
    sound.SetName(settings.dateText + "-" + std::to_string(number));
    return sound;
}

std::optional<Sound> Vary(const Sound& from, int percent, const DrawSettings& settings, Generator& generator) {
    if (percent < 0 || percent > 100) return std::nullopt;
    // Randomize leaves locked rows at c, and a step from c to c is none, so
    // the locks need no second look below.
    Sound sound = Randomize(from, settings, generator);

    // Every row takes the same step, with no clamping to the table's range:
    // a received sound may hold a value outside it (a waveform the table does
    // not list, a chord note above 48), and the result always lies between c
    // and r, so it fits the row's field, 0 % gives back c exactly and nothing
    // the synth sent is lost. The checksum row is no exception: the encoder
    // writes the real sum over whatever it holds, and stepping it like the
    // others keeps 0 % equal to c and 100 % equal to Randomize row for row.
    // Division in 64 bits cuts towards zero, that is towards c, and a value
    // set from outside cannot overflow the product.
    nl3::Values values = sound.Values();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::int64_t c = from.Values()[i];
        const std::int64_t r = values[i];
        values[i] = static_cast<std::int32_t>(c + (r - c) * percent / 100);
    }
    sound.SetValues(values);

    if (percent < 100) {
        nl3::NameField name = sound.NameField();
        name[nl3::kNameLength - 3] = 'V';
        name[nl3::kNameLength - 2] = 'A';
        name[nl3::kNameLength - 1] = 'R';
        sound.SetNameField(name);
    }
    return sound;
}

Sound ApplyPanic(const Sound& from) {
    using nl3::Marker;
    Sound sound = from;
    sound.SetValue(nl3::MarkerRow(Marker::AmpRelease), 0);
    sound.SetValue(nl3::MarkerRow(Marker::OutputLevel), 10);
    for (const Marker zero : {Marker::PanicZero0, Marker::PanicZero1, Marker::PanicZero2, Marker::PanicZero3})
        sound.SetValue(nl3::MarkerRow(zero), 0);
    for (int i = nl3::MarkerRow(Marker::WheelMorphFirst); i <= nl3::MarkerRow(Marker::KbdMorphLast); ++i)
        sound.SetValue(i, 0);
    sound.SetName("!Panic!");
    return sound;
}
