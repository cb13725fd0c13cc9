#!/usr/bin/env python3
"""Reference model of the Nord Lead 3 patch engine, kept apart from the C++ code.

Run it to print golden data (messages, generator states, draw results) in a form
that pastes into the C++ tests; with --shape, the golden data of locks and Vary.
Standard library only.
"""

import struct
import sys

# One row per field of the patch body, in body order:
# name, description, bit width, shift, min, max, centre, centred, initial value.
PARAMS = (
    ('OS Version number', '', 16, 0, 120, 120, 120, True, 120),
    ('Shape1/FM Amt', '', 7, 0, 0, 127, 0, False, 0),
    ('OSC2 Coarse', '', 7, 0, 0, 127, 63, True, 88),
    ('OSC2 Fine', '', 7, 0, 0, 127, 63, True, 64),
    ('Shape2/FM Amt', '', 7, 0, 0, 127, 0, False, 0),
    ('OSC Mix', '', 7, 0, 0, 127, 63, False, 66),
    ('Modulation', '', 7, 0, 0, 127, 0, False, 0),
    ('LFO1 Rate', '', 7, 0, 0, 127, 0, False, 67),
    ('LFO1 Amount', '', 7, 0, 0, 127, 0, False, 67),
    ('LFO2 Rate', '', 7, 0, 0, 127, 0, False, 60),
    ('LFO2 Amount', '', 7, 0, 0, 127, 0, False, 80),
    ('Amp Attack', '', 7, 0, 0, 127, 64, True, 51),
    ('Amp Decay', '', 7, 0, 0, 127, 0, False, 64),
    ('Amp Sustain', '', 7, 0, 0, 127, 90, True, 127),
    ('Amp Release', '', 7, 0, 0, 127, 0, False, 100),
    ('Output Level', '', 7, 0, 0, 127, 127, True, 88),
    ('Filter Attack', '', 7, 0, 0, 127, 76, True, 91),
    ('Filter Decay', '', 7, 0, 0, 127, 0, False, 98),
    ('Filter Sustain', '', 7, 0, 0, 127, 0, False, 120),
    ('Filter Release', '', 7, 0, 0, 127, 0, False, 98),
    ('MOD Env Attack', '', 7, 0, 0, 127, 0, False, 0),
    ('MOD Env Decay', '', 7, 0, 0, 127, 0, False, 64),
    ('MOD Env Amount', '', 7, 0, 0, 127, 0, False, 0),
    ('Filter Env Amount', '', 7, 0, 0, 127, 0, True, 75),
    ('Filter Frequency1', '', 7, 0, 0, 127, 0, False, 24),
    ('Filter Resonance', '', 7, 0, 0, 127, 0, False, 9),
    ('Filter Frequency2', '', 7, 0, 0, 127, 0, False, 100),
    ('Unison Amount', '', 7, 0, 0, 127, 0, False, 30),
    ('Filter Dist', '', 7, 0, 0, 127, 0, False, 0),
    ('OSC1 Sync tune', 'Shape1 when Sync is on', 7, 0, 0, 127, 0, False, 0),
    ('OSC2 Sync tune', 'Shape2 when Sync is on', 7, 0, 0, 127, 0, False, 0),
    ('OSC1 Noise Timbre', 'Shape1 when Waveform1 is Noise', 7, 0, 0, 127, 0, False, 0),
    ('OSC2 Noise Timbre', 'Shape2 when Waveform2 is Noise', 7, 0, 0, 127, 0, False, 0),
    ('OSC1 FM amount', 'Shape1 when Waveform1 is FM', 7, 0, 0, 127, 0, False, 0),
    ('OSC2 FM amount', 'Shape2 when Waveform2 is FM', 7, 0, 0, 127, 0, False, 0),
    ('OSC2 FM Carrier', 'Coarse when Waveform2 is FM', 7, 0, 0, 127, 16, True, 39),
    ('OSC2 Noise type', '0-42=LP, 43-84=BP, 84-127=HP', 7, 0, 0, 127, 0, False, 64),
    ('OSC2 FM Modulator', 'Fine when Waveform2 is FM', 7, 0, 0, 127, 21, True, 21),
    ('OSC2 Noise Frequency', 'Coarse when Waveform2 is Noise', 7, 0, 0, 127, 0, False, 100),
    ('Unused1', '', 8, 0, 0, 255, 0, False, 0),
    ('Unused2', '', 8, 0, 0, 255, 0, False, 0),
    ('Glide rate', '', 7, 0, 0, 127, 0, False, 54),
    ('Arpeggio Rate', 'Rate when clock is off', 7, 0, 0, 127, 0, False, 27),
    ('Vibrato Rate', 'In the sound menu, from 4Hz to 8Hz', 7, 0, 0, 127, 63, True, 64),
    ('Vibrato Amount', 'In the sound menu', 7, 0, 0, 100, 0, False, 40),
    ('Arpeggio Divisor', 'Rate when clock is on', 7, 0, 0, 127, 0, False, 69),
    ('LFO1 Divisor', 'Rate when clock is on', 7, 0, 0, 127, 63, False, 69),
    ('LFO2 Divisor', 'Rate when clock is on', 7, 0, 0, 127, 63, False, 69),
    ('Transpose', '???', 7, 0, 48, 48, 48, False, 48),
    ('Unused3', '', 8, 0, 0, 255, 0, False, 240),
    ('Unused4', '', 8, 0, 0, 255, 0, False, 8),
    ('OSC1 Waveform', '0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM', 3, 0, 0, 5, 0, False, 2),
    ('OSC1 Sync', '', 1, 0, 0, 1, 0, False, 0),
    ('OSC1 Waveform', '0=Saw, 1=Square, 2=Triangular, 3=Sinusoidal, 4=Noise, 6=Dual sine/FM', 3, 0, 0, 5, 0, False, 2),
    ('OSC1 Sync', '', 1, 0, 0, 1, 0, False, 0),
    ('OSC2 Keyboard tracking off', '1=Off', 1, 0, 0, 1, 0, True, 0),
    ('OSC2 Partial', '', 1, 0, 0, 1, 0, True, 0),
    ('Modulation type', '0=DM, 1=Dist, 2=Filter, 3=FM, 4=DFM, 5=RM', 3, 0, 0, 5, 0, False, 2),
    ('LFO1 Waveform', '0=Triangular, 1=Saw, 2=Square, 3=Rnd, 4=Smooth Rnd, 5=Rythm Rnd.', 3, 0, 0, 5, 0, False, 1),
    ('LFO1 Destination', '(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=OSC Mix, 11=Amp', 4, 0, 0, 11, 0, False, 2),
    ('LFO1', '0=LFO, 1=Env, 2=Keyboard sync', 2, 0, 0, 2, 0, False, 0),
    ('LFO1 Mono', '0=Off, 1=On', 3, 1, 0, 1, 0, False, 1),
    ('LFO1 Invert', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 1),
    ('LFO2 Waveform', '0=Triangular, 1=Saw, 2=Square, 3=Rnd, 4=Smooth Rnd, 5=Rythm Rnd.', 3, 0, 0, 5, 0, False, 1),
    ('LFO2 Destination', '(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=Resonance, 11=Panning', 4, 0, 0, 11, 0, False, 2),
    ('LFO2', '0=LFO, 1=Env, 2=Keyboard sync', 2, 0, 0, 2, 0, False, 0),
    ('LFO2 Mono', '0=Off, 1=On', 3, 1, 0, 1, 0, False, 1),
    ('LFO2 Invert', '0=Off, 1=On', 2, 1, 0, 1, 0, False, 0),
    ('MOD Env Invert', '', 1, 0, 0, 1, 0, False, 0),
    ('MOD Env Type', '(0,1,2)=Osc, (3,4,5)=Filter, (6,7,8)=Shape, 9=Modulation, 10=Mix, 11=LFO1', 4, 0, 0, 11, 0, False, 9),
    ('MOD Env Decay/Release', '0=Decay, 1=Release', 1, 0, 0, 1, 0, False, 0),
    ('MOD Env Repeat', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Single Filter Type', '0=LP, 1=HP, 2=BP, 3=BR, 4=Moog, 5=DistLP', 3, 0, 0, 5, 0, False, 0),
    ('Single Filter Slope', '0=6dB, 1=12dB, 2=24dB', 2, 0, 0, 2, 0, False, 2),
    ('Filter Env. Velocity', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Filter KBT', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 1),
    ('Filter Env. Invert', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Amp exp. Attack', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('MOD exp. Attack', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Filter exp. Attack', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Filter Mode', '0=Single, 1=Multi', 1, 0, 0, 1, 0, False, 0),
    ('Filter 2 Env.', '0=Normal, 1=Freq2 is also controled by Filter Env.', 1, 0, 0, 1, 0, False, 0),
    ('Filter 2 Type', '0=LP+BP, 1=LP+HP, 2=HP+LP, 3=BP+BP, 4=3Peak, 5=3Notch', 3, 0, 0, 5, 0, False, 0),
    ('(OSC2/Noise3)Bypass Filter', '0=Normal, 1=Bypass', 1, 0, 0, 1, 0, True, 0),
    ('LFO1 ClockSync', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('LFO2 ClockSync', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Arpeggio ClockSync', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Mix noise3', '0=Normal, 1=OSC2 replaced by noise', 1, 0, 0, 1, 0, True, 0),
    ('Glide Mode', '0=Off, 1=On, 2=Auto', 2, 0, 0, 2, 0, False, 1),
    ('Vibrato Source', '0=Off, 1=AfterTouch, 2=Wheel', 2, 0, 0, 2, 0, True, 0),
    ('Mono', '0=Off, 1=On', 1, 0, 0, 1, 0, True, 1),
    ('Arpeggio Run', '0=Off, 1=On', 1, 0, 0, 1, 0, True, 0),
    ('Unison', '0=Off, 1=On', 2, 0, 0, 1, 0, False, 1),
    ('Octave Shift', '', 3, 0, 0, 4, 2, True, 2),
    ('Chord Mem', '0=Off, 1=On', 1, 0, 0, 1, 0, True, 1),
    ('Arpeggio Mode', '0=Up,1=Down,2=U/D,3=Rnd', 3, 0, 0, 3, 0, False, 0),
    ('Arpeggio Range', 'Add 1 to get effective range (2->3)', 3, 0, 0, 3, 0, False, 0),
    ('', '???', 1, 0, 0, 1, 0, False, 0),
    ('Unused5', '', 8, 0, 0, 255, 0, False, 63),
    ('Unused6', '', 8, 0, 0, 255, 0, False, 255),
    ('Unused7', '', 2, 0, 0, 3, 0, False, 3),
    ('Legato', '0=Off, 1=On', 1, 0, 0, 1, 0, False, 0),
    ('Legato Mode', '0=None,1=Low,2=Hi', 2, 0, 0, 2, 0, False, 0),
    ('Wheel Morph LFO1_Rate', '', 8, 0, -128, 127, 0, True, 10),
    ('Wheel Morph LFO1_Amount', '', 8, 0, -128, 127, 0, True, -18),
    ('Wheel Morph LFO2_Rate', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph LFO2_Amount', '', 8, 0, -128, 127, 0, True, -5),
    ('Wheel Morph MOD_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph MOD_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph MOD_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph OSC2_Fine_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph OSC2_Coarse_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph OSC_Mod', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph OSC_Mix', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph OSC1_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph OSC2_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph AMP_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph AMP_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph AMP_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph AMP_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Env_Sustain', '', 8, 0, -128, 127, 0, True, 127),
    ('Wheel Morph Filter_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Freq1', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Freq2', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Filter_Resonance', '', 8, 0, -128, 127, 0, True, 0),
    ('Wheel Morph Output_Level', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph LFO1_Rate', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph LFO1_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph LFO2_Rate', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph LFO2_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph MOD_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph MOD_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph MOD_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph OSC2_Fine_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph OSC2_Coarse_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph OSC_Mod', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph OSC_Mix', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph OSC1_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph OSC2_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph AMP_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph AMP_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph AMP_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph AMP_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Freq1', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Freq2', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Filter_Resonance', '', 8, 0, -128, 127, 0, True, 0),
    ('AT.Morph Output_Level', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph LFO1_Rate', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph LFO1_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph LFO2_Rate', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph LFO2_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph MOD_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph MOD_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph MOD_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph OSC2_Fine_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph OSC2_Coarse_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph OSC_Mod', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph OSC_Mix', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph OSC1_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph OSC2_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph AMP_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph AMP_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph AMP_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph AMP_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Freq1', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Freq2', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Filter_Resonance', '', 8, 0, -128, 127, 0, True, 0),
    ('Vel. Morph Output_Level', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph LFO1_Rate', '', 8, 0, -128, 127, 0, True, 36),
    ('Kbd. Morph LFO1_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph LFO2_Rate', '', 8, 0, -128, 127, 0, True, 36),
    ('Kbd. Morph LFO2_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph MOD_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph MOD_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph MOD_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph OSC2_Fine_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph OSC2_Coarse_Pitch', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph OSC_Mod', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph OSC_Mix', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph OSC1_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph OSC2_Shape', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph AMP_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph AMP_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph AMP_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph AMP_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Env_Attack', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Env_Decay', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Env_Sustain', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Env_Release', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Env_Amount', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Freq1', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Freq2', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Filter_Resonance', '', 8, 0, -128, 127, 0, True, 0),
    ('Kbd. Morph Output_Level', '', 8, 0, -128, 127, 0, True, 0),
    ('Chord Count', '2-15', 4, 0, 2, 15, 0, False, 4),
    ('Chord pos1', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos2', '', 8, 0, 0, 48, 0, False, 7),
    ('Chord pos3', '', 8, 0, 0, 48, 0, False, 12),
    ('Chord pos4', '', 8, 0, 0, 48, 0, False, 14),
    ('Chord pos5', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos6', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos7', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos8', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos9', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos10', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos11', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos12', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos13', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos14', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos15', '', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos16', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos17', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos18', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos19', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos20', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos21', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos22', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos23', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Chord pos24', '(unusable)', 8, 0, 0, 48, 0, False, 0),
    ('Unused8', '', 14, 0, 0, 16383, 0, False, 384),
    ('CheckSum...', '', 8, 0, 0, 255, 0, False, 226),

)

PARAM_COUNT = 234
BODY_BITS = 1528
BODY_BYTES = 191
PACKED_BYTES = 219
MESSAGE_LENGTH = 261
CHECKSUM_BYTE = 190

# Row indices of the morph groups (both ends included) and of the rows panic touches.
WHEEL_MORPH = (103, 128)
AT_MORPH = (129, 154)
VEL_MORPH = (155, 180)
KBD_MORPH = (181, 206)
AMP_RELEASE = 14
OUTPUT_LEVEL = 15
PANIC_ZERO_ROWS = (19, 90, 101, 91)

# The 7-bit data of "Init Patch"; it carries the checksum 0xE2.
INITIAL_PACKED = bytes.fromhex("""
    00 1E 00 16 10 00 10 40 10 70 6F 14 0C 70 1F 79
    16 16 78 5E 18 40 10 00 12 66 02 39 07 40 00 00
    00 00 00 00 09 70 05 39 00 00 03 31 5C 02 44 2C
    2C 2B 07 40 10 44 08 48 29 10 42 20 48 00 02 25
    20 07 7F 7E 01 2E 70 03 76 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00 00 00 3F 40 00 00 00 00
    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00 00 00 00 00 00 02 20 00
    48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00 00 00 00 10 00 07 06 03
    40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 01 40 38 40
""")

HEADER = bytes((0xF0, 0x33, 0x7F, 0x09, 0x20, 0x04, 0x00))
NAME_FIRST = 7
NAME_LENGTH = 16
DATA_FIRST = 41
INIT_NAME = b"Init Patch      "


class Lcg:
    """32-bit linear congruential generator with 15-bit results."""

    def __init__(self):
        self.state = 0

    def seed(self, value):
        self.state = value & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


# One generator for the whole process, shared by every patch.
GENERATOR = Lcg()


def _div_trunc(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def _float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def draw_spread(n, gen=GENERATOR):
    """Bounded random walk: an integer 0..n, bell-shaped around n / 2."""
    w = -1
    while w < 0 or w > 1000:
        w = 500
        # the walk alone keeps the parity of 500; these two steps let odd ends occur
        for _ in range(2):
            r = gen.next()
            if r > 24575:
                w -= 1
            elif r < 8191:
                w += 1
        for _ in range(25000):
            if gen.next() > 16383:
                w += 1
            else:
                w -= 1
    r = gen.next()
    product = w * n
    x = _float32(product / 1000)
    result = int(-(-x // 1)) if r > 16383 else int(x // 1)
    # a fractional quotient lies at least 0.001 from an integer, far wider than
    # a float's spacing here, so the single-precision step must agree with exact division
    exact = -(-product // 1000) if r > 16383 else product // 1000
    assert result == exact, (w, n, r)
    return result


def draw_uniform(lo, hi, centre, gen=GENERATOR):
    span = hi - lo
    if span <= 0:
        return centre
    if span == 1:
        r = gen.next() % 4
        if r == 0 and centre == hi:
            return lo
        if r == 0 and centre == lo:
            return hi
        return centre
    return lo + gen.next() % (span + 1)


def draw_centred(lo, hi, centre, gen=GENERATOR):
    if hi - lo in (0, 1):
        r = gen.next() % 10
        if r == 0 and centre == hi:
            return lo
        if r == 0 and centre == lo:
            return hi
        return centre
    below = centre - lo
    above = hi - centre
    threshold = _div_trunc(below * 32767, below + above)
    if gen.next() < threshold:
        e = draw_spread(2 * below, gen)
        if e > below:
            e = 2 * below - e
        return lo + e
    e = draw_spread(2 * above, gen)
    if e < above:
        e = 2 * above - e
    return centre + (e - above)


def _bits_of(data, bits_per_byte, count):
    top = bits_per_byte - 1
    return [(data[k // bits_per_byte] >> (top - k % bits_per_byte)) & 1 for k in range(count)]


def _bytes_of(bits, bits_per_byte, length):
    out = bytearray(length)
    top = bits_per_byte - 1
    for k, bit in enumerate(bits):
        out[k // bits_per_byte] |= bit << (top - k % bits_per_byte)
    return out


class Patch:
    """234 values and the 261-byte message image of one sound."""

    def __init__(self):
        self.values = [0] * PARAM_COUNT
        self.message = bytearray(MESSAGE_LENGTH)
        self.message[0:len(HEADER)] = HEADER
        self.message[NAME_FIRST:NAME_FIRST + NAME_LENGTH] = INIT_NAME
        self.message[23] = 0x0D
        self.message[40] = 0x78
        self.message[260] = 0xF7
        self.body = bytearray(BODY_BYTES)
        self.packed = bytearray(PACKED_BYTES)

    def encode_body(self):
        bits = []
        for (_, _, width, shift, _, _, _, _, _), value in zip(PARAMS, self.values):
            field = (value << shift) & ((1 << width) - 1)
            bits.extend((field >> (width - 1 - k)) & 1 for k in range(width))
        body = _bytes_of(bits, 8, BODY_BYTES)
        # the checksum byte is the sum of body bytes 0..189; it overrides the row "CheckSum..."
        body[CHECKSUM_BYTE] = sum(body[:CHECKSUM_BYTE]) & 0xFF
        self.body = body
        self.packed = _bytes_of(_bits_of(body, 8, BODY_BITS), 7, PACKED_BYTES)
        return bytes(self.packed)

    def build_message(self):
        self.message[DATA_FIRST:DATA_FIRST + PACKED_BYTES] = self.encode_body()
        return bytes(self.message)

    def decode(self, src, full_message):
        if full_message:
            name = bytes(src[NAME_FIRST:NAME_FIRST + NAME_LENGTH])
            cut = name.find(0)
            if cut >= 0:
                name = name[:cut] + bytes(NAME_LENGTH - cut)
            self.message[NAME_FIRST:NAME_FIRST + NAME_LENGTH] = name
            first = DATA_FIRST
        else:
            first = 0
        self.packed = bytearray(src[first:first + PACKED_BYTES])
        # bit 7 of each packed byte and the tail of the last one are never read
        self.body = _bytes_of(_bits_of(self.packed, 7, BODY_BITS), 8, BODY_BYTES)
        if sum(self.body[:CHECKSUM_BYTE]) & 0xFF != self.body[CHECKSUM_BYTE]:
            return False
        bits = _bits_of(self.body, 8, BODY_BITS)
        pos = 0
        for i, (_, _, width, shift, lo, hi, _, _, _) in enumerate(PARAMS):
            value = 0
            for bit in bits[pos:pos + width]:
                value = (value << 1) + bit
            pos += width
            value >>= shift
            if lo < 0 and value > hi:
                value -= hi - lo + 1
            self.values[i] = value
        return True

    def set_name(self, text):
        raw = text.encode("latin-1")[:12]
        raw = raw + bytes(12 - len(raw))
        self.message[NAME_FIRST:NAME_FIRST + 12] = raw.replace(b"\0", b" ")
        self.message[NAME_FIRST + 12:NAME_FIRST + NAME_LENGTH] = b" RND"

    def get_name(self):
        name = bytes(self.message[NAME_FIRST:NAME_FIRST + NAME_LENGTH])
        return name.split(b"\0", 1)[0].decode("latin-1")

    def randomize(self, wheel, aftertouch, velocity, keyboard, date_text, gen=GENERATOR):
        groups = ((WHEEL_MORPH, wheel), (AT_MORPH, aftertouch),
                  (VEL_MORPH, velocity), (KBD_MORPH, keyboard))
        for i, (_, _, _, _, lo, hi, centre, centred, _) in enumerate(PARAMS):
            held = any(first <= i <= last and not on for (first, last), on in groups)
            if held:
                value = centre if centred else 0
            elif centred:
                value = draw_centred(lo, hi, centre, gen)
            else:
                value = draw_uniform(lo, hi, centre, gen)
            self.values[i] = value
        number = draw_uniform(1, 999, 0, gen)
        self.set_name("%s-%d" % (date_text, number))

    def vary(self, percent, wheel, aftertouch, velocity, keyboard, date_text, locks=frozenset(), gen=GENERATOR):
        """Moves percent of the way from the current values towards a full randomize's,
        each step cut toward the current value; locked rows keep theirs. The randomize
        makes all its draws whatever is locked."""
        current = list(self.values)
        self.randomize(wheel, aftertouch, velocity, keyboard, date_text, gen)
        for i, c in enumerate(current):
            if i in locks:
                self.values[i] = c
            else:
                self.values[i] = c + _div_trunc((self.values[i] - c) * percent, 100)
        if percent < 100:
            end = NAME_FIRST + NAME_LENGTH
            self.message[end - 3:end] = b"VAR"

    def apply_panic(self):
        self.values[AMP_RELEASE] = 0
        self.values[OUTPUT_LEVEL] = 10
        for i in PANIC_ZERO_ROWS:
            self.values[i] = 0
        for i in range(WHEEL_MORPH[0], KBD_MORPH[1] + 1):
            self.values[i] = 0
        self.set_name("!Panic!")


def construct_patch(calendar_time, gen=GENERATOR):
    """A patch as built at the given calendar time: reseeds the shared generator."""
    gen.seed(calendar_time % 2**32)
    gen.next()
    patch = Patch()
    patch.decode(INITIAL_PACKED, False)
    return patch


def _fail(what):
    sys.exit("self-check failed: " + what)


def self_check():
    if len(PARAMS) != PARAM_COUNT or sum(p[2] for p in PARAMS) != BODY_BITS:
        _fail("table size")
    if PARAMS[-1][2] != 8 or sum(p[2] for p in PARAMS[:-1]) != CHECKSUM_BYTE * 8:
        _fail("checksum row does not cover body byte 190")
    for row, label in ((WHEEL_MORPH[0], "Wheel Morph LFO1_Rate"), (WHEEL_MORPH[1], "Wheel Morph Output_Level"),
                       (AT_MORPH[0], "AT.Morph LFO1_Rate"), (AT_MORPH[1], "AT.Morph Output_Level"),
                       (VEL_MORPH[0], "Vel. Morph LFO1_Rate"), (VEL_MORPH[1], "Vel. Morph Output_Level"),
                       (KBD_MORPH[0], "Kbd. Morph LFO1_Rate"), (KBD_MORPH[1], "Kbd. Morph Output_Level"),
                       (AMP_RELEASE, "Amp Release"), (OUTPUT_LEVEL, "Output Level"),
                       (19, "Filter Release"), (90, "Mono"), (101, "Legato"), (91, "Arpeggio Run")):
        if PARAMS[row][0] != label:
            _fail("row %d is not %r" % (row, label))
    if len(INITIAL_PACKED) != PACKED_BYTES:
        _fail("stored initial data length")

    gen = Lcg()
    gen.seed(1)
    if [gen.next() for _ in range(5)] != [41, 18467, 6334, 26500, 19169]:
        _fail("generator after seed(1)")

    saved = GENERATOR.state
    patch = construct_patch(0)
    GENERATOR.seed(saved)
    if patch.values != [p[8] for p in PARAMS]:
        _fail("initial values")
    message = patch.build_message()
    expected = HEADER + INIT_NAME + b"\x0D" + bytes(16) + b"\x78" + INITIAL_PACKED + b"\xF7"
    if message != expected:
        _fail("initial message round trip")
    if patch.body[CHECKSUM_BYTE] != 0xE2:
        _fail("initial checksum")
    if patch.get_name() != "Init Patch      ":
        _fail("initial name")


def _hex(data):
    return " ".join("%02X" % b for b in data)


def _cpp_string(data, indent="    "):
    # adjacent literals concatenate, so each piece but the last keeps its trailing blank
    pieces = [_hex(data[i:i + 16]) for i in range(0, len(data), 16)]
    lines = ['%s"%s "' % (indent, p) for p in pieces[:-1]]
    lines.append('%s"%s"' % (indent, pieces[-1]))
    return "\n".join(lines)


class _CountingLcg(Lcg):
    def __init__(self):
        super().__init__()
        self.count = 0

    def next(self):
        self.count += 1
        return super().next()


def _cpp_bool(b):
    return "true" if b else "false"


def main():
    self_check()
    gen = _CountingLcg()
    out = []
    out.append("// Golden data from tests/oracle/nl3_reference.py. Messages are 261 bytes, uppercase hex.")
    out.append("")

    initial = construct_patch(0, gen)
    out.append("// Message of a freshly built patch.")
    out.append("const char* const kInitialMessage =")
    out.append(_cpp_string(initial.build_message()) + ";")
    out.append("")

    # seed time, switches (wheel, aftertouch, velocity, keyboard), date, randomize calls
    cases = (
        (1, (True, True, True, True), "24/05/17", 1),
        (1700000000, (False, False, False, False), "26/12/15", 1),
        (123456789, (True, False, False, False), "01/02/03", 1),
        (42, (False, True, False, True), "99/12/31", 1),
        (42, (False, True, False, True), "99/12/31", 2),
    )
    out.append("// Build a patch with the generator seeded from seedTime (then one draw thrown away),")
    out.append("// call Randomize(wheel, aftertouch, velocity, keyboard) `calls` times in a row with the")
    out.append("// given local date text, then BuildMessage. stateAfter is the generator state after the")
    out.append("// last Randomize.")
    out.append("struct RandomizeCase {")
    out.append("    std::uint32_t seedTime;")
    out.append("    bool wheel, aftertouch, velocity, keyboard;")
    out.append("    const char* date;")
    out.append("    int calls;")
    out.append("    const char* message;")
    out.append("    std::uint32_t stateAfter;")
    out.append("};")
    out.append("")
    out.append("const RandomizeCase kRandomizeCases[] = {")
    first_random_message = None
    done = {}
    for seed_time, switches, date, calls in cases:
        key = (seed_time, switches, date)
        if calls == 1:
            patch = construct_patch(seed_time, gen)
        else:
            patch = done[key]
        gen.count = 0
        patch.randomize(*switches, date, gen=gen)
        message = patch.build_message()
        done[key] = patch
        if first_random_message is None:
            first_random_message = message
        out.append("    // name \"%s\", %d draws consumed by this Randomize" % (patch.get_name(), gen.count))
        out.append("    {%du, %s, \"%s\", %d," % (seed_time, ", ".join(_cpp_bool(s) for s in switches), date, calls))
        out.append(_cpp_string(message, "     "))
        out.append("     , 0x%08Xu}," % gen.state)
    out.append("};")
    out.append("")

    panic = construct_patch(0, gen)
    ok = panic.decode(first_random_message, True)
    if not ok:
        _fail("randomized message fails its own checksum")
    panic.apply_panic()
    out.append("// The first randomize case's message decoded (full message) into a fresh patch,")
    out.append("// then ApplyPanic and BuildMessage.")
    out.append("const char* const kPanicOfFirstCase =")
    out.append(_cpp_string(panic.build_message()) + ";")
    out.append("")

    gen.seed(7)
    results = []
    results += [draw_centred(-128, 127, 0, gen) for _ in range(5)]
    results += [draw_centred(0, 127, 64, gen) for _ in range(3)]
    results += [draw_centred(0, 127, 127, gen) for _ in range(3)]
    results += [draw_uniform(0, 1, 0, gen) for _ in range(5)]
    results += [draw_centred(0, 1, 0, gen) for _ in range(5)]
    results.append(draw_spread(0, gen))
    results.append(draw_spread(1000, gen))
    out.append("// After SeedRandom(7): DrawCentred(-128, 127, 0) x5, DrawCentred(0, 127, 64) x3,")
    out.append("// DrawCentred(0, 127, 127) x3, DrawUniform(0, 1, 0) x5, DrawCentred(0, 1, 0) x5,")
    out.append("// DrawSpread(0), DrawSpread(1000).")
    out.append("const int kSeed7Draws[] = {%s};" % ", ".join(str(r) for r in results))
    out.append("const std::uint32_t kSeed7StateAfter = 0x%08Xu;" % gen.state)
    print("\n".join(out))


def _row_list(rows):
    """Rows as the command line's lock list: "11-14,40-60,77"."""
    items = []
    for row in sorted(rows):
        if items and items[-1][1] == row - 1:
            items[-1][1] = row
        else:
            items.append([row, row])
    return ",".join(str(a) if a == b else "%d-%d" % (a, b) for a, b in items)


def shape_main():
    self_check()
    gen = _CountingLcg()
    out = []

    initial = construct_patch(0, gen).build_message()
    first = construct_patch(1, gen)
    first.randomize(True, True, True, True, "24/05/17", gen)
    random_sound = first.build_message()
    # a received sound may hold values outside the table's ranges but inside their fields
    odd = construct_patch(0, gen)
    for row, value in ((0, 65535), (44, 127), (48, 100), (51, 7), (53, 7), (207, 0), (208, 200)):
        odd.values[row] = value
    odd_sound = odd.build_message()

    # seed time, switches, date, the current sound, percent, locked rows
    cases = (
        (1, (True, True, True, True), "24/05/17", ("initial", initial), 25, ()),
        (1700000000, (False, False, False, False), "26/12/15", ("random", random_sound), 60,
         tuple(range(11, 15)) + (77,) + tuple(range(40, 61))),
        (123456789, (True, False, False, False), "01/02/03", ("random", random_sound), 1, ()),
        (42, (False, True, False, True), "99/12/31", ("odd", odd_sound), 50, (51, 233)),
    )
    out.append("// Build a patch with the generator seeded from seedTime, decode `from` (a whole")
    out.append("// message) into it, call Vary(percent, wheel, aftertouch, velocity, keyboard, date,")
    out.append("// locks), then BuildMessage. stateAfter is the generator state after Vary.")
    out.append("struct VaryCase {")
    out.append("    std::uint32_t seedTime;")
    out.append("    bool wheel, aftertouch, velocity, keyboard;")
    out.append("    const char* date;")
    out.append("    const char* from;")
    out.append("    int percent;")
    out.append("    const char* locks;")
    out.append("    const char* message;")
    out.append("    std::uint32_t stateAfter;")
    out.append("};")
    out.append("")
    out.append("// The current sounds: the initial one; the first randomize case's; the initial one")
    out.append("// with rows 0, 44, 48, 51, 53, 207 and 208 outside their ranges.")
    for label, data in (("kVaryFromInitial", initial), ("kVaryFromRandom", random_sound), ("kVaryFromOdd", odd_sound)):
        out.append("const char* const %s =" % label)
        out.append(_cpp_string(data) + ";")
    out.append("")
    out.append("const VaryCase kVaryCases[] = {")
    sources = {"initial": "kVaryFromInitial", "random": "kVaryFromRandom", "odd": "kVaryFromOdd"}
    steps = None
    for seed_time, switches, date, (source, data), percent, locks in cases:
        patch = construct_patch(seed_time, gen)
        if not patch.decode(data, True):
            _fail("a current sound fails its own checksum")
        current = list(patch.values)
        patch.vary(percent, *switches, date, frozenset(locks), gen)
        if steps is None:
            drawn = construct_patch(seed_time, gen)
            drawn.randomize(*switches, date, gen)
            steps = (current, drawn.values, list(patch.values), percent)
        out.append("    // name \"%s\"" % patch.get_name())
        out.append("    {%du, %s, \"%s\", %s, %d, \"%s\"," % (seed_time, ", ".join(_cpp_bool(s) for s in switches),
                                                          date, sources[source], percent, _row_list(locks)))
        out.append(_cpp_string(patch.build_message(), "     "))
        out.append("     , 0x%08Xu}," % gen.state)
    out.append("};")
    out.append("")

    # rows of the first case where cutting toward the current value c differs from
    # rounding down, rounding to nearest, or rounding away from c
    current, drawn, varied, percent = steps
    picks = []
    for want in ("drawn below, fraction cut", "drawn above, fraction of a half or more", "negative, fraction cut"):
        for i in range(PARAM_COUNT - 1):
            c, r = current[i], drawn[i]
            exact = (r - c) * percent
            if exact % 100 == 0:
                continue
            frac = abs(exact) % 100
            if want.startswith("drawn below") and r < c and c >= 0:
                picks.append((i, want))
                break
            if want.startswith("drawn above") and r > c and frac >= 50 and c >= 0:
                picks.append((i, want))
                break
            if want.startswith("negative") and (c < 0 or r < 0) and r < c:
                picks.append((i, want))
                break
    out.append("// Rows of the first Vary case (%d %%): the current value, the one Randomize draws" % percent)
    out.append("// there, and the varied value, cut toward the current one.")
    out.append("struct VaryStep {")
    out.append("    int row, current, drawn, varied;")
    out.append("};")
    out.append("const VaryStep kVarySteps[] = {")
    for i, why in picks:
        out.append("    {%d, %d, %d, %d},  // %s" % (i, current[i], drawn[i], varied[i], why))
    out.append("};")
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1:] == ["--shape"]:
        shape_main()
    else:
        main()
