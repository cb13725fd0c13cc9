// An Evolve run over the session: what reaches the synth, what the library
// keeps (and makes again from its facts), what the main window is shown and
// undoes. A scripted synth and real library files.
#include <gtest/gtest.h>

#include <QSettings>

#include <memory>
#include <string>
#include <vector>

#include "Breed.h"
#include "EvolveSession.h"
#include "SessionRig.h"

namespace {

constexpr std::uint32_t kFirstSeed = 424242;

struct EvolveRig : SessionRig {
    explicit EvolveRig(bool withLibrary = true)
        : SessionRig(withLibrary),
          evolve(std::make_unique<EvolveSession>(*session, kFirstSeed)) {}

    LibraryService& Library() { return session->Library(); }
    std::size_t KeptCount() { return Library().List({}, nullptr, 100).value().size(); }
    const Candidate& TileOf(std::size_t tile) { return evolve->Run().Current().candidates.at(tile); }
    // The kept sound behind an id, as the library gives it.
    LibrarySound Got(SoundId id) {
        LibraryResult<LibrarySound> got = Library().Get(id);
        EXPECT_TRUE(got) << got.error().message;
        return got ? *got : LibrarySound{};
    }

    std::unique_ptr<EvolveSession> evolve;
};

// The bytes the synth gets first are the candidate as a send of the shown
// sound would name it; the library keeps it as the run made it, with what
// makes it again, and the tile is the one the synth holds.
TEST(EvolveSession, AuditionKeepsTheCandidateThenSendsIt) {
    EvolveRig rig;
    int changed = 0;
    QObject::connect(rig.evolve.get(), &EvolveSession::changed, [&changed] { ++changed; });
    rig.evolve->StartRandom();
    const Sound candidate = rig.TileOf(3).sound;
    const std::optional<CandidateOutcome> outcome = rig.evolve->Audition(3);
    ASSERT_TRUE(outcome && outcome->sent);
    EXPECT_TRUE(outcome->sent->Ok());
    EXPECT_TRUE(outcome->sent->played && outcome->sent->played->Ok());
    EXPECT_FALSE(outcome->notKept);
    ASSERT_GE(rig.synth.Sent().size(), 2u);  // the sound, then the test note
    const Sound::Message out = SoundToSend(candidate, NameOnSend::Rnd).ToMessage();
    EXPECT_EQ(rig.synth.Sent()[0], Bytes(out.begin(), out.end()));
    EXPECT_EQ(rig.evolve->HeldTile(), 3u);
    EXPECT_EQ(changed, 2);

    const std::optional<std::int64_t> id = rig.evolve->Run().LibraryId({0, 3});
    ASSERT_TRUE(id);
    const LibrarySound kept = rig.Got(*id);
    EXPECT_EQ(kept.message, MessageBytes(candidate));
    EXPECT_EQ(kept.row.origin.kind, OriginKind::Randomized);
    EXPECT_EQ(kept.row.origin.draw, 4);
    // Nothing shown changes.
    EXPECT_EQ(rig.session->UndoStack().count(), 0);

    // A second listen keeps nothing again.
    ASSERT_TRUE(rig.evolve->Audition(3));
    EXPECT_EQ(rig.KeptCount(), 1u);
}

TEST(EvolveSession, AFailedSendHoldsNothingNewAndANonTileDoesNothing) {
    EvolveRig rig;
    rig.evolve->StartRandom();
    ASSERT_TRUE(rig.evolve->Audition(1));
    rig.synth.FailSends(MidiFault::PortGone);
    const std::optional<CandidateOutcome> failed = rig.evolve->Audition(2);
    ASSERT_TRUE(failed && failed->sent);
    EXPECT_FALSE(failed->sent->Ok());
    EXPECT_EQ(rig.evolve->HeldTile(), 1u);
    EXPECT_FALSE(rig.evolve->Audition(EvolveRun::kTiles));
    EXPECT_FALSE(rig.evolve->Use(EvolveRun::kTiles));
}

// Tile 0 of the bred generation is the first pick; Back and Forward walk
// the generations; the held tile follows its sound.
TEST(EvolveSession, BreedPutsTheFirstPickFirstAndBackReturns) {
    EvolveRig rig;
    rig.evolve->StartRandom();
    const Generation start = rig.evolve->Run().Current();
    ASSERT_TRUE(rig.evolve->Audition(5));
    EXPECT_FALSE(rig.evolve->Breed());  // nothing picked
    ASSERT_TRUE(rig.evolve->TogglePick(5));
    ASSERT_TRUE(rig.evolve->TogglePick(2));
    ASSERT_TRUE(rig.evolve->Breed());
    EXPECT_EQ(rig.evolve->Run().CurrentIndex(), 1u);
    EXPECT_EQ(rig.TileOf(0).sound, start.candidates[5].sound);
    EXPECT_EQ(rig.evolve->Run().Current().settings.amount, SessionSettings::kDefaultVaryAmount);
    EXPECT_EQ(rig.evolve->HeldTile(), 0u);

    ASSERT_TRUE(rig.evolve->Back());
    EXPECT_EQ(rig.evolve->Run().CurrentIndex(), 0u);
    EXPECT_EQ(rig.evolve->Run().RankOf(5), 1);
    EXPECT_EQ(rig.evolve->Run().RankOf(2), 2);
    EXPECT_EQ(rig.evolve->HeldTile(), 5u);
    EXPECT_FALSE(rig.evolve->Back());
    ASSERT_TRUE(rig.evolve->Forward());
    EXPECT_EQ(rig.evolve->Run().CurrentIndex(), 1u);
}

// The session's locks and the Vary amount breed the children: a locked row
// keeps the first pick's value in every child.
TEST(EvolveSession, BreedUsesTheLocksAndTheVaryAmount) {
    EvolveRig rig;
    rig.settings.SetVaryAmount(100);
    nl3::Locks locks;
    locks.set(10);
    rig.session->SetLocks(locks);
    rig.evolve->StartRandom();
    const Sound first = rig.TileOf(4).sound;
    ASSERT_TRUE(rig.evolve->TogglePick(4));
    ASSERT_TRUE(rig.evolve->TogglePick(6));
    ASSERT_TRUE(rig.evolve->Breed());
    EXPECT_EQ(rig.evolve->Run().Current().settings.amount, 100);
    EXPECT_EQ(rig.evolve->Run().Current().settings.locks, locks);
    for (const Candidate& c : rig.evolve->Run().Current().candidates) EXPECT_EQ(c.sound.Value(10), first.Value(10));
}

// Use shows a child two generations deep as one undoable step; the library
// keeps it as evolved after every parent it names, so its facts breed it again.
TEST(EvolveSession, UseShowsTheCandidateUndoablyAndKeepsItEvolved) {
    EvolveRig rig;
    const Sound before = rig.session->Shown();
    rig.evolve->StartRandom();
    ASSERT_TRUE(rig.evolve->TogglePick(1));
    ASSERT_TRUE(rig.evolve->Breed());
    ASSERT_TRUE(rig.evolve->TogglePick(3));
    ASSERT_TRUE(rig.evolve->TogglePick(0));
    ASSERT_TRUE(rig.evolve->Breed());
    const Sound child = rig.TileOf(6).sound;

    const std::optional<CandidateOutcome> used = rig.evolve->Use(6);
    ASSERT_TRUE(used);
    EXPECT_FALSE(used->notKept);
    EXPECT_FALSE(used->sent);
    EXPECT_EQ(rig.session->Shown(), child);
    EXPECT_EQ(rig.session->UndoStack().undoText(), "Use Candidate");
    EXPECT_TRUE(rig.synth.Sent().empty());

    const SoundId id = rig.session->KeptId();
    const LibrarySound kept = rig.Got(id);
    EXPECT_EQ(kept.message, MessageBytes(child));
    EXPECT_EQ(rig.session->ShownOrigin().kind, OriginKind::Evolved);
    const std::optional<EvolvedFacts> facts = EvolvedFactsOf(kept.row.origin);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->generation, 2);
    ASSERT_EQ(facts->parentIds.size(), 2u);
    std::vector<Sound> parents;
    for (const SoundId parent : facts->parentIds) {
        const LibrarySound p = rig.Got(parent);
        parents.push_back(Sound::FromMessage(p.message.data(), p.message.size()).value());
    }
    const std::vector<Sound> again =
        BreedRun(parents, facts->settings, facts->seed, static_cast<std::size_t>(facts->draw));
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), child);

    rig.session->UndoStack().undo();
    EXPECT_EQ(rig.session->Shown(), before);
}

