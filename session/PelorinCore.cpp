/*
 * Builds the parts the windows share and hands an opened library to the service. The initializers
 * depend on the member order in the class: the session needs the library, and the parts after it
 * need the session.
 */
#include "PelorinCore.h"

#include "EvolveSession.h"
#include "LibraryService.h"
#include "LibrarySounds.h"
#include "ListStepper.h"
#include "MorphSession.h"
#include "SessionSettings.h"
#include "SoundLibrary.h"
#include "SoundSession.h"

PelorinCore::PelorinCore(std::uint32_t seed, MidiTools& midi, SessionSettings& settings, std::uint32_t evolveSeed,
                         QObject* parent)
    : QObject(parent), m_settings(settings), m_library(std::make_unique<LibraryService>()),
      m_session(std::make_unique<SoundSession>(seed, midi, settings, *m_library)),
      m_sounds(std::make_unique<LibrarySounds>(*m_session)),
      m_evolve(std::make_unique<EvolveSession>(*m_session, evolveSeed)),
      m_morph(std::make_unique<MorphSession>(*m_session)),
      m_stepper(std::make_unique<ListStepper>(*m_session, *m_library)),
      m_listSend(std::make_unique<ListSend>(*m_session)) {}

// Defined here because unique_ptr needs the complete types to delete them, and the header only
// declares them.
PelorinCore::~PelorinCore() = default;

void PelorinCore::OpenLibrary(const std::string& path) {
    LibraryResult<std::unique_ptr<SoundLibrary>> opened = SoundLibrary::Open(path);
    if (opened)
        m_library->Use(std::move(*opened));
    else
        m_library->Use(nullptr, opened.error().message);
}
