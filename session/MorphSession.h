#pragma once

#include <QObject>
#include <QTimer>
#include <QString>

#include <optional>

#include "Sound.h"
#include "SynthExchange.h"

class SoundSession;

// A morph between two sounds, heard on the synth while its slider moves.
// Sends are paced by the cable and the latest position wins: while one
// message is crossing the cable, a newer position takes the place of the
// one waiting, so nothing queues behind the hand and the synth never plays
// catch-up. The position last asked for always reaches the synth, even
// after the hand has let go.
class MorphSession : public QObject {
    Q_OBJECT
public:
    // Borrows the session, which must outlive this object.
    explicit MorphSession(SoundSession& session, QObject* parent = nullptr);

    void SetA(const Sound& sound, const QString& from);
    void SetB(const Sound& sound, const QString& from);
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

    SoundSession& m_session;
    std::optional<Sound> m_a, m_b;
    QString m_aFrom, m_bFrom;
    int m_position = 0;
    std::optional<int> m_waiting;
    std::optional<int> m_onSynth;
    QTimer m_cable;
};