// Without a library, and with one that fails to keep, Use still shows the
// candidate; the failure is given back, not dropped.
TEST(EvolveSession, UseShowsTheCandidateWhereNothingKeepsIt) {
    {
        EvolveRig rig(false);
        rig.evolve->StartRandom();
        const std::optional<CandidateOutcome> used = rig.evolve->Use(2);
        ASSERT_TRUE(used);
        EXPECT_FALSE(used->notKept);
        EXPECT_EQ(rig.session->Shown(), rig.TileOf(2).sound);
        EXPECT_EQ(rig.session->ShownOrigin().kind, OriginKind::Randomized);
        EXPECT_EQ(rig.session->UndoStack().undoText(), "Use Candidate");
    }
    {
        EvolveRig rig;
        rig.evolve->StartRandom();
        RawSql(rig.Library().Path(), "CREATE TRIGGER refuse BEFORE INSERT ON sighting BEGIN "
                                     "SELECT RAISE(ABORT, 'the disk is full'); END;");
        const std::optional<CandidateOutcome> heard = rig.evolve->Audition(2);
        ASSERT_TRUE(heard && heard->sent);
        EXPECT_TRUE(heard->sent->Ok());
        ASSERT_TRUE(heard->notKept);
        EXPECT_NE(heard->notKept->message.find("disk is full"), std::string::npos) << heard->notKept->message;
        const std::optional<CandidateOutcome> used = rig.evolve->Use(2);
        ASSERT_TRUE(used && used->notKept);
        EXPECT_EQ(rig.session->Shown(), rig.TileOf(2).sound);
        EXPECT_EQ(rig.session->UndoStack().undoText(), "Use Candidate");
    }
}

