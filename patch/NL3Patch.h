#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "PatchParam.h"

// One Nord Lead 3 sound: 234 parameter values, the table that describes them,
// and the 261-byte SysEx message that carries them to and from the synth.
// Everything lives inside the object (no heap); rows point at their own value
// slots, so a patch is never copied or moved.
class NL3Patch {
public:
    static constexpr int kParamCount = 234;
    static constexpr std::size_t kMessageLength = 261;
    static constexpr std::size_t kPackedLength = 219;
    static constexpr std::size_t kBodyLength = 191;
    static constexpr std::size_t kNameOffset = 7;
    static constexpr std::size_t kNameLength = 16;
    static constexpr std::size_t kTypedNameLength = 12;
    static constexpr std::size_t kDataOffset = 41;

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
    // when there are too few bytes or the checksum fails. The header is not
    // judged here.
    bool Decode(const unsigned char* src, std::size_t length, bool fullMessage);

    // Draws every value anew and names the patch "YY/MM/DD-n" from the local
    // date. A morph group whose switch is off is held at its centre (0).
    void Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph);
    // The same with the date text given ("24/05/17").
    void Randomize(bool wheelMorph, bool aftertouchMorph, bool velocityMorph, bool keyboardMorph,
                   std::string_view dateText);

    // Turns the sound into its quiet "!Panic!" version.
    void ApplyPanic();

    // Row markers, set while the table is filled.
    int m_wheelMorphFirst = 0;
    int m_wheelMorphLast = 0;
    int m_atMorphFirst = 0;
    int m_atMorphLast = 0;
    int m_velMorphFirst = 0;
    int m_velMorphLast = 0;
    int m_kbdMorphFirst = 0;
    int m_kbdMorphLast = 0;
    int m_ampReleaseIndex = 0;
    int m_outputLevelIndex = 0;
    std::array<int, 4> m_panicZeroRows{};

private:
    const unsigned char* EncodeBody();
    void WriteBodyBit(int bit);
    int ReadBodyBit();
    void WritePackedBit(int bit);
    int ReadPackedBit();
    void WriteBodyBits(std::int32_t value, int count);
    void ReadBodyBits(std::int32_t* target, int count);
    void ResetCursors();

    unsigned char m_message[kMessageLength]{};
    unsigned char m_body[kBodyLength]{};
    unsigned char m_packed[kPackedLength]{};
    PatchParam m_params[kParamCount];
    int m_bodyByte = 0;
    int m_bodyBit = 0;
    int m_packedByte = 0;
    int m_packedBit = 0;
    std::int32_t m_values[kParamCount]{};
};
