#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ParamTable.h"
#include "PatchCodec.h"
#include "PatchParam.h"

class Sound;

// One Nord Lead 3 sound as the commands work on it: 234 parameter values, the
// table that describes them, and the 261-byte SysEx message that carries them
// to and from the synth. Everything lives inside the object (no heap); rows
// point at their own value slots, so a patch is never copied or moved.
// Everywhere else a sound is a Sound value, and the random draws are
// functions of one (generate/).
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

    // Builds "Init Patch".
    NL3Patch();
    virtual ~NL3Patch();

    NL3Patch(const NL3Patch&) = delete;
    NL3Patch& operator=(const NL3Patch&) = delete;
    NL3Patch(NL3Patch&&) = delete;
    NL3Patch& operator=(NL3Patch&&) = delete;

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

    // Row markers: the rows the randomizer and the panic copy find by role.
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

    unsigned char m_message[kMessageLength]{};
    nl3::Body m_body{};
    nl3::Packed m_packed{};
    PatchParam m_params[kParamCount];
    nl3::Values m_values{};
};
