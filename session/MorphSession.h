#pragma once

#include <QObject>
#include <QTimer>
#include <QString>

#include <optional>

#include "LibraryTypes.h"
#include "Sound.h"
#include "SynthExchange.h"

class SoundSession;

// A morph between two sounds, heard on the synth while its slider moves.
// Sends are paced by the cable and the latest position wins: while one
// message is crossing the cable, a newer position takes the place of the
// one waiting, so nothing queues behind the hand and the synth never plays
// catch-up. The position last asked for always reaches the synth, even
// after the hand has let go.
//
// The positions on the way are not kept; the one the synth holds when the
// hand rests is (the mouse released, or no key for kRestMs), as a morph of
// A and B at that position, so the library can make it again.
class MorphSession : public QObject {
    Q_OBJECT
public:
    // How long the keys rest before the position the synth holds is kept.
    static constexpr int kRestMs = 1000;

    // Borrows the session, which must outlive this object.
    explicit MorphSession(SoundSession& session, QObject* parent = nullptr);

    // `from` says where the sound came from, in words; `id` is its id in
    // the library when it is kept there as it is.
    void SetA(const Sound& sound, const QString& from, std::optional<SoundId> id = std::nullopt);
    void SetB(const Sound& sound, const QString& from, std::optional<SoundId> id = std::nullopt);
    const std::optional<Sound>& A() const { return m_a; }
    const std::optional<Sound>& B() const { return m_b; }
    // Where each came from, in words ("the shown sound", "sound 12").
    const QString& AFrom() const { return m_aFrom; }
    const QString& BFrom() const { return m_bFrom; }

    int Position() const { return m_position; }
    // The sound at the position; nothing until A and B are both set.
    std::optional<Sound> Morphed() const;
    // Moves to `percent` (kept within 0..100) and has the synth follow.
    void MoveTo(int percent);
    // The hand let go: the position the synth holds (or will, once the
    // cable is free) is kept.
    void Rest();
    // The position whose sound the synth holds, when this morph sent it.
    std::optional<int> OnSynth() const { return m_onSynth; }
    // Whether a position waits for the cable.
    bool Waiting() const { return m_waiting.has_value(); }

    // Shows the morphed sound in the main window (undoable) and keeps it.
    bool Use();

signals:
    // A, B or the position changed.
    void changed();
    // A position went out, or did not.
    void sent(int position, const ExchangeResult& result);

private:
    void SendWaiting();
    void KeepHeld();
    // The origin of the sound at `position`: A and B kept first when the
    // library does not hold them yet.
    std::optional<Origin> MorphOrigin(int position);

    SoundSession& m_session;
    std::optional<Sound> m_a, m_b;
    std::optional<SoundId> m_aId, m_bId;
    QString m_aFrom, m_bFrom;
    int m_position = 0;
    std::optional<int> m_waiting;
    std::optional<int> m_onSynth;
    bool m_resting = false;  // keep once what is waiting has gone
    QTimer m_cable;
    QTimer m_rest;
};
