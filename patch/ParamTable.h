// The Nord Lead 3 parameter table: one row per field of the patch body, in
// the order in which the fields follow each other in the SysEx dump.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nl3 {

// Rows that the randomizer and the panic patch look up by role rather than
// by a fixed number, so that the roles follow the rows if the table moves.
enum class Marker : std::uint8_t {
    // Zero, the mark of a row without a role. Many rows carry it, so EachMarkerOnce starts
    // counting after it, and its slot in kMarkerRows stays -1.
    None,
    // First and Last are both inside the group: rows 103 and 128, so a group has 26 rows.
    // EachMarkerOnce starts its loop at WheelMorphFirst, which must therefore stay the first real
    // marker.
    WheelMorphFirst, WheelMorphLast,
    // Rows 129 and 154, directly after the wheel group.
    AtMorphFirst, AtMorphLast,
    // Rows 155 and 180.
    VelMorphFirst, VelMorphLast,
    // Rows 181 and 206, the end of the run of four morph groups.
    KbdMorphFirst, KbdMorphLast,
    // Single rows, 14 and 15, not the ends of a range.
    AmpRelease, OutputLevel,
    // Four separate rows, 19, 90, 101 and 91 in this order, so they cannot be treated as a range.
    // PanicZero3 must stay last: kMarkerCount and the loop in EachMarkerOnce both take it as the
    // end of the enum.
    PanicZero0, PanicZero1, PanicZero2, PanicZero3,
};

// The part of the synth a row belongs to, as its label shows, so that a
// whole part (the amp envelope, one morph group) can be locked at once. In
// the order of each section's first row. Rows that carry no sound (unused
// bits, fixed values, the checksum) belong to none.
enum class Section : std::uint8_t {
    // Zero, and the first slot in the grouping below. It holds 12 rows: 0, 39, 40, 48, 49, 50, 97
    // to 100, 232 and 233.
    None,
    // The number of a section is its index in kSections plus one, so a section added here needs
    // its entry at the same place there. The rows of a section need not lie together: AmpEnv has
    // rows 11 to 14 and also 77.
    Osc, Lfo1, Lfo2, AmpEnv, Output, FilterEnv, ModEnv, Filter, Unison, Glide, Arp, Vibrato, Voice,
    // KbdMorph must stay last, since its number, 17, is used as the size of kSections.
    WheelMorph, AtMorph, VelMorph, KbdMorph,
};

// What a row's values mean. An amount (a level, a time, a pitch, a rate) has
// an order, so a value between two others is a sound between them; a list
// names choices (a waveform, a mode, a destination, on or off) whose numbers
// have no order, so a sound between two takes one side's choice whole. Rows
// that carry no sound (unused bits, fixed values, the checksum) are lists
// too: they are passed on as they are, never made up.
enum class Kind : std::uint8_t { Amount, List };

// The table fills this struct by position, so the order of the members is part of the table's
// format. Several neighbours are plain ints; swapping two of them would still compile and give the
// numbers in every row another meaning.
struct RowDef {
    // Must point to a string, if only an empty one: RowLabel reads its first character without a
    // null test. A name starting with "Unused" has an effect, as CarriesNoSound then takes the row
    // out of the sections.
    const char* name;
    // Text for people, but the checks below read it as well: an '=' in it says that the row is a
    // list of named choices. Describe an amount without that sign.
    const char* description;
    // Width of the field in the body, 1 to 16 bits. The fields follow each other without gaps, so
    // changing one width moves every later field.
    int bitWidth;
    // How far the value is moved up inside its field. "LFO1 Mono" has 3 bits and shift 1, so its
    // value 1 takes the place of a 2. Must be 0 in a row with a negative range.
    int shift;
    // Lowest value, itself allowed. It is negative in the morph rows alone (-128). Where it equals
    // maxValue the table fixes the row, as with 48 for "Transpose", and the row then counts as
    // carrying no sound.
    int minValue;
    // Highest value, itself allowed. It may be less than the field could hold: "Vibrato Amount"
    // stops at 100 although 7 bits reach 127.
    int maxValue;
    // A value on the row's own scale, before any shift. NL3Patch hands it on to its PatchParam
    // together with the flag below.
    int centre;
    // Not derivable from centre: "OSC Mix" has centre 63 with false, and the morph rows have
    // centre 0 with true.
    bool centred;
    // A row has room for one role; giving it a second would need another field or a shared marker.
    Marker marker;
    // One section at most, so the section groups never overlap. The checks below tie None to the
    // rows without sound.
    Section section;
    // Written out in each row although it can be worked out from the text and the width;
    // ListsAreTheChoiceRows compares the two, so a slip in either stops the build.
    Kind kind;
};