// A start from the shown sound, kept already, breeds from its own id; a
// start from library sounds takes 2 to 4 of them.
TEST(EvolveSession, StartsFromTheShownSoundAndFromLibrarySounds) {
    EvolveRig rig;
    rig.session->Randomize(MorphSwitches{});
    const SoundId shownId = rig.session->KeptId();
    rig.evolve->StartFromShown();
    ASSERT_EQ(rig.evolve->Run().Generations().size(), 2u);
    EXPECT_EQ(rig.evolve->Run().LibraryId({0, 0}), shownId);
    EXPECT_EQ(rig.TileOf(0).sound, rig.session->Shown());
    ASSERT_TRUE(rig.evolve->Audition(4));
    EXPECT_EQ(rig.KeptCount(), 2u);  // the shown sound is not kept twice

    const SoundId a = rig.Library().Keep(SoundNamed("First", 1), Origin::Received(), false).value().id;
    const SoundId b = rig.Library().Keep(SoundNamed("Second", 2), Origin::Received(), false).value().id;
    struct Bad {
        std::vector<SoundId> ids;
        LibraryFailure failure;
    };
    for (const Bad& bad : {Bad{{a}, LibraryFailure::NotFound}, Bad{{a, b, a, b, a}, LibraryFailure::NotFound},
                           Bad{{a, 9999}, LibraryFailure::NotFound}}) {
        const LibraryResult<void> refused = rig.evolve->StartFrom(bad.ids);
        ASSERT_FALSE(refused) << bad.ids.size();
        EXPECT_EQ(refused.error().failure, bad.failure);
        EXPECT_EQ(rig.evolve->Run().Generations().size(), 2u);
    }
    ASSERT_TRUE(rig.evolve->StartFrom({b, a}));
    const Generation& bred = rig.evolve->Run().Current();
    ASSERT_EQ(bred.parents.size(), 2u);
    EXPECT_EQ(rig.evolve->Run().LibraryId(bred.parents[0]), b);
    EXPECT_EQ(rig.evolve->Run().LibraryId(bred.parents[1]), a);
    EXPECT_EQ(rig.TileOf(0).Name(), "Second          ");
}

// Another library file: the candidates are kept there anew, with their own
// parents (the start sound with where it came from), never named by the old
// file's ids.
TEST(EvolveSession, AnotherLibraryFileKeepsTheCandidatesAnew) {
    EvolveRig rig;
    rig.session->Randomize(MorphSwitches{});
    const Origin startOrigin = rig.session->ShownOrigin();
    rig.evolve->StartFromShown();
    ASSERT_TRUE(rig.evolve->Audition(3));
    ASSERT_EQ(rig.KeptCount(), 2u);
    rig.OpenLibrary("other.sqlite");
    ASSERT_EQ(rig.KeptCount(), 0u);
    const std::optional<CandidateOutcome> used = rig.evolve->Use(3);
    ASSERT_TRUE(used);
    EXPECT_FALSE(used->notKept);
    const std::vector<SoundRow> rows = rig.Library().List({}, nullptr, 100).value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].origin.kind, OriginKind::Evolved);
    EXPECT_EQ(rows[0].origin.parents, std::vector<std::int64_t>{rows[1].id});
    EXPECT_EQ(rows[1].origin, startOrigin);
    EXPECT_EQ(rig.Got(rows[1].id).message, MessageBytes(rig.evolve->Run().Generations()[0].candidates[0].sound));
}

}  // namespace
