/*
 * Follows a slider with sends and keeps the sound it settles on. MoveTo puts the newest position
 * in m_waiting, and SendWaiting sends it once the cable is free, leaving the position in
 * m_onSynth. Rest, called when the hand lets go or by its timer, has KeepHeld store what the synth
 * then holds, at once or after the waiting send. Use takes a separate path: it shows the sound at
 * the current position whether or not the synth has it.
 */
#include "MorphSession.h"

#include <algorithm>

#include "LibraryService.h"
#include "Morph.h"
#include "SoundSession.h"

MorphSession::MorphSession(SoundSession& session, QObject* parent) : QObject(parent), m_session(session) {
    m_cable.setSingleShot(true);
    m_cable.setTimerType(Qt::PreciseTimer);
    connect(&m_cable, &QTimer::timeout, this, &MorphSession::SendWaiting);
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    connect(&m_rest, &QTimer::timeout, this, &MorphSession::Rest);
    // Anything else sent (a Send, an audition, Compare), a failed send or
    // other ports replace what the morph put on the synth.
    connect(&m_session, &SoundSession::synthChanged, this, [this] {
        const SynthSound& held = m_session.OnSynth();
        if (!held.sound || held.role != SynthRole::Morph) m_onSynth.reset();
    });
    // Ids name sounds of one library file.
    connect(&m_session.Library(), &LibraryService::closing, this, [this] {
        // A and B themselves stay set, so MorphOrigin keeps them again in the next library when
        // their ids are needed.
        m_aId.reset();
        m_bId.reset();
    });
}

void MorphSession::SetA(const Sound& sound, const QString& from, std::optional<SoundId> id) {
    m_a = sound;
    m_aFrom = from;
    m_aId = id;
    // The synth's sound was mixed from the old A. Forgetting it makes MoveTo send again even at an
    // unchanged position.
    m_onSynth.reset();
    emit changed();
}

void MorphSession::SetB(const Sound& sound, const QString& from, std::optional<SoundId> id) {
    m_b = sound;
    m_bFrom = from;
    m_bId = id;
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
    // A new move calls off a keep that was due after the waiting send; the timer below starts its
    // full interval again.
    m_resting = false;
    m_rest.start();
    // Back at the position the synth already holds, with the cable timer idle, there is nothing to
    // send.
    if (m_onSynth == position && !m_cable.isActive()) {
        m_waiting.reset();
        return;
    }
    m_waiting = position;
    // A timer running means the cable is busy: the waiting position goes
    // when it fires.
    if (!m_cable.isActive()) SendWaiting();
}

void MorphSession::Rest() {
    m_rest.stop();
    m_resting = true;
    // With a position still waiting, keeping now would store the one before it; m_resting leaves
    // that to SendWaiting.
    if (!m_waiting) KeepHeld();
}

void MorphSession::SendWaiting() {
    if (!m_waiting || !m_a || !m_b) return;
    const std::chrono::milliseconds wait = m_session.UntilCableFree();
    // Checked again on each timeout, so a cable still busy only starts another wait. If 20 and
    // then 30 arrive meanwhile, only 30 goes out.
    if (wait.count() > 0) {
        m_cable.start(wait);
        return;
    }
    const int position = *m_waiting;
    m_waiting.reset();
    const std::optional<Sound> sound = Morph(*m_a, *m_b, position);
    if (!sound) return;
    const ExchangeResult result = m_session.Preview(*sound, SynthRole::Morph, position);
    if (result.Ok())
        m_onSynth = position;
    else
        m_onSynth.reset();
    emit sent(position, result);
    if (m_resting) KeepHeld();
}

std::optional<Origin> MorphSession::MorphOrigin(int position) {
    if (!m_a || !m_b) return std::nullopt;
    LibraryService& library = m_session.Library();
    // The pointers write a new id back to m_aId or m_bId, so later calls skip that sound. If B
    // fails after A was kept, A's id remains for the next try.
    for (auto [sound, id] : {std::pair{&*m_a, &m_aId}, std::pair{&*m_b, &m_bId}}) {
        if (*id) continue;
        const LibraryResult<Stored> kept = library.Keep(MessageBytes(*sound), Origin::Edited(), false);
        if (!kept) return std::nullopt;
        *id = kept->id;
    }
    return Origin::Morphed(*m_aId, *m_bId, position);
}

void MorphSession::KeepHeld() {
    m_resting = false;
    // An id other than 0 means this send was kept already, so resting twice at one position stores
    // it once.
    if (!m_onSynth || m_session.OnSynth().id != 0 || !m_session.Library().IsWritable()) return;
    const int position = *m_onSynth;
    // Without A and B in the library the sound the synth holds is still
    // kept, as an edit; a failure is said as every keep's is.
    m_session.KeepOnSynth(SynthRole::Morph, position, MorphOrigin(position).value_or(Origin::Edited()));
}

bool MorphSession::Use() {
    const std::optional<Sound> sound = Morphed();
    if (!sound) return false;
    const std::optional<Origin> origin =
        m_session.Library().IsWritable() ? MorphOrigin(m_position) : std::nullopt;
    m_session.ShowMade(*sound, origin.value_or(Origin::Edited()), QStringLiteral("Use Morph"));
    return true;
}
