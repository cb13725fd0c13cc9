#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PatchCodec.h"

// One Nord Lead 3 sound as a plain value: its 16-character name field and
// its 234 parameter values. It converts to and from the 261-byte message and
// can be copied, compared, kept in a history and restored freely; the
// random draws (generate/) are functions of it. (NL3Patch is the message
// buffer with its rows described, for code that works on the bytes.)
class Sound {
public:
    using Message = std::array<unsigned char, nl3::kMessageLength>;

    // "Init Patch", the sound every new patch starts with.
    Sound();

    // A received message: its name and data. Nothing when it is too short,
    // carries a byte of 0x80 or above, or fails its checksum. The header is
    // not judged here (CheckPatchMessage does that).
    static std::optional<Sound> FromMessage(const unsigned char* data, std::size_t length);

    Message ToMessage() const;
    // The sound as its message reads back: the checksum row holds the sum
    // the message carries, a value wider than its field keeps its low bits.
    // What a computed sound is compared and kept as.
    Sound Settled() const;

    // The name up to its first zero byte, at most 16 characters.
    std::string Name() const { return nl3::ReadName(m_name); }
    // As typed: up to 12 characters, padded with blanks, then " RND".
    void SetName(std::string_view text) { nl3::WriteName(m_name, text); }
    const nl3::NameField& NameField() const { return m_name; }
    void SetNameField(const nl3::NameField& field) { m_name = field; }

    // Rows outside 0..233 read as 0 and are not written.
    std::int32_t Value(int row) const;
    void SetValue(int row, std::int32_t value);
    const nl3::Values& Values() const { return m_values; }
    void SetValues(const nl3::Values& values) { m_values = values; }

    friend bool operator==(const Sound&, const Sound&) = default;

private:
    explicit Sound(std::nullopt_t) {}

    nl3::NameField m_name{};
    nl3::Values m_values{};
};

// How Send names a sound: the synth gets the first 12 characters and " RND"
// (a sound sent, received and sent again keeps one name), unless the user
// keeps names as they are, for sounds named on the synth.
enum class NameOnSend { Rnd, Keep };

// The sound exactly as Send puts it on the wire: named by `rule`, each value
// at the nearer end of its row's range where it lies outside (a slider can
// only show its range). After a send this is what the synth holds.
Sound SoundToSend(const Sound& shown, NameOnSend rule);

// The 261-byte message as a byte vector, as files and the library hold it.
std::vector<unsigned char> MessageBytes(const Sound& sound);
