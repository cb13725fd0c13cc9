#include <cstdint>
#include <ctime>

#include "LocalDate.h"
#include "NL3Patch.h"

bool NL3Patch::Vary(int percent, bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                    const nl3::Locks& locks) {
    return Vary(percent, wheelMorph, aftertouchMorph, velocityMorph, keyboardMorph, LocalDateText(std::time(nullptr)),
                locks);
}

bool NL3Patch::Vary(int percent, bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                    std::string_view dateText, const nl3::Locks& locks) {
    if (percent < 0 || percent > 100) return false;
    const nl3::Values current = m_values;
    // Randomize leaves locked rows at c, and a step from c to c is none, so
    // the locks need no second look below.
    Randomize(wheelMorph, aftertouchMorph, velocityMorph, keyboardMorph, dateText, locks);

    // Every row takes the same step, with no clamping to the table's range:
    // a received sound may hold a value outside it (a waveform the table does
    // not list, a chord note above 48), and the result always lies between c
    // and r, so it fits the row's field, 0 % gives back c exactly and nothing
    // the synth sent is lost. The checksum row is no exception: the encoder
    // writes the real sum over whatever it holds, and stepping it like the
    // others keeps 0 % equal to c and 100 % equal to Randomize row for row.
    // Division in 64 bits cuts towards zero, that is towards c, and a value
    // set from outside cannot overflow the product.
    for (std::size_t i = 0; i < current.size(); ++i) {
        const std::int64_t c = current[i];
        const std::int64_t r = m_values[i];
        m_values[i] = static_cast<std::int32_t>(c + (r - c) * percent / 100);
    }

    if (percent < 100) {
        nl3::NameField name = NameField();
        name[kNameLength - 3] = 'V';
        name[kNameLength - 2] = 'A';
        name[kNameLength - 1] = 'R';
        PutNameField(name);
    }
    return true;
}
