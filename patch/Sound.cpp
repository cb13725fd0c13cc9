/*
 * Turns a sound into its message and back, with the bit packing left to the codec. Reading fills a
 * fresh object and hands it out only once the data has passed, so a failed message yields no
 * half-read sound. Settled joins both directions, and SoundToSend prepares a copy whose name and
 * values are fit for ToMessage.
 */
#include "Sound.h"

#include <algorithm>

#include "InitialPatch.h"
#include "ParamTable.h"

namespace {

// The 18 bytes between name and data (41 - 7 - 16). ToMessage writes them as they stand here;
// FromMessage doesn't keep what a received message had in their place.
constexpr unsigned char kAfterName[nl3::kDataOffset - nl3::kNameOffset - nl3::kNameLength] = {
    0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x78};
constexpr unsigned char kEndOfExclusive = 0xF7;

bool InRange(int row) { return row >= 0 && row < nl3::kParamCount; }

}  // namespace

Sound::Sound() {
    // Decoded once, on the first default construction, and copied from then on.
    static const Sound initial = [] {
        // The nullopt constructor is needed here: the default one would enter this same
        // initialisation again.
        Sound s{std::nullopt};
        nl3::Body body{};
        nl3::DecodeBody(nl3::kInitialPacked.data(), body, s.m_values);
        constexpr std::string_view kName = "Init Patch      ";
        std::copy(kName.begin(), kName.end(), s.m_name.begin());
        return s;
    }();
    *this = initial;
}

std::optional<Sound> Sound::FromMessage(const unsigned char* data, std::size_t length) {
    // The length is a lower bound: bytes after the first 261 are not read.
    if (data == nullptr || length < nl3::kMessageLength) return std::nullopt;
    // Every byte between F0 and F7, header and name included, must be 7-bit.
    if (!nl3::SevenBit(data + 1, nl3::kMessageLength - 2)) return std::nullopt;
    Sound sound{std::nullopt};
    nl3::Body body{};
    if (nl3::DecodeBody(data + nl3::kDataOffset, body, sound.m_values) != nl3::DecodeStatus::Ok) return std::nullopt;
    nl3::CopyReceivedName(sound.m_name, data + nl3::kNameOffset);
    return sound;
}

Sound::Message Sound::ToMessage() const {
    Message message{};
    // Each copy returns where the next part starts: 7 after the header, 23 after the name, 41
    // after the fixed bytes, 260 after the data, which leaves the last place for the end byte.
    auto out = std::copy(nl3::kSoundHeader.begin(), nl3::kSoundHeader.end(), message.begin());
    out = std::copy(m_name.begin(), m_name.end(), out);
    out = std::copy(std::begin(kAfterName), std::end(kAfterName), out);
    nl3::Body body{};
    nl3::Packed packed{};
    nl3::EncodeBody(m_values, body, packed);
    out = std::copy(packed.begin(), packed.end(), out);
    *out = kEndOfExclusive;
    return message;
}

Sound Sound::Settled() const {
    const Message message = ToMessage();
    // ToMessage writes a whole message: 7-bit, with its checksum.
    return FromMessage(message.data(), message.size()).value();
}

std::int32_t Sound::Value(int row) const { return InRange(row) ? m_values[static_cast<std::size_t>(row)] : 0; }

void Sound::SetValue(int row, std::int32_t value) {
    if (InRange(row)) m_values[static_cast<std::size_t>(row)] = value;
}

Sound SoundToSend(const Sound& shown, NameOnSend rule) {
    Sound out = shown;
    // Naming twice changes nothing: the first 12 characters stay and the same suffix is written
    // again.
    if (rule == NameOnSend::Rnd) out.SetName(shown.Name());
    for (int row = 0; row < nl3::kParamCount; ++row) {
        const nl3::RowDef& def = nl3::kRows[static_cast<std::size_t>(row)];
        // Clamping has to come before packing, which keeps low bits only: in an unshifted 7-bit
        // row of 0..127, 130 would arrive as 2, while here it becomes 127.
        out.SetValue(row, std::clamp(shown.Value(row), def.minValue, def.maxValue));
    }
    return out;
}

std::vector<unsigned char> MessageBytes(const Sound& sound) {
    const Sound::Message message = sound.ToMessage();
    return {message.begin(), message.end()};
}
