#include "MorphSession.h"

#include <algorithm>

#include "Morph.h"
#include "SoundSession.h"

MorphSession::MorphSession(SoundSession& session, QObject* parent) : QObject(parent), m_session(session) {
    m_cable.setSingleShot(true);
    m_cable.setTimerType(Qt::PreciseTimer);
    connect(&m_cable, &QTimer::timeout, this, &MorphSession::SendWaiting);
    // Anything else sent (a Send, an audition, Compare) replaces what the
    // morph put on the synth.
    connect(&m_session, &SoundSession::referenceChanged, this, [this] {
        if (m_session.SynthHolds() != SoundSession::Held::Neither) m_onSynth.reset();
    });
}

void MorphSession::SetA(const Sound& sound, const QString& from) {
    m_a = sound;
    m_aFrom = from;
    m_onSynth.reset();
    emit changed();
}

void MorphSession::SetB(const Sound& sound, const QString& from) {
    m_b = sound;
    m_bFrom = from;
    m_onSynth.reset();
    emit changed();
}

std::optional<Sound> MorphSession::Morphed() const {
    if (!m_a || !m_b) return std::nullopt;
    return Morph(*m_a, *m_b, m_position);
}

void MorphSession::MoveTo(int percent) {
    const int position = std::clamp(percent, 0, 100);
    if (position != m_position) {
        m_position = position;
        emit changed();
    }
    if (!m_a || !m_b) return;
    if (m_onSynth == position && !m_cable.isActive()) {
        m_waiting.reset();
        return;
    }
    m_waiting = position;
    // A timer running means the cable is busy: the waiting position goes
    // when it fires.
    if (!m_cable.isActive()) SendWaiting();
}

void MorphSession::SendWaiting() {
    if (!m_waiting || !m_a || !m_b) return;
    const std::chrono::milliseconds wait = m_session.UntilCableFree();
    if (wait.count() > 0) {
        m_cable.start(wait);
        return;
    }
    const int position = *m_waiting;
    m_waiting.reset();
    const std::optional<Sound> sound = Morph(*m_a, *m_b, position);
    if (!sound) return;
    const ExchangeResult result = m_session.Preview(*sound);
    if (result.Ok())
        m_onSynth = position;
    else
        m_onSynth.reset();
    emit sent(position, result);
}

bool MorphSession::Use() {
    const std::optional<Sound> sound = Morphed();
    if (!sound) return false;
    m_session.ShowMade(*sound, Origin::Edited(), QStringLiteral("Use Morph"));
    return true;
}
