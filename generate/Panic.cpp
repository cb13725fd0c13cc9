/*
 * Quietens the patch in place, zeroing the wheel-to-keyboard morph rows as one unbroken run of
 * indices.
 */
#include "NL3Patch.h"

void NL3Patch::ApplyPanic() {
    *m_params[m_ampReleaseIndex].value = 0;
    *m_params[m_outputLevelIndex].value = 10;
    for (const int row : m_panicZeroRows) *m_params[row].value = 0;
    for (int i = m_wheelMorphFirst; i <= m_kbdMorphLast; ++i) *m_params[i].value = 0;
    SetName("!Panic!");
}
