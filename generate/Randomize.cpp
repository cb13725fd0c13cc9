#include <cstdio>
#include <ctime>
#include <string>

#include "LocalDate.h"
#include "NL3Patch.h"
#include "Random.h"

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

void NL3Patch::Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                         const nl3::Locks& locks) {
    Randomize(wheelMorph, aftertouchMorph, velocityMorph, keyboardMorph, LocalDateText(std::time(nullptr)), locks);
}

void NL3Patch::Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                         std::string_view dateText, const nl3::Locks& locks) {
    const auto inGroup = [](int i, int first, int last) { return first <= i && i <= last; };
    for (int i = 0; i < kParamCount; ++i) {
        PatchParam& p = m_params[i];
        const bool held = (inGroup(i, m_wheelMorphFirst, m_wheelMorphLast) && !wheelMorph) ||
                          (inGroup(i, m_atMorphFirst, m_atMorphLast) && !aftertouchMorph) ||
                          (inGroup(i, m_velMorphFirst, m_velMorphLast) && !velocityMorph) ||
                          (inGroup(i, m_kbdMorphFirst, m_kbdMorphLast) && !keyboardMorph);
        int value = 0;
        if (held)
            value = p.centred ? p.centre : 0;
        else if (p.centred)
            value = DrawCentred(p.minValue, p.maxValue, p.centre);
        else
            value = DrawUniform(p.minValue, p.maxValue, p.centre);
        // Drawn even when locked: skipping the draws would shift every later
        // row onto other numbers.
        if (!locks.test(static_cast<std::size_t>(i))) *p.value = value;
    }

    const int number = DrawUniform(1, 999, 0);
    SetName(std::string(dateText) + "-" + std::to_string(number));
}