// Sizes the table here, the Locks bit set and the arrays of NL3Patch. If it were larger than the
// number of rows written below, the rest would be filled with zeros, and the zero bit width would
// fail RangesFitFields; if smaller, the table would not compile.
inline constexpr int kParamCount = 234;
// The sum of all bitWidth values, checked by SumOfWidths below.
inline constexpr int kBodyBits = 1528;
// 191, with no bits left over.
inline constexpr int kBodyBytes = kBodyBits / 8;

// Labels repeat on purpose (rows 51/53 and 52/54 carry the same label in the
// synth's own layout) and row 97 has none: rows are found by index only.
inline constexpr std::array<RowDef, kParamCount> kRows{{
    {"OS Version number", "", 16, 0, 120, 120, 120, true, Marker::None, Section::None, Kind::List},
    {"Shape1/FM Amt", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 Coarse", "", 7, 0, 0, 127, 63, true, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 Fine", "", 7, 0, 0, 127, 63, true, Marker::None, Section::Osc, Kind::Amount},
    {"Shape2/FM Amt", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC Mix", "", 7, 0, 0, 127, 63, false, Marker::None, Section::Osc, Kind::Amount},
    {"Modulation", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"LFO1 Rate", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Lfo1, Kind::Amount},
    {"LFO1 Amount", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Lfo1, Kind::Amount},
    {"LFO2 Rate", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Lfo2, Kind::Amount},
    {"LFO2 Amount", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Lfo2, Kind::Amount},
    {"Amp Attack", "", 7, 0, 0, 127, 64, true, Marker::None, Section::AmpEnv, Kind::Amount},
    {"Amp Decay", "", 7, 0, 0, 127, 0, false, Marker::None, Section::AmpEnv, Kind::Amount},
    {"Amp Sustain", "", 7, 0, 0, 127, 90, true, Marker::None, Section::AmpEnv, Kind::Amount},
    {"Amp Release", "", 7, 0, 0, 127, 0, false, Marker::AmpRelease, Section::AmpEnv, Kind::Amount},
    {"Output Level", "", 7, 0, 0, 127, 127, true, Marker::OutputLevel, Section::Output, Kind::Amount},
    {"Filter Attack", "", 7, 0, 0, 127, 76, true, Marker::None, Section::FilterEnv, Kind::Amount},
    {"Filter Decay", "", 7, 0, 0, 127, 0, false, Marker::None, Section::FilterEnv, Kind::Amount},
    {"Filter Sustain", "", 7, 0, 0, 127, 0, false, Marker::None, Section::FilterEnv, Kind::Amount},
    {"Filter Release", "", 7, 0, 0, 127, 0, false, Marker::PanicZero0, Section::FilterEnv, Kind::Amount},
    {"MOD Env Attack", "", 7, 0, 0, 127, 0, false, Marker::None, Section::ModEnv, Kind::Amount},
    {"MOD Env Decay", "", 7, 0, 0, 127, 0, false, Marker::None, Section::ModEnv, Kind::Amount},
    {"MOD Env Amount", "", 7, 0, 0, 127, 0, false, Marker::None, Section::ModEnv, Kind::Amount},
    {"Filter Env Amount", "", 7, 0, 0, 127, 0, true, Marker::None, Section::FilterEnv, Kind::Amount},
    {"Filter Frequency1", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Filter, Kind::Amount},
    {"Filter Resonance", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Filter, Kind::Amount},
    {"Filter Frequency2", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Filter, Kind::Amount},
    {"Unison Amount", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Unison, Kind::Amount},
    {"Filter Dist", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Filter, Kind::Amount},
    {"OSC1 Sync tune", "Shape1 when Sync is on", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 Sync tune", "Shape2 when Sync is on", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC1 Noise Timbre", "Shape1 when Waveform1 is Noise", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 Noise Timbre", "Shape2 when Waveform2 is Noise", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC1 FM amount", "Shape1 when Waveform1 is FM", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 FM amount", "Shape2 when Waveform2 is FM", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 FM Carrier", "Coarse when Waveform2 is FM", 7, 0, 0, 127, 16, true, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 Noise type", "0-42=LP, 43-84=BP, 84-127=HP", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::List},
    {"OSC2 FM Modulator", "Fine when Waveform2 is FM", 7, 0, 0, 127, 21, true, Marker::None, Section::Osc, Kind::Amount},
    {"OSC2 Noise Frequency", "Coarse when Waveform2 is Noise", 7, 0, 0, 127, 0, false, Marker::None, Section::Osc, Kind::Amount},
    {"Unused1", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
    {"Unused2", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
    {"Glide rate", "", 7, 0, 0, 127, 0, false, Marker::None, Section::Glide, Kind::Amount},
    {"Arpeggio Rate", "Rate when clock is off", 7, 0, 0, 127, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Vibrato Rate", "In the sound menu, from 4Hz to 8Hz", 7, 0, 0, 127, 63, true, Marker::None, Section::Vibrato, Kind::Amount},
    {"Vibrato Amount", "In the sound menu", 7, 0, 0, 100, 0, false, Marker::None, Section::Vibrato, Kind::Amount},
    {"Arpeggio Divisor", "Rate when clock is on", 7, 0, 0, 127, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"LFO1 Divisor", "Rate when clock is on", 7, 0, 0, 127, 63, false, Marker::None, Section::Lfo1, Kind::Amount},
    {"LFO2 Divisor", "Rate when clock is on", 7, 0, 0, 127, 63, false, Marker::None, Section::Lfo2, Kind::Amount},
    {"Transpose", "???", 7, 0, 48, 48, 48, false, Marker::None, Section::None, Kind::List},
    {"Unused3", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
    {"Unused4", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
    {"OSC1 Waveform", "0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM", 3, 0, 0, 5, 0, false, Marker::None, Section::Osc, Kind::List},
    {"OSC1 Sync", "", 1, 0, 0, 1, 0, false, Marker::None, Section::Osc, Kind::List},
    {"OSC1 Waveform", "0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM", 3, 0, 0, 5, 0, false, Marker::None, Section::Osc, Kind::List},
    {"OSC1 Sync", "", 1, 0, 0, 1, 0, false, Marker::None, Section::Osc, Kind::List},
    {"OSC2 Keyboard tracking off", "1=Off", 1, 0, 0, 1, 0, true, Marker::None, Section::Osc, Kind::List},
    {"OSC2 Partial", "", 1, 0, 0, 1, 0, true, Marker::None, Section::Osc, Kind::List},
    {"Modulation type", "0=DM, 1=Dist, 2=Filter, 3=FM, 4=DFM, 5=RM", 3, 0, 0, 5, 0, false, Marker::None, Section::Osc, Kind::List},
    {"LFO1 Waveform", "0=Triangular, 1=Saw, 2=Square, 3=Rnd, 4=Smooth Rnd, 5=Rythm Rnd.", 3, 0, 0, 5, 0, false, Marker::None, Section::Lfo1, Kind::List},
    {"LFO1 Destination", "(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=OSC Mix, 11=Amp", 4, 0, 0, 11, 0, false, Marker::None, Section::Lfo1, Kind::List},
    {"LFO1", "0=LFO, 1=Env, 2=Keyboard sync", 2, 0, 0, 2, 0, false, Marker::None, Section::Lfo1, Kind::List},
    {"LFO1 Mono", "0=Off, 1=On", 3, 1, 0, 1, 0, false, Marker::None, Section::Lfo1, Kind::List},
    {"LFO1 Invert", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::Lfo1, Kind::List},
    {"LFO2 Waveform", "0=Triangular, 1=Saw, 2=Square, 3=Rnd, 4=Smooth Rnd, 5=Rythm Rnd.", 3, 0, 0, 5, 0, false, Marker::None, Section::Lfo2, Kind::List},
    {"LFO2 Destination", "(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=Resonance, 11=Panning", 4, 0, 0, 11, 0, false, Marker::None, Section::Lfo2, Kind::List},
    {"LFO2", "0=LFO, 1=Env, 2=Keyboard sync", 2, 0, 0, 2, 0, false, Marker::None, Section::Lfo2, Kind::List},
    {"LFO2 Mono", "0=Off, 1=On", 3, 1, 0, 1, 0, false, Marker::None, Section::Lfo2, Kind::List},
    {"LFO2 Invert", "0=Off, 1=On", 2, 1, 0, 1, 0, false, Marker::None, Section::Lfo2, Kind::List},
    {"MOD Env Invert", "", 1, 0, 0, 1, 0, false, Marker::None, Section::ModEnv, Kind::List},
    {"MOD Env Type", "(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=Mix, 11=LFO1", 4, 0, 0, 11, 0, false, Marker::None, Section::ModEnv, Kind::List},
    {"MOD Env Decay/Release", "0=Decay, 1=Release", 1, 0, 0, 1, 0, false, Marker::None, Section::ModEnv, Kind::List},
    {"MOD Env Repeat", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::ModEnv, Kind::List},
    {"Single Filter Type", "0=LP, 1=HP, 2=BP, 3=BR, 4=Moog, 5=DistLP", 3, 0, 0, 5, 0, false, Marker::None, Section::Filter, Kind::List},
    {"Single Filter Slope", "0=6dB, 1=12dB, 2=24dB", 2, 0, 0, 2, 0, false, Marker::None, Section::Filter, Kind::List},
    {"Filter Env. Velocity", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::FilterEnv, Kind::List},
    {"Filter KBT", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::Filter, Kind::List},
    {"Filter Env. Invert", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::FilterEnv, Kind::List},
    {"Amp exp. Attack", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::AmpEnv, Kind::List},
    {"MOD exp. Attack", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::ModEnv, Kind::List},
    {"Filter exp. Attack", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::FilterEnv, Kind::List},
    {"Filter Mode", "0=Single, 1=Multi", 1, 0, 0, 1, 0, false, Marker::None, Section::Filter, Kind::List},
    {"Filter 2 Env.", "0=Normal, 1=Freq2 is also controled by Filter Env.", 1, 0, 0, 1, 0, false, Marker::None, Section::Filter, Kind::List},
    {"Filter 2 Type", "0=LP+BP, 1=LP+HP, 2=HP+LP, 3=BP+BP, 4=3Peak, 5=3Notch", 3, 0, 0, 5, 0, false, Marker::None, Section::Filter, Kind::List},
    {"(OSC2/Noise3)Bypass Filter", "0=Normal, 1=Bypass", 1, 0, 0, 1, 0, true, Marker::None, Section::Osc, Kind::List},
    {"LFO1 ClockSync", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::Lfo1, Kind::List},
    {"LFO2 ClockSync", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::Lfo2, Kind::List},
    {"Arpeggio ClockSync", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None, Section::Arp, Kind::List},
    {"Mix noise3", "0=Normal, 1=OSC2 replaced by noise", 1, 0, 0, 1, 0, true, Marker::None, Section::Osc, Kind::List},
    {"Glide Mode", "0=Off, 1=On, 2=Auto", 2, 0, 0, 2, 0, false, Marker::None, Section::Glide, Kind::List},
    {"Vibrato Source", "0=Off, 1=AfterTouch, 2=Wheel", 2, 0, 0, 2, 0, true, Marker::None, Section::Vibrato, Kind::List},
    {"Mono", "0=Off, 1=On", 1, 0, 0, 1, 0, true, Marker::PanicZero1, Section::Voice, Kind::List},
    {"Arpeggio Run", "0=Off, 1=On", 1, 0, 0, 1, 0, true, Marker::PanicZero3, Section::Arp, Kind::List},
    {"Unison", "0=Off, 1=On", 2, 0, 0, 1, 0, false, Marker::None, Section::Unison, Kind::List},
    {"Octave Shift", "", 3, 0, 0, 4, 2, true, Marker::None, Section::Voice, Kind::Amount},
    {"Chord Mem", "0=Off, 1=On", 1, 0, 0, 1, 0, true, Marker::None, Section::Arp, Kind::List},
    {"Arpeggio Mode", "0=Up,1=Down,2=U/D,3=Rnd", 3, 0, 0, 3, 0, false, Marker::None, Section::Arp, Kind::List},
    {"Arpeggio Range", "Add 1 to get effective range (2->3)", 3, 0, 0, 3, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"", "???", 1, 0, 0, 1, 0, false, Marker::None, Section::None, Kind::List},
    {"Unused5", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
    {"Unused6", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
    {"Unused7", "", 2, 0, 0, 3, 0, false, Marker::None, Section::None, Kind::List},
    {"Legato", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::PanicZero2, Section::Voice, Kind::List},
    {"Legato Mode", "0=None,1=Low,2=Hi", 2, 0, 0, 2, 0, false, Marker::None, Section::Voice, Kind::List},
    {"Wheel Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::WheelMorphFirst, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None, Section::WheelMorph, Kind::Amount},
    {"Wheel Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::WheelMorphLast, Section::WheelMorph, Kind::Amount},
    {"AT.Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::AtMorphFirst, Section::AtMorph, Kind::Amount},
    {"AT.Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None, Section::AtMorph, Kind::Amount},
    {"AT.Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::AtMorphLast, Section::AtMorph, Kind::Amount},
    {"Vel. Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::VelMorphFirst, Section::VelMorph, Kind::Amount},
    {"Vel. Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None, Section::VelMorph, Kind::Amount},
    {"Vel. Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::VelMorphLast, Section::VelMorph, Kind::Amount},
    {"Kbd. Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::KbdMorphFirst, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None, Section::KbdMorph, Kind::Amount},
    {"Kbd. Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::KbdMorphLast, Section::KbdMorph, Kind::Amount},
    {"Chord Count", "2-15", 4, 0, 2, 15, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos1", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos2", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos3", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos4", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos5", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos6", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos7", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos8", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos9", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos10", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos11", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos12", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos13", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos14", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos15", "", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos16", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos17", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos18", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos19", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos20", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos21", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos22", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos23", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Chord pos24", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None, Section::Arp, Kind::Amount},
    {"Unused8", "", 14, 0, 0, 16383, 0, false, Marker::None, Section::None, Kind::List},
    {"CheckSum...", "", 8, 0, 0, 255, 0, false, Marker::None, Section::None, Kind::List},
}};

// Whether a row is a list (see Kind); a row outside 0..233 is not.
constexpr bool IsListRow(int row) {
    // The bounds are tested first, so that the index is never made from a negative row.
    return row >= 0 && row < kParamCount && kRows[static_cast<std::size_t>(row)].kind == Kind::List;
}

// What messages and the undo list call a row: its label, or "row 12" for a
// row without one.
inline std::string RowLabel(int row) {
    // at() throws std::out_of_range for a row outside the table. A negative row becomes a very
    // large index in the cast and throws as well.
    const char* name = kRows.at(static_cast<std::size_t>(row)).name;
    // Row 97 is the one with an empty name, so it reads "row 97".
    return *name != '\0' ? std::string(name) : "row " + std::to_string(row);
}

namespace detail {

// Runs at compile time for the assertion on kBodyBits. Widening one field by a bit without
// narrowing another gives 1529 and stops the build, instead of moving the later fields and the
// checksum out of place.
constexpr int SumOfWidths() {
    int sum = 0;
    for (const RowDef& r : kRows) sum += r.bitWidth;
    return sum;
}

// Every value of a row's range, shifted into place, must fit its field;
// negative ranges are stored as two's complement of the field's width.
constexpr bool RangesFitFields() {
    for (const RowDef& r : kRows) {
        // Tested before the width is used in a shift. It also catches a row that was left out of
        // the table, whose width would be 0.
        if (r.bitWidth < 1 || r.bitWidth > 16 || r.minValue > r.maxValue) return false;
        // How many bit patterns the field has: 128 for 7 bits, 256 for 8.
        const long long span = 1LL << r.bitWidth;
        if (r.minValue < 0) {
            // Half of the patterns are negative: with 8 bits, -128 to 127 just fits, while a
            // maximum of 128 would fail. A shift is refused here, so two's complement has the
            // whole field to itself.
            if (r.shift != 0 || r.minValue < -span / 2 || r.maxValue >= span / 2) return false;
        } else if ((static_cast<long long>(r.maxValue) << r.shift) >= span) {
            // The shift counts against the room: with 3 bits and shift 1 a maximum of 1 becomes 2,
            // which is below 8, but a maximum of 4 would become 8 and fail. The product is formed
            // in long long, so it is compared before anything could be cut off.
            return false;
        }
    }
    return true;
}

// Goes through the whole table instead of stopping at the first hit, so a marker used twice shows
// as 2 and is told apart from one used once.
constexpr int CountMarker(Marker m) {
    int n = 0;
    for (const RowDef& r : kRows) n += (r.marker == m) ? 1 : 0;
    return n;
}

// Catches both a role without a row and a role given to two rows. FindMarkerRows alone would not
// show the second case: the later row would replace the earlier one.
constexpr bool EachMarkerOnce() {
    for (int m = static_cast<int>(Marker::WheelMorphFirst); m <= static_cast<int>(Marker::PanicZero3); ++m)
        if (CountMarker(static_cast<Marker>(m)) != 1) return false;
    return true;
}

}  // namespace detail

// 15, with None counted, so a marker's number can be used directly as an index.
inline constexpr std::size_t kMarkerCount = static_cast<std::size_t>(Marker::PanicZero3) + 1;

namespace detail {

// The row each marker names, indexed by the marker; -1 where none does.
constexpr std::array<int, kMarkerCount> FindMarkerRows() {
    std::array<int, kMarkerCount> rows{};
    // 0 is a real row, so it cannot stand for "no row"; -1 can.
    rows.fill(-1);
    // Rows without a role are skipped, which leaves the slot of None at -1. For example, row 14
    // carries AmpRelease, whose number is 9, so rows[9] becomes 14.
    for (int i = 0; i < kParamCount; ++i)
        if (kRows[static_cast<std::size_t>(i)].marker != Marker::None)
            rows[static_cast<std::size_t>(kRows[static_cast<std::size_t>(i)].marker)] = i;
    return rows;
}

}  // namespace detail

// Worked out once by the compiler; looking up a role costs one array access at run time.
inline constexpr std::array<int, kMarkerCount> kMarkerRows = detail::FindMarkerRows();

// Gives -1 for Marker::None, so that result must not be used as an index. For the other markers
// the assertion on EachMarkerOnce guarantees a row from 0 to 233.
constexpr int MarkerRow(Marker marker) { return kMarkerRows[static_cast<std::size_t>(marker)]; }

// A width changed in one row has to be made up for in another, or the body would no longer be 191
// bytes.
static_assert(detail::SumOfWidths() == kBodyBits, "fields must fill the 191-byte body exactly");
// Together with the sum above, this puts the checksum in the last whole byte: the rows before it
// fill 1520 bits, exactly 190 bytes.
static_assert(kRows[kParamCount - 1].bitWidth == 8, "the last row is the checksum byte");
// Protects the neighbours of a field: a value allowed by its row never needs more bits than the
// row owns.
static_assert(detail::RangesFitFields(), "a row's range does not fit its field");
// Lets the row members of NL3Patch be filled from MarkerRow without testing for -1.
static_assert(detail::EachMarkerOnce(), "every marker names exactly one row");
// The joints are 128 to 129, 154 to 155 and 180 to 181, so one loop from WheelMorphFirst to
// KbdMorphLast, rows 103 to 206, meets the four groups and nothing else. A row put between two
// groups would break that loop and is stopped here.
static_assert(MarkerRow(Marker::WheelMorphFirst) < MarkerRow(Marker::WheelMorphLast) &&
                  MarkerRow(Marker::WheelMorphLast) + 1 == MarkerRow(Marker::AtMorphFirst) &&
                  MarkerRow(Marker::AtMorphLast) + 1 == MarkerRow(Marker::VelMorphFirst) &&
                  MarkerRow(Marker::VelMorphLast) + 1 == MarkerRow(Marker::KbdMorphFirst),
              "the four morph groups follow each other, so panic can clear them as one run");

// What the window's menus and the command line call each section.
struct SectionDef {
    // Repeats the entry's place in the list: the entry at index k has section number k + 1.
    // SectionTableIsWhole checks it.
    Section section;
    // Also what a lock list accepts as an item and what its error message lists. Must stay unique
    // even when upper and lower case are taken as equal.
    std::string_view name;   // for the command line: lower case, no blanks
    // Free text, which may hold blanks and signs ("Arpeggiator / Chord"); the one rule checked is
    // that it is not empty.
    std::string_view title;  // for menus
};

// The size comes from the last section's number, 17, since None has no entry. An entry left out
// would leave a zeroed one at the end, whose section is None, and SectionTableIsWhole would refuse
// it.
inline constexpr std::array<SectionDef, static_cast<std::size_t>(Section::KbdMorph)> kSections{{
    {Section::Osc, "osc", "Oscillators"},
    {Section::Lfo1, "lfo1", "LFO 1"},
    {Section::Lfo2, "lfo2", "LFO 2"},
    {Section::AmpEnv, "amp-env", "Amp Envelope"},
    {Section::Output, "output", "Output"},
    {Section::FilterEnv, "filter-env", "Filter Envelope"},
    {Section::ModEnv, "mod-env", "Mod Envelope"},
    {Section::Filter, "filter", "Filter"},
    {Section::Unison, "unison", "Unison"},
    {Section::Glide, "glide", "Glide"},
    {Section::Arp, "arp", "Arpeggiator / Chord"},
    {Section::Vibrato, "vibrato", "Vibrato"},
    {Section::Voice, "voice", "Voice"},
    {Section::WheelMorph, "wheel-morph", "Wheel Morph"},
    {Section::AtMorph, "at-morph", "Aftertouch Morph"},
    {Section::VelMorph, "vel-morph", "Velocity Morph"},
    {Section::KbdMorph, "kbd-morph", "Keyboard Morph"},
}};

namespace detail {

// 18: the 17 named sections and the slot for None.
inline constexpr std::size_t kSectionSlots = kSections.size() + 1;  // None too

// Section::None is slot 0 and Osc is slot 1, so the slot is one more than the index in kSections.
constexpr std::size_t Slot(Section section) { return static_cast<std::size_t>(section); }

// Every row once, grouped by section in enum order, rows ascending within a
// group; start[s] .. start[s + 1] is section s's run.
struct RowsBySection {
    // Row numbers, not table entries: the first 12 are the rows of None, then come the 25 of Osc,
    // and so on.
    std::array<int, kParamCount> rows{};
    // One element more than there are slots, so the last section has an end as well. AmpEnv is
    // slot 4: start[4] is 55 and start[5] is 60, which makes its five rows 11, 12, 13, 14 and 77.
    std::array<std::size_t, kSectionSlots + 1> start{};
};

// Passes over the whole table once for each slot. That is slow on paper, but it happens in the
// compiler and keeps the rows ascending inside a group without a sort.
constexpr RowsBySection GroupRowsBySection() {
    RowsBySection g;
    std::size_t n = 0;
    for (std::size_t s = 0; s < kSectionSlots; ++s) {
        // Set before the rows are added: it is the start of this group and so also the end of the
        // one before it.
        g.start[s] = n;
        for (int i = 0; i < kParamCount; ++i)
            if (Slot(kRows[static_cast<std::size_t>(i)].section) == s) g.rows[n++] = i;
    }
    // The closing end, 234 when each row has found its slot. Without it SectionRows would have no
    // length for KbdMorph.
    g.start[kSectionSlots] = n;
    return g;
}

// A constant with static storage, so the spans that SectionRows returns into it stay valid for the
// whole run.
inline constexpr RowsBySection kRowsBySection = GroupRowsBySection();

// Plain ASCII and independent of the locale; std::tolower could not be used in these compile-time
// functions. Other characters, such as '-' and digits, pass unchanged.
constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Must come first: the loop uses the length of a for both texts. It also means that a mere
    // beginning does not match, so "lfo" is not "lfo1".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace detail

// A section's rows, ascending. Section::None gives the rows that belong to
// no section.
constexpr std::span<const int> SectionRows(Section section) {
    // The lookup reads start[s + 1] as well, so the argument must be one of the enum's own values.
    const std::size_t s = detail::Slot(section);
    // No copy is made. The rows are ascending but may have gaps: Glide gives 41 and 88, so a
    // caller has to go through the span and not count from its first row to its last.
    return std::span<const int>(detail::kRowsBySection.rows)
        .subspan(detail::kRowsBySection.start[s], detail::kRowsBySection.start[s + 1] - detail::kRowsBySection.start[s]);
}

// The section a command line names ("amp-env", also "Amp-Env"); nothing for
// an unknown name.
constexpr std::optional<Section> SectionByName(std::string_view name) {
    // Compares whole names, case aside, and does not trim: blanks must be gone before the call, as
    // ParseLockList does it. An empty text matches nothing, because no entry has an empty name.
    for (const SectionDef& def : kSections)
        if (detail::SameIgnoringCase(def.name, name)) return def.section;
    // AddItem takes this as a sign to read the item as row numbers instead.
    return std::nullopt;
}

// Section::None has no entry; its name and title are empty.
constexpr const SectionDef* SectionEntry(Section section) {
    // Searches by the stored section and not by index, so it needs no special case for None.
    for (const SectionDef& def : kSections)
        if (def.section == section) return &def;
    // Reached for Section::None; SectionName and SectionTitle turn it into an empty text.
    return nullptr;
}
// For a named section this is the spelling that SectionByName reads back. The view points at a
// string literal and so does not expire.
constexpr std::string_view SectionName(Section section) {
    return SectionEntry(section) != nullptr ? SectionEntry(section)->name : std::string_view{};
}
// The menu text, which SectionByName does not accept: "Amp Envelope" is found only as "amp-env".
constexpr std::string_view SectionTitle(Section section) {
    return SectionEntry(section) != nullptr ? SectionEntry(section)->title : std::string_view{};
}

namespace detail {

// A row carries no sound when its bits are unused, its label is empty, the
// table fixes its value, or it is the checksum: such a row must be in no
// section, so locking a section never keeps one, and every other row must be
// in one, so that locking sections can reach every sound row.
constexpr bool CarriesNoSound(std::size_t i) {
    // Uses operator[] without a test of its own, so i must be below 234; the loops that call it
    // stop at kRows.size().
    const RowDef& r = kRows[i];
    const std::string_view name = r.name;
    // Each test catches rows that the others miss: the names catch "Unused1", the empty label row
    // 97, the equal limits rows 0 and 48, and the position the checksum, which has a name and a
    // full range of 0 to 255.
    return name.starts_with("Unused") || name.empty() || r.minValue == r.maxValue || i + 1 == kRows.size();
}

// The descriptions name each value of a list ("0=Saw, 1=Square", "0-42=LP"),
// a one-bit row is a switch, and a row without sound is passed on whole: a
// row is a list exactly then, so a new choice row cannot be blended by mistake.
constexpr bool IsListByItsText(std::size_t i) {
    // The same bound holds for i as in CarriesNoSound.
    const RowDef& r = kRows[i];
    // The '=' is needed for choices wider than one bit: "OSC2 Noise type" has 7 bits and looks
    // like an amount by its range, but "0-42=LP" marks it as a list. The width catches switches
    // without a description, such as "OSC1 Sync". "Octave Shift" meets none of the tests and stays
    // an amount.
    return std::string_view(r.description).find('=') != std::string_view::npos || r.bitWidth == 1 ||
           CarriesNoSound(i);
}

constexpr bool ListsAreTheChoiceRows() {
    // Compares both ways: a list marked as an amount fails, and so does an amount marked as a
    // list.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if ((kRows[i].kind == Kind::List) != IsListByItsText(i)) return false;
    return true;
}

constexpr bool SoundRowsAndOnlyThoseHaveSections() {
    // Two mistakes are caught by one comparison: a sound row left in None, which no section lock
    // could reach, and an unused or fixed row put in a section.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if ((kRows[i].section == Section::None) != CarriesNoSound(i)) return false;
    return true;
}

// The morph switches and the panic patch find the morph groups by their
// markers; a section that strayed from them would lock other rows than the
// switch holds.
constexpr bool SectionIsMarkerRange(Section section, Marker first, Marker last) {
    // Looks at the whole table and not just at the range, so a row outside it that carries the
    // section is found too.
    for (int i = 0; i < kParamCount; ++i) {
        // Both ends belong to the range: for the wheel group, 103 and 128 are in, 102 and 129 are
        // out.
        const bool inRange = MarkerRow(first) <= i && i <= MarkerRow(last);
        // Fails when a row is in the range without the section or has the section outside the
        // range.
        if ((kRows[static_cast<std::size_t>(i)].section == section) != inRange) return false;
    }
    return true;
}

// A comma or a blank in a name would clash with the list syntax, which splits at commas and trims
// blanks. The dash is allowed since AddItem tries names before ranges. Upper case is refused here
// so that names are printed in one form, although input may use either.
constexpr bool IsCommandLineName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

constexpr bool SectionTableIsWhole() {
    // Goes in table order, so when entry k is looked at, the entries before it have already
    // passed.
    for (std::size_t k = 0; k < kSections.size(); ++k) {
        const SectionDef& def = kSections[k];
        // The entry at index 3, "amp-env", must have section number 4. This also refuses an entry
        // for None, whose number is 0.
        if (Slot(def.section) != k + 1 || !IsCommandLineName(def.name) || def.title.empty()) return false;
        // Must come before the next test, which reads element 0 of the rows and would have none to
        // read in an empty section.
        if (SectionRows(def.section).empty()) return false;
        // Keeps the menu in the order of the synth's rows: "output" starts at row 15 and
        // "filter-env" at 16. Equal first rows cannot occur, because a row has one section.
        if (k > 0 && SectionRows(kSections[k - 1].section)[0] > SectionRows(def.section)[0]) return false;
        // Compares with the earlier entries alone, which covers each pair once. Two equal names
        // would hide the later section, since SectionByName returns the first match.
        for (std::size_t j = 0; j < k; ++j)
            if (SameIgnoringCase(kSections[j].name, def.name)) return false;
    }
    return true;
}

}  // namespace detail

// A new row with sound needs a section as soon as it is added, and a row given a single fixed
// value has to lose its section.
static_assert(detail::SoundRowsAndOnlyThoseHaveSections(),
              "every row that carries sound has a section; unused, fixed and checksum rows have none");
// Locking "wheel-morph" thus holds the same 26 rows that the markers give. Moving a group's first
// or last marker means changing the section of the rows concerned as well.
static_assert(detail::SectionIsMarkerRange(Section::WheelMorph, Marker::WheelMorphFirst, Marker::WheelMorphLast) &&
                  detail::SectionIsMarkerRange(Section::AtMorph, Marker::AtMorphFirst, Marker::AtMorphLast) &&
                  detail::SectionIsMarkerRange(Section::VelMorph, Marker::VelMorphFirst, Marker::VelMorphLast) &&
                  detail::SectionIsMarkerRange(Section::KbdMorph, Marker::KbdMorphFirst, Marker::KbdMorphLast),
              "each morph section is exactly its group's marker range");
// When this fails after a change to a description, look for an '=' that was added or removed
// before changing the row's kind.
static_assert(detail::ListsAreTheChoiceRows(),
              "a row is a list exactly when its description names its values, it is one bit, or it carries no sound");
// SectionByName, SectionRows and the menus can rely on this: each section can be named, is not
// empty and is found under its own number.
static_assert(detail::SectionTableIsWhole(),
              "one entry per section in enum order, each with rows, a unique command-line name and a title, "
              "in the order of the sections' first rows");

}  // namespace nl3
