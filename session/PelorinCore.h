#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class EvolveSession;
class LibraryService;
class LibrarySounds;
class ListSend;
class ListStepper;
class MidiTools;
class MorphSession;
class SessionSettings;
class SoundSession;

// Everything the windows are views of, made and connected in one place: the
// library service (the only writer of the library), the session with the
// shown sound, and the Evolve run, the morph and the library's sounds for
// the map, the list stepped through and a list's send under way, which live
// as long as the program so that a closed and reopened window finds them as
// it left them.
class PelorinCore : public QObject {
    Q_OBJECT
public:
    // Borrows the transport and the settings, which must outlive it; the
    // session's random draws start from `seed` and `evolveSeed` seeds the
    // Evolve run's first generation (the program passes the calendar time
    // for both).
    PelorinCore(std::uint32_t seed, MidiTools& midi, SessionSettings& settings, std::uint32_t evolveSeed,
                QObject* parent = nullptr);
    ~PelorinCore() override;

    PelorinCore(const PelorinCore&) = delete;
    PelorinCore& operator=(const PelorinCore&) = delete;

    // Opens the library at `path`; when it cannot be opened the program
    // works without one and Library().Problem() says why.
    void OpenLibrary(const std::string& path);

    LibraryService& Library() const { return *m_library; }
    SoundSession& Session() const { return *m_session; }
    EvolveSession& Evolve() const { return *m_evolve; }
    MorphSession& Morph() const { return *m_morph; }
    LibrarySounds& Sounds() const { return *m_sounds; }
    ListStepper& Stepper() const { return *m_stepper; }
    ListSend& ListSender() const { return *m_listSend; }
    SessionSettings& Settings() const { return m_settings; }

private:
    SessionSettings& m_settings;
    // In the order they go in reverse: the library last, as every other
    // part reads from it.
    std::unique_ptr<LibraryService> m_library;
    std::unique_ptr<SoundSession> m_session;
    std::unique_ptr<LibrarySounds> m_sounds;
    std::unique_ptr<EvolveSession> m_evolve;
    std::unique_ptr<MorphSession> m_morph;
    std::unique_ptr<ListStepper> m_stepper;
    std::unique_ptr<ListSend> m_listSend;
};
