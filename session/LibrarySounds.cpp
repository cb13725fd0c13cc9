#include "LibrarySounds.h"

#include <utility>

#include "LibraryService.h"
#include "ReadSounds.h"
#include "SoundLibrary.h"
#include "Sound.h"
#include "SoundSession.h"

struct LibrarySounds::Read {
    LibraryResult<picture::SoundSet> sounds = picture::SoundSet{};
    picture::SoundMap map;
};

LibrarySounds::LibrarySounds(SoundSession& session, QObject* parent) : QObject(parent), m_session(session) {
    LibraryService& library = m_session.Library();
    connect(&library, &LibraryService::soundsAdded, this, [this](const std::vector<SoundId>& ids) {
        for (const SoundId id : ids) OnKept(id);
    });
    connect(&library, &LibraryService::soundsChanged, this, [this](const std::vector<SoundId>& ids) {
        bool any = false;
        for (const SoundId id : ids) any = (m_ready && AddOne(id)) || any;
        if (any) emit starsChanged();
    });
    connect(&library, &LibraryService::soundsRemoved, this, &LibrarySounds::Reload);
    connect(&library, &LibraryService::changedElsewhere, this, &LibrarySounds::Reload);
    connect(&library, &LibraryService::closing, this, &LibrarySounds::Drop);
    connect(&library, &LibraryService::replaced, this, [this] {
        if (m_wanted) Start();
    });
}

LibrarySounds::~LibrarySounds() {
    if (m_worker.joinable()) m_worker.join();
}

void LibrarySounds::Load() {
    m_wanted = true;
    if (!m_ready && !m_reading) Start();
}

void LibrarySounds::Drop() {
    ++m_generation;
    m_reading = false;
    m_readAgain = false;
    m_keptMeanwhile.clear();
    m_sounds = {};
    m_map = {};
    const bool was = m_ready;
    m_ready = false;
    if (was) emit changed();
}

void LibrarySounds::Start() {
    const LibraryService& library = m_session.Library();
    if (!library.IsOpen()) {
        m_problem = QStringLiteral("no sound library is open");
        emit changed();
        return;
    }
    // A read of a library since closed has its result thrown away; it ends
    // on its own, soon.
    if (m_worker.joinable()) m_worker.join();
    m_problem.clear();
    m_reading = true;
    m_keptMeanwhile.clear();
    const int generation = ++m_generation;
    m_worker = std::thread([this, generation, path = library.Path()] {
        auto read = std::make_shared<Read>();
        {
            // A connection of its own: the session's keeps writing meanwhile,
            // and SQLite lets one file be read and written at once. It is
            // closed here, before Finish joins this thread on the window's.
            LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(path);
            if (opened)
                read->sounds = picture::ReadSounds(**opened);
            else
                read->sounds = opened.error();
        }
        if (read->sounds) read->map.Recompute(*read->sounds);
        QMetaObject::invokeMethod(this, [this, generation, read] { Finish(generation, read); }, Qt::QueuedConnection);
    });
}

void LibrarySounds::Finish(int generation, std::shared_ptr<Read> read) {
    // A read of a library since closed was joined when the next started.
    if (generation != m_generation) return;
    if (m_worker.joinable()) m_worker.join();
    m_reading = false;
    if (!read->sounds) {
        // The sounds there are, if any, stay.
        m_problem = QString::fromStdString(read->sounds.error().message);
        m_readAgain = false;
        if (!m_ready) emit changed();
        return;
    }
    m_sounds = std::move(*read->sounds);
    m_map = std::move(read->map);
    // What was kept during the read may have come after it.
    for (const SoundId id : std::exchange(m_keptMeanwhile, {})) AddOne(id);
    m_map.Update(m_sounds);
    m_ready = true;
    emit changed();
    if (std::exchange(m_readAgain, false)) Start();
}

void LibrarySounds::Reload() {
    if (!m_wanted) return;
    if (m_reading)
        m_readAgain = true;
    else
        Start();
}

bool LibrarySounds::AddOne(SoundId id) {
    const LibraryResult<LibrarySound> got = m_session.Library().Get(id);
    if (!got) return false;
    const std::optional<Sound> sound = Sound::FromMessage(got->message.data(), got->message.size());
    if (!sound) return false;
    m_sounds.Add(id, sound->Values(), got->row.origin.kind, got->row.starred);
    return true;
}

void LibrarySounds::OnKept(SoundId id) {
    // The read under way may have started before this sound came.
    if (m_reading) m_keptMeanwhile.push_back(id);
    if (!m_ready) return;
    const std::size_t before = m_sounds.Size();
    // The same bytes kept again are no new sound; its star may be new.
    if (AddOne(id) && m_sounds.Size() > before) {
        m_map.Update(m_sounds);
        emit grown();
    }
}

std::optional<std::size_t> LibrarySounds::ShownIndex() const {
    if (!m_ready) return std::nullopt;
    // As the library holds it: the message's encoding puts its own
    // checksum row in, which the shown sound may lack.
    const Sound::Message message = m_session.Shown().ToMessage();
    const std::optional<Sound> stored = Sound::FromMessage(message.data(), message.size());
    if (!stored) return std::nullopt;
    return picture::FindSound(m_sounds, picture::HashValues(stored->Values()), m_session.KeptId());
}

std::optional<std::vector<SoundId>> LibrarySounds::MoreLikeShown(std::size_t count) const {
    const std::optional<std::size_t> shown = ShownIndex();
    if (!shown) return std::nullopt;
    std::vector<SoundId> ids;
    for (const picture::Neighbour& n : picture::Nearest(m_sounds, *shown, count)) ids.push_back(n.id);
    return ids;
}

std::vector<SoundId> LibrarySounds::SameSoundOtherName() const {
    std::vector<SoundId> ids;
    for (const std::vector<picture::SoundKey>& group : picture::SameValues(m_sounds))
        ids.insert(ids.end(), group.begin(), group.end());
    return ids;
}
