#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "LibraryTypes.h"
#include "SoundSession.h"

class LibraryService;

// One step through a list.
struct ListStep {
    // Whether the place in the list moved: not at either end, nor without a
    // list (then `loaded` says why).
    bool moved = false;
    LibraryResult<void> loaded;      // the sound stepped to, loaded as the shown one
    std::optional<SendReport> sent;  // its send and test note, once it was loaded
};

// Steps through one of the library's lists like a playlist on stage: Next
// and Previous load the sound (an undo step, as a load from the library
// is), send it as Send does and play the test note, even when Play After
// Send is off: a step is made to hear the sound. At either end it stops
// rather than wrapping round, so that pressing Next once too often never
// jumps back to the first sound in the middle of a set.
//
// The list is read again whenever it may have changed (a write to it, a
// sound removed or brought back, another program's write, another library
// file). The place stays on the sound stepped to last; when that sound
// left the list, the place is the gap it left, so Next goes to the sound
// that took its place and Previous to the one before.
class ListStepper : public QObject {
    Q_OBJECT
public:
    // Borrows both, which must outlive it.
    ListStepper(SoundSession& session, LibraryService& library, QObject* parent = nullptr);

    // The list stepped through from now on, before its first sound; a list
    // that is not there changes nothing.
    LibraryResult<void> Choose(const std::string& list);
    // Empty while no list is chosen.
    const std::string& ListName() const { return m_list; }
    const std::vector<SoundId>& Sounds() const { return m_ids; }
    // The place of the sound stepped to last (1 = first); 0 before the
    // first step or once that sound left the list.
    std::size_t Position() const { return m_on ? m_index + 1 : 0; }

    ListStep Next();
    ListStep Previous();

signals:
    // The list, its sounds or the place in it changed.
    void changed();

private:
    ListStep StepTo(std::size_t index, const QString& what);
    void Reload();

    SoundSession& m_session;
    LibraryService& m_library;
    std::string m_list;
    std::vector<SoundId> m_ids;
    // The place: on the sound at m_index, or in the gap before it.
    std::size_t m_index = 0;
    bool m_on = false;
    SoundId m_current = 0;  // the sound stepped to last, while it is in the list
};

// Sends a list's sounds one after another in its order, each as it would go
// out alone (named by the send rule, no note) and kept in the library as it
// went. The sends are spaced by the cable's pace on a timer, so the windows
// stay alive between two sounds and Stop can end it there. The last sound
// sent is what the synth holds (SoundSession::OnSynth, role List, its place
// in the list as the detail).
class ListSend : public QObject {
    Q_OBJECT
public:
    explicit ListSend(SoundSession& session, QObject* parent = nullptr);

    // Reads the sounds first: one that cannot be read stops the send before
    // anything went out. A send under way goes on; a new one is refused.
    LibraryResult<void> Start(const std::vector<SoundId>& ids);
    // No further sound goes out; finished() follows.
    void Stop();
    bool Running() const { return m_next < m_sounds.size(); }
    // How many went, of how many, and why the send ended early (Done when
    // all went or it was stopped).
    const BatchResult& Result() const { return m_result; }
    bool Stopped() const { return m_stopped; }

signals:
    void progress(int sent, int total);
    void finished();

private:
    void SendNext();
    void Finish();

    struct Entry {
        Sound sound;
        Origin origin;
    };
    SoundSession& m_session;
    std::vector<Entry> m_sounds;
    std::size_t m_next = 0;
    BatchResult m_result;
    bool m_stopped = false;
    QTimer m_timer;
};
