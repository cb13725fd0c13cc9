// Every sound of the session's library packed for the pictures (SoundSet.h),
// and placed on the map (SoundMap.h): one copy for all the windows, the map
// and the Library window's "More like this". Both are made on a worker
// thread over a connection of its own, since for 100,000 sounds the read
// takes about 0.6 s and the map another 0.3 s; they then grow with each
// sound the session keeps, and are dropped when the library goes.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "LibraryResult.h"
#include "LibraryTypes.h"
#include "SoundMap.h"
#include "SoundSet.h"

class SoundSession;

class LibrarySounds : public QObject {
    Q_OBJECT
public:
    // How many sounds "More like this" lists.
    static constexpr std::size_t kMoreLikeThis = 50;

    // Borrows the session, which must outlive this.
    explicit LibrarySounds(SoundSession& session, QObject* parent = nullptr);
    // Waits for a read under way: it holds a connection to the file.
    ~LibrarySounds() override;

    LibrarySounds(const LibrarySounds&) = delete;
    LibrarySounds& operator=(const LibrarySounds&) = delete;

    // Starts reading the library unless it is read or being read; changed()
    // says when it is in. From then on it follows the session, and reads a
    // library opened later at once.
    void Load();
    bool IsReady() const { return m_ready; }
    const picture::SoundSet& Sounds() const { return m_sounds; }
    // Every sound placed, in the order of Sounds().
    const picture::SoundMap& Map() const { return m_map; }
    // Why the last read failed; empty when it did not.
    const QString& Problem() const { return m_problem; }

    // Where the shown sound is among Sounds(); none when it is not kept (an
    // edit not kept yet) or the sounds are not read.
    std::optional<std::size_t> ShownIndex() const;
    // The sounds nearest the shown one, nearest first; none when the shown
    // sound is not among them.
    std::optional<std::vector<SoundId>> MoreLikeShown(std::size_t count = kMoreLikeThis) const;
    // Every group of sounds with equal values (only their names differ), a
    // group's ids ascending, the groups by their first id.
    std::vector<SoundId> SameSoundOtherName() const;

    // Reads every sound again when they are wanted (sounds went, or another
    // program changed the file); the sounds there are stay until the new
    // read is in.
    void Reload();

signals:
    // The sounds were read anew, or dropped with their library: every index
    // may have changed.
    void changed();
    // Sounds the session kept were added; the earlier ones stay where they were.
    void grown();
    // Stars or notes changed.
    void starsChanged();

private:
    struct Read;
    void Drop();
    void Start();
    void Finish(int generation, std::shared_ptr<Read> read);
    bool AddOne(SoundId id);
    void OnKept(SoundId id);

    SoundSession& m_session;
    picture::SoundSet m_sounds;
    picture::SoundMap m_map;
    bool m_wanted = false;  // someone asked: follow the session
    bool m_ready = false;
    // A read that started for a library since gone is thrown away.
    int m_generation = 0;
    std::thread m_worker;
    bool m_reading = false;
    bool m_readAgain = false;  // Reload during a read: what it read may be old
    std::vector<SoundId> m_keptMeanwhile;  // kept while the worker read
    QString m_problem;
};
