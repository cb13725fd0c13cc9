#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "Locks.h"
#include "ParamTable.h"
#include "PatchCodec.h"
#include "PatchParam.h"

class Sound;

// One Nord Lead 3 sound as the commands work on it: 234 parameter values, the
// table that describes them, and the 261-byte SysEx message that carries them
// to and from the synth. Everything lives inside the object (no heap); rows
// point at their own value slots, so a patch is never copied or moved.
//
// Building one reseeds the process-wide random generator from the calendar
// time, so the program builds them only where that is meant: the window's
// patch at start-up and Panic's two copies. Everywhere else a sound is a
// Sound value.
class NL3Patch {
public:
    static constexpr int kParamCount = nl3::kParamCount;
    static constexpr std::size_t kMessageLength = nl3::kMessageLength;
    static constexpr std::size_t kPackedLength = nl3::kPackedBytes;
    static constexpr std::size_t kBodyLength = nl3::kBodyBytes;
    static constexpr std::size_t kNameOffset = nl3::kNameOffset;
    static constexpr std::size_t kNameLength = nl3::kNameLength;
    static constexpr std::size_t kTypedNameLength = nl3::kTypedNameLength;
    static constexpr std::size_t kDataOffset = nl3::kDataOffset;

    // Builds "Init Patch" and seeds the process-wide generator with the
    // current calendar time.
    NL3Patch();
    // The same, with the calendar time given: the seed a patch built at that
    // second would use.
    explicit NL3Patch(std::time_t now);
    virtual ~NL3Patch();

    NL3Patch(const NL3Patch&) = delete;
    NL3Patch& operator=(const NL3Patch&) = delete;
    NL3Patch(NL3Patch&&) = delete;
    NL3Patch& operator=(NL3Patch&&) = delete;

    // The seed this patch's construction gave the process-wide generator
    // (the calendar time in seconds): with the number of sounds drawn since,
    // it names a random sound.
    std::uint32_t Seed() const { return m_seed; }

    int GetParamCount() const { return kParamCount; }
    // Any index outside 0..233 gives row 0.
    PatchParam* GetParam(int index);
    const PatchParam* GetParam(int index) const;

    // Name: up to 12 printable characters, padded with blanks, then " RND".
    // A character outside 0x20..0x7E becomes '?', so the message stays 7-bit.
    void SetName(std::string_view text);
    std::string GetName() const;

    std::size_t GetMessageLength() const { return kMessageLength; }
    // Encodes the values and returns the 261-byte message.
    const unsigned char* BuildMessage();
    // Reads a received patch: a whole message (name and data) when fullMessage
    // is true, else the 219 data bytes alone. Returns false, changing nothing,
    // when there are too few bytes, a byte between F0 and F7 has bit 7 set, or
    // the checksum fails. The header is not judged here.
    bool Decode(const unsigned char* src, std::size_t length, bool fullMessage);

    // The name and values as a value, and back.
    Sound ToSound() const;
    void LoadSound(const Sound& sound);

    // Draws every value anew and names the patch "YY/MM/DD-n" from the local
    // date. A morph group whose switch is off is held at its centre (0). A
    // locked row keeps its value, but its draws are still made, so every
    // other row gets what it would get without locks.
    void Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                   const nl3::Locks& locks = {});
    // The same with the date text given ("24/05/17").
    void Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                   std::string_view dateText, const nl3::Locks& locks = {});

    // A sound `percent` (0..100) of the way from the current one, c, towards
    // the one r that Randomize would draw from the same generator state,
    // switches and locks: each row becomes c + (r - c) * percent / 100 with
    // the fraction cut off towards c, so locked rows keep c, 0 % keeps every
    // value and 100 % is Randomize. Named as Randomize names, with "VAR" for
    // "RND" below 100 %. Returns false, drawing and changing nothing, when
    // percent is outside 0..100.
    [[nodiscard]] bool Vary(int percent, bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                            const nl3::Locks& locks = {});
    // The same with the date text given ("24/05/17").
    [[nodiscard]] bool Vary(int percent, bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                            std::string_view dateText, const nl3::Locks& locks = {});

    // Turns the sound into its quiet "!Panic!" version.
    void ApplyPanic();

    // Row markers: the rows the randomizer and the panic patch find by role.
    const int m_wheelMorphFirst = nl3::MarkerRow(nl3::Marker::WheelMorphFirst);
    const int m_wheelMorphLast = nl3::MarkerRow(nl3::Marker::WheelMorphLast);
    const int m_atMorphFirst = nl3::MarkerRow(nl3::Marker::AtMorphFirst);
    const int m_atMorphLast = nl3::MarkerRow(nl3::Marker::AtMorphLast);
    const int m_velMorphFirst = nl3::MarkerRow(nl3::Marker::VelMorphFirst);
    const int m_velMorphLast = nl3::MarkerRow(nl3::Marker::VelMorphLast);
    const int m_kbdMorphFirst = nl3::MarkerRow(nl3::Marker::KbdMorphFirst);
    const int m_kbdMorphLast = nl3::MarkerRow(nl3::Marker::KbdMorphLast);
    const int m_ampReleaseIndex = nl3::MarkerRow(nl3::Marker::AmpRelease);
    const int m_outputLevelIndex = nl3::MarkerRow(nl3::Marker::OutputLevel);
    const std::array<int, 4> m_panicZeroRows{
        nl3::MarkerRow(nl3::Marker::PanicZero0), nl3::MarkerRow(nl3::Marker::PanicZero1),
        nl3::MarkerRow(nl3::Marker::PanicZero2), nl3::MarkerRow(nl3::Marker::PanicZero3)};

private:
    nl3::NameField NameField() const;
    void PutNameField(const nl3::NameField& field);

    std::uint32_t m_seed = 0;
    unsigned char m_message[kMessageLength]{};
    nl3::Body m_body{};
    nl3::Packed m_packed{};
    PatchParam m_params[kParamCount];
    nl3::Values m_values{};
};
