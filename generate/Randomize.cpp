#include <cstdio>
#include <ctime>
#include <string>

#include "NL3Patch.h"
#include "Random.h"

namespace {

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

}  // namespace

void NL3Patch::Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph) {
    Randomize(wheelMorph, aftertouchMorph, velocityMorph, keyboardMorph, LocalDateText(std::time(nullptr)));
}

void NL3Patch::Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                         std::string_view dateText) {
    const auto inGroup = [](int i, int first, int last) { return first <= i && i <= last; };
    for (int i = 0; i < kParamCount; ++i) {
        PatchParam& p = m_params[i];
        const bool held = (inGroup(i, m_wheelMorphFirst, m_wheelMorphLast) && !wheelMorph) ||
                          (inGroup(i, m_atMorphFirst, m_atMorphLast) && !aftertouchMorph) ||
                          (inGroup(i, m_velMorphFirst, m_velMorphLast) && !velocityMorph) ||
                          (inGroup(i, m_kbdMorphFirst, m_kbdMorphLast) && !keyboardMorph);
        if (held)
            *p.value = p.centred ? p.centre : 0;
        else if (p.centred)
            *p.value = DrawCentred(p.minValue, p.maxValue, p.centre);
        else
            *p.value = DrawUniform(p.minValue, p.maxValue, p.centre);
    }

    const int number = DrawUniform(1, 999, 0);
    SetName(std::string(dateText) + "-" + std::to_string(number));
}
