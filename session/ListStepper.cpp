#include "ListStepper.h"

#include <algorithm>
#include <chrono>

#include "LibraryService.h"

ListStepper::ListStepper(SoundSession& session, LibraryService& library, QObject* parent)
    : QObject(parent), m_session(session), m_library(library) {
    connect(&m_library, &LibraryService::listsChanged, this, [this](const QString& list) {
        if (list.toStdString() == m_list) Reload();
    });
    // A removed sound leaves its lists (and comes back into them on undo)
    // without a word about the lists themselves.
    connect(&m_library, &LibraryService::soundsRemoved, this, &ListStepper::Reload);
    connect(&m_library, &LibraryService::soundsAdded, this, &ListStepper::Reload);
    connect(&m_library, &LibraryService::changedElsewhere, this, &ListStepper::Reload);
    connect(&m_library, &LibraryService::replaced, this, [this] {
        // Ids name sounds of one file: the list of that name starts over.
        m_index = 0;
        m_on = false;
        m_current = 0;
        Reload();
    });
}

LibraryResult<void> ListStepper::Choose(const std::string& list) {
    LibraryResult<std::vector<SoundId>> ids = m_library.ListSounds(list);
    if (!ids) return ids.error();
    m_list = list;
    m_ids = std::move(*ids);
    m_index = 0;
    m_on = false;
    m_current = 0;
    emit changed();
    return {};
}

void ListStepper::Reload() {
    if (m_list.empty()) return;
    LibraryResult<std::vector<SoundId>> ids = m_library.ListSounds(m_list);
    if (!ids) {
        // Deleted, or no longer in the library in use.
        m_list.clear();
        m_ids.clear();
        m_index = 0;
        m_on = false;
        m_current = 0;
        emit changed();
        return;
    }
    m_ids = std::move(*ids);
    const auto found = std::find(m_ids.begin(), m_ids.end(), m_current);
    if (m_current != 0 && found != m_ids.end()) {
        m_index = static_cast<std::size_t>(found - m_ids.begin());
    } else {
        m_on = false;
        m_current = 0;
        m_index = std::min(m_index, m_ids.size());
    }
    emit changed();
}

ListStep ListStepper::Next() {
    if (m_list.empty()) return {false, LibraryError{LibraryFailure::NotFound, "no list is chosen to step through"}, {}};
    const std::size_t to = m_on ? m_index + 1 : m_index;
    if (to >= m_ids.size()) return {};
    return StepTo(to, QStringLiteral("Next in List"));
}

ListStep ListStepper::Previous() {
    if (m_list.empty()) return {false, LibraryError{LibraryFailure::NotFound, "no list is chosen to step through"}, {}};
    if (m_index == 0 || m_ids.empty()) return {};
    return StepTo(std::min(m_index, m_ids.size()) - 1, QStringLiteral("Previous in List"));
}

// The place moves even when the sound cannot be loaded (a damaged one), so
// that the next step goes past it.
ListStep ListStepper::StepTo(std::size_t index, const QString& what) {
    m_index = index;
    m_on = true;
    m_current = m_ids[index];
    ListStep step;
    step.moved = true;
    step.loaded = m_session.LoadFromLibrary(m_current, what);
    if (step.loaded) {
        SendReport report = m_session.Send();
        if (report.Ok() && !report.played) report.played = m_session.Play();
        step.sent = std::move(report);
    }
    emit changed();
    return step;
}

ListSend::ListSend(SoundSession& session, QObject* parent) : QObject(parent), m_session(session) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ListSend::SendNext);
}

LibraryResult<void> ListSend::Start(const std::vector<SoundId>& ids) {
    if (Running()) return LibraryError{LibraryFailure::Busy, "a list is being sent already"};
    std::vector<Entry> sounds;
    for (const SoundId id : ids) {
        const LibraryResult<LibrarySound> got = m_session.Library().Get(id);
        if (!got) return got.error();
        const std::optional<Sound> sound = Sound::FromMessage(got->message.data(), got->message.size());
        if (!sound) return LibraryError{LibraryFailure::Damaged, "sound " + std::to_string(id) + " is damaged"};
        sounds.push_back({*sound, got->row.origin});
    }
    if (sounds.empty()) return LibraryError{LibraryFailure::NotFound, "the list holds no sound"};
    m_sounds = std::move(sounds);
    m_next = 0;
    m_result = BatchResult{};
    m_result.total = m_sounds.size();
    m_stopped = false;
    m_timer.start(0);
    return {};
}

void ListSend::Stop() {
    if (!Running()) return;
    m_stopped = true;
    Finish();
}

void ListSend::SendNext() {
    if (!Running()) return;
    const int place = static_cast<int>(m_next) + 1;
    const Entry& entry = m_sounds[m_next];
    m_result.result = m_session.Preview(entry.sound, SynthRole::List, place);
    if (!m_result.result.Ok()) {
        Finish();
        return;
    }
    // Kept as it went: a sound already kept byte for byte only gains a
    // sighting. A failure to keep is said by the session's keepFailed.
    m_session.KeepOnSynth(SynthRole::List, place, entry.origin);
    ++m_next;
    ++m_result.sent;
    emit progress(static_cast<int>(m_result.sent), static_cast<int>(m_result.total));
    if (!Running()) {
        Finish();
        return;
    }
    // The next one when the cable is free: the window runs meanwhile.
    m_timer.start(static_cast<int>(m_session.UntilCableFree().count()));
}

void ListSend::Finish() {
    m_timer.stop();
    m_next = m_sounds.size();
    emit finished();
}
