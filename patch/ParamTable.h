// The Nord Lead 3 parameter table: one row per field of the patch body, in
// the order in which the fields follow each other in the SysEx dump.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nl3 {

// Rows that the randomizer and the panic patch look up by role rather than
// by a fixed number, so that the roles follow the rows if the table moves.
enum class Marker : std::uint8_t {
    None,
    WheelMorphFirst, WheelMorphLast,
    AtMorphFirst, AtMorphLast,
    VelMorphFirst, VelMorphLast,
    KbdMorphFirst, KbdMorphLast,
    AmpRelease, OutputLevel,
    PanicZero0, PanicZero1, PanicZero2, PanicZero3,
};

struct RowDef {
    const char* name;
    const char* description;
    int bitWidth;
    int shift;
    int minValue;
    int maxValue;
    int centre;
    bool centred;
    Marker marker;
};

inline constexpr int kParamCount = 234;
inline constexpr int kBodyBits = 1528;
inline constexpr int kBodyBytes = kBodyBits / 8;

// Labels repeat on purpose (rows 51/53 and 52/54 carry the same label in the
// synth's own layout) and row 97 has none: rows are found by index only.
inline constexpr std::array<RowDef, kParamCount> kRows{{
    {"OS Version number", "", 16, 0, 120, 120, 120, true, Marker::None},
    {"Shape1/FM Amt", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC2 Coarse", "", 7, 0, 0, 127, 63, true, Marker::None},
    {"OSC2 Fine", "", 7, 0, 0, 127, 63, true, Marker::None},
    {"Shape2/FM Amt", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC Mix", "", 7, 0, 0, 127, 63, false, Marker::None},
    {"Modulation", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"LFO1 Rate", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"LFO1 Amount", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"LFO2 Rate", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"LFO2 Amount", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Amp Attack", "", 7, 0, 0, 127, 64, true, Marker::None},
    {"Amp Decay", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Amp Sustain", "", 7, 0, 0, 127, 90, true, Marker::None},
    {"Amp Release", "", 7, 0, 0, 127, 0, false, Marker::AmpRelease},
    {"Output Level", "", 7, 0, 0, 127, 127, true, Marker::OutputLevel},
    {"Filter Attack", "", 7, 0, 0, 127, 76, true, Marker::None},
    {"Filter Decay", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Filter Sustain", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Filter Release", "", 7, 0, 0, 127, 0, false, Marker::PanicZero0},
    {"MOD Env Attack", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"MOD Env Decay", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"MOD Env Amount", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Filter Env Amount", "", 7, 0, 0, 127, 0, true, Marker::None},
    {"Filter Frequency1", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Filter Resonance", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Filter Frequency2", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Unison Amount", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Filter Dist", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC1 Sync tune", "Shape1 when Sync is on", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC2 Sync tune", "Shape2 when Sync is on", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC1 Noise Timbre", "Shape1 when Waveform1 is Noise", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC2 Noise Timbre", "Shape2 when Waveform2 is Noise", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC1 FM amount", "Shape1 when Waveform1 is FM", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC2 FM amount", "Shape2 when Waveform2 is FM", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC2 FM Carrier", "Coarse when Waveform2 is FM", 7, 0, 0, 127, 16, true, Marker::None},
    {"OSC2 Noise type", "0-42=LP, 43-84=BP, 84-127=HP", 7, 0, 0, 127, 0, false, Marker::None},
    {"OSC2 FM Modulator", "Fine when Waveform2 is FM", 7, 0, 0, 127, 21, true, Marker::None},
    {"OSC2 Noise Frequency", "Coarse when Waveform2 is Noise", 7, 0, 0, 127, 0, false, Marker::None},
    {"Unused1", "", 8, 0, 0, 255, 0, false, Marker::None},
    {"Unused2", "", 8, 0, 0, 255, 0, false, Marker::None},
    {"Glide rate", "", 7, 0, 0, 127, 0, false, Marker::None},
    {"Arpeggio Rate", "Rate when clock is off", 7, 0, 0, 127, 0, false, Marker::None},
    {"Vibrato Rate", "In the sound menu, from 4Hz to 8Hz", 7, 0, 0, 127, 63, true, Marker::None},
    {"Vibrato Amount", "In the sound menu", 7, 0, 0, 100, 0, false, Marker::None},
    {"Arpeggio Divisor", "Rate when clock is on", 7, 0, 0, 127, 0, false, Marker::None},
    {"LFO1 Divisor", "Rate when clock is on", 7, 0, 0, 127, 63, false, Marker::None},
    {"LFO2 Divisor", "Rate when clock is on", 7, 0, 0, 127, 63, false, Marker::None},
    {"Transpose", "???", 7, 0, 48, 48, 48, false, Marker::None},
    {"Unused3", "", 8, 0, 0, 255, 0, false, Marker::None},
    {"Unused4", "", 8, 0, 0, 255, 0, false, Marker::None},
    {"OSC1 Waveform", "0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM", 3, 0, 0, 5, 0, false, Marker::None},
    {"OSC1 Sync", "", 1, 0, 0, 1, 0, false, Marker::None},
    {"OSC1 Waveform", "0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM", 3, 0, 0, 5, 0, false, Marker::None},
    {"OSC1 Sync", "", 1, 0, 0, 1, 0, false, Marker::None},
    {"OSC2 Keyboard tracking off", "1=Off", 1, 0, 0, 1, 0, true, Marker::None},
    {"OSC2 Partial", "", 1, 0, 0, 1, 0, true, Marker::None},
    {"Modulation type", "0=DM, 1=Dist, 2=Filter, 3=FM, 4=DFM, 5=RM", 3, 0, 0, 5, 0, false, Marker::None},
    {"LFO1 Waveform", "0=Triangular, 1=Saw, 2=Square, 3=Rnd, 4=Smooth Rnd, 5=Rythm Rnd.", 3, 0, 0, 5, 0, false, Marker::None},
    {"LFO1 Destination", "(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=OSC Mix, 11=Amp", 4, 0, 0, 11, 0, false, Marker::None},
    {"LFO1", "0=LFO, 1=Env, 2=Keyboard sync", 2, 0, 0, 2, 0, false, Marker::None},
    {"LFO1 Mono", "0=Off, 1=On", 3, 1, 0, 1, 0, false, Marker::None},
    {"LFO1 Invert", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"LFO2 Waveform", "0=Triangular, 1=Saw, 2=Square, 3=Rnd, 4=Smooth Rnd, 5=Rythm Rnd.", 3, 0, 0, 5, 0, false, Marker::None},
    {"LFO2 Destination", "(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=Resonance, 11=Panning", 4, 0, 0, 11, 0, false, Marker::None},
    {"LFO2", "0=LFO, 1=Env, 2=Keyboard sync", 2, 0, 0, 2, 0, false, Marker::None},
    {"LFO2 Mono", "0=Off, 1=On", 3, 1, 0, 1, 0, false, Marker::None},
    {"LFO2 Invert", "0=Off, 1=On", 2, 1, 0, 1, 0, false, Marker::None},
    {"MOD Env Invert", "", 1, 0, 0, 1, 0, false, Marker::None},
    {"MOD Env Type", "(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=Mix, 11=LFO1", 4, 0, 0, 11, 0, false, Marker::None},
    {"MOD Env Decay/Release", "0=Decay, 1=Release", 1, 0, 0, 1, 0, false, Marker::None},
    {"MOD Env Repeat", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Single Filter Type", "0=LP, 1=HP, 2=BP, 3=BR, 4=Moog, 5=DistLP", 3, 0, 0, 5, 0, false, Marker::None},
    {"Single Filter Slope", "0=6dB, 1=12dB, 2=24dB", 2, 0, 0, 2, 0, false, Marker::None},
    {"Filter Env. Velocity", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Filter KBT", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Filter Env. Invert", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Amp exp. Attack", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"MOD exp. Attack", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Filter exp. Attack", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Filter Mode", "0=Single, 1=Multi", 1, 0, 0, 1, 0, false, Marker::None},
    {"Filter 2 Env.", "0=Normal, 1=Freq2 is also controled by Filter Env.", 1, 0, 0, 1, 0, false, Marker::None},
    {"Filter 2 Type", "0=LP+BP, 1=LP+HP, 2=HP+LP, 3=BP+BP, 4=3Peak, 5=3Notch", 3, 0, 0, 5, 0, false, Marker::None},
    {"(OSC2/Noise3)Bypass Filter", "0=Normal, 1=Bypass", 1, 0, 0, 1, 0, true, Marker::None},
    {"LFO1 ClockSync", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"LFO2 ClockSync", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Arpeggio ClockSync", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::None},
    {"Mix noise3", "0=Normal, 1=OSC2 replaced by noise", 1, 0, 0, 1, 0, true, Marker::None},
    {"Glide Mode", "0=Off, 1=On, 2=Auto", 2, 0, 0, 2, 0, false, Marker::None},
    {"Vibrato Source", "0=Off, 1=AfterTouch, 2=Wheel", 2, 0, 0, 2, 0, true, Marker::None},
    {"Mono", "0=Off, 1=On", 1, 0, 0, 1, 0, true, Marker::PanicZero1},
    {"Arpeggio Run", "0=Off, 1=On", 1, 0, 0, 1, 0, true, Marker::PanicZero3},
    {"Unison", "0=Off, 1=On", 2, 0, 0, 1, 0, false, Marker::None},
    {"Octave Shift", "", 3, 0, 0, 4, 2, true, Marker::None},
    {"Chord Mem", "0=Off, 1=On", 1, 0, 0, 1, 0, true, Marker::None},
    {"Arpeggio Mode", "0=Up,1=Down,2=U/D,3=Rnd", 3, 0, 0, 3, 0, false, Marker::None},
    {"Arpeggio Range", "Add 1 to get effective range (2->3)", 3, 0, 0, 3, 0, false, Marker::None},
    {"", "???", 1, 0, 0, 1, 0, false, Marker::None},
    {"Unused5", "", 8, 0, 0, 255, 0, false, Marker::None},
    {"Unused6", "", 8, 0, 0, 255, 0, false, Marker::None},
    {"Unused7", "", 2, 0, 0, 3, 0, false, Marker::None},
    {"Legato", "0=Off, 1=On", 1, 0, 0, 1, 0, false, Marker::PanicZero2},
    {"Legato Mode", "0=None,1=Low,2=Hi", 2, 0, 0, 2, 0, false, Marker::None},
    {"Wheel Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::WheelMorphFirst},
    {"Wheel Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Wheel Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::WheelMorphLast},
    {"AT.Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::AtMorphFirst},
    {"AT.Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"AT.Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::AtMorphLast},
    {"Vel. Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::VelMorphFirst},
    {"Vel. Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Vel. Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::VelMorphLast},
    {"Kbd. Morph LFO1_Rate", "", 8, 0, -128, 127, 0, true, Marker::KbdMorphFirst},
    {"Kbd. Morph LFO1_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph LFO2_Rate", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph LFO2_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph MOD_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph MOD_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph MOD_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph OSC2_Fine_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph OSC2_Coarse_Pitch", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph OSC_Mod", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph OSC_Mix", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph OSC1_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph OSC2_Shape", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph AMP_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph AMP_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph AMP_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph AMP_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Env_Attack", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Env_Decay", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Env_Sustain", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Env_Release", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Env_Amount", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Freq1", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Freq2", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Filter_Resonance", "", 8, 0, -128, 127, 0, true, Marker::None},
    {"Kbd. Morph Output_Level", "", 8, 0, -128, 127, 0, true, Marker::KbdMorphLast},
    {"Chord Count", "2-15", 4, 0, 2, 15, 0, false, Marker::None},
    {"Chord pos1", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos2", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos3", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos4", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos5", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos6", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos7", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos8", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos9", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos10", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos11", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos12", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos13", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos14", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos15", "", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos16", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos17", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos18", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos19", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos20", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos21", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos22", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos23", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Chord pos24", "(unusable)", 8, 0, 0, 48, 0, false, Marker::None},
    {"Unused8", "", 14, 0, 0, 16383, 0, false, Marker::None},
    {"CheckSum...", "", 8, 0, 0, 255, 0, false, Marker::None},
}};

namespace detail {

constexpr int SumOfWidths() {
    int sum = 0;
    for (const RowDef& r : kRows) sum += r.bitWidth;
    return sum;
}

// Every value of a row's range, shifted into place, must fit its field;
// negative ranges are stored as two's complement of the field's width.
constexpr bool RangesFitFields() {
    for (const RowDef& r : kRows) {
        if (r.bitWidth < 1 || r.bitWidth > 16 || r.minValue > r.maxValue) return false;
        const long long span = 1LL << r.bitWidth;
        if (r.minValue < 0) {
            if (r.shift != 0 || r.minValue < -span / 2 || r.maxValue >= span / 2) return false;
        } else if ((static_cast<long long>(r.maxValue) << r.shift) >= span) {
            return false;
        }
    }
    return true;
}

constexpr int CountMarker(Marker m) {
    int n = 0;
    for (const RowDef& r : kRows) n += (r.marker == m) ? 1 : 0;
    return n;
}

constexpr bool EachMarkerOnce() {
    for (int m = static_cast<int>(Marker::WheelMorphFirst); m <= static_cast<int>(Marker::PanicZero3); ++m)
        if (CountMarker(static_cast<Marker>(m)) != 1) return false;
    return true;
}

}  // namespace detail

inline constexpr std::size_t kMarkerCount = static_cast<std::size_t>(Marker::PanicZero3) + 1;

namespace detail {

// The row each marker names, indexed by the marker; -1 where none does.
constexpr std::array<int, kMarkerCount> FindMarkerRows() {
    std::array<int, kMarkerCount> rows{};
    rows.fill(-1);
    for (int i = 0; i < kParamCount; ++i)
        if (kRows[static_cast<std::size_t>(i)].marker != Marker::None)
            rows[static_cast<std::size_t>(kRows[static_cast<std::size_t>(i)].marker)] = i;
    return rows;
}

}  // namespace detail

inline constexpr std::array<int, kMarkerCount> kMarkerRows = detail::FindMarkerRows();

constexpr int MarkerRow(Marker marker) { return kMarkerRows[static_cast<std::size_t>(marker)]; }

static_assert(detail::SumOfWidths() == kBodyBits, "fields must fill the 191-byte body exactly");
static_assert(kRows[kParamCount - 1].bitWidth == 8, "the last row is the checksum byte");
static_assert(detail::RangesFitFields(), "a row's range does not fit its field");
static_assert(detail::EachMarkerOnce(), "every marker names exactly one row");
static_assert(MarkerRow(Marker::WheelMorphFirst) < MarkerRow(Marker::WheelMorphLast) &&
                  MarkerRow(Marker::WheelMorphLast) + 1 == MarkerRow(Marker::AtMorphFirst) &&
                  MarkerRow(Marker::AtMorphLast) + 1 == MarkerRow(Marker::VelMorphFirst) &&
                  MarkerRow(Marker::VelMorphLast) + 1 == MarkerRow(Marker::KbdMorphFirst),
              "the four morph groups follow each other, so panic can clear them as one run");

}  // namespace nl3
