/*
 * Keeps one patch in three linked forms: the values, the packed data and the full message. The
 * constructor takes the message frame from a default Sound, ties each parameter row to its value
 * slot and then decodes the built-in initial data. Edits through a row land directly in the
 * values, and the message data catches up with them when BuildMessage runs. The name has no copy
 * of its own: it lives in the message bytes.
 */
#include "NL3Patch.h"

#include <cstring>

#include "InitialPatch.h"
#include "Sound.h"

static_assert(nl3::kInitialPacked.size() == NL3Patch::kPackedLength);
static_assert(sizeof(nl3::NameField) == NL3Patch::kNameLength);

NL3Patch::NL3Patch() {
    // Header, "Init Patch" and the end byte: the fixed frame of every message.
    const Sound::Message frame = Sound().ToMessage();
    std::memcpy(m_message, frame.data(), kDataOffset);
    m_message[kMessageLength - 1] = frame[kMessageLength - 1];

    for (std::size_t i = 0; i < nl3::kRows.size(); ++i) {
        const nl3::RowDef& def = nl3::kRows[i];
        PatchParam& p = m_params[i];
        p.name = def.name;
        p.description = def.description;
        // The row points into this object, so writing through it changes what BuildMessage encodes
        // next.
        p.value = &m_values[i];
        p.bitWidth = def.bitWidth;
        p.shift = def.shift;
        p.minValue = def.minValue;
        p.maxValue = def.maxValue;
        p.centre = def.centre;
        p.centred = def.centred;
    }

    // Data bytes alone are decoded here, so the name copied from the frame stays.
    Decode(nl3::kInitialPacked.data(), nl3::kInitialPacked.size(), false);
}

NL3Patch::~NL3Patch() = default;

PatchParam* NL3Patch::GetParam(int index) {
    return &m_params[(index >= 0 && index < kParamCount) ? index : 0];
}

const PatchParam* NL3Patch::GetParam(int index) const {
    return &m_params[(index >= 0 && index < kParamCount) ? index : 0];
}

nl3::NameField NL3Patch::NameField() const {
    nl3::NameField field{};
    std::memcpy(field.data(), m_message + kNameOffset, kNameLength);
    return field;
}

void NL3Patch::PutNameField(const nl3::NameField& field) { std::memcpy(m_message + kNameOffset, field.data(), kNameLength); }

const unsigned char* NL3Patch::BuildMessage() {
    nl3::EncodeBody(m_values, m_body, m_packed);
    std::memcpy(m_message + kDataOffset, m_packed.data(), kPackedLength);
    // The pointer is to this object's own buffer: a later name change or build alters what it
    // shows.
    return m_message;
}

bool NL3Patch::Decode(const unsigned char* src, std::size_t length, bool fullMessage) {
    // Bytes beyond the needed length are ignored.
    const std::size_t needed = fullMessage ? kMessageLength : kPackedLength;
    if (src == nullptr || length < needed) return false;
    // Every byte between F0 and F7, header and name included.
    if (fullMessage && !nl3::SevenBit(src + 1, kMessageLength - 2)) return false;

    // m_packed is overwritten even if decoding then fails; BuildMessage fills it anew before
    // copying from it.
    std::memcpy(m_packed.data(), src + (fullMessage ? kDataOffset : 0), kPackedLength);
    // The values change only when the data is whole; the name only then too,
    // so that a damaged dump leaves the patch as it was.
    if (nl3::DecodeBody(m_packed.data(), m_body, m_values) != nl3::DecodeStatus::Ok) return false;
    if (fullMessage) {
        nl3::NameField name{};
        nl3::CopyReceivedName(name, src + kNameOffset);
        PutNameField(name);
    }
    return true;
}

Sound NL3Patch::ToSound() const {
    Sound sound;
    sound.SetNameField(NameField());
    sound.SetValues(m_values);
    return sound;
}

void NL3Patch::LoadSound(const Sound& sound) {
    PutNameField(sound.NameField());
    // The slots are assigned in place, so the row pointers stay valid.
    m_values = sound.Values();
}

void NL3Patch::SetName(std::string_view text) {
    nl3::NameField name{};
    nl3::WriteName(name, text);
    PutNameField(name);
}

std::string NL3Patch::GetName() const { return nl3::ReadName(NameField()); }
