// The Evolve run: picks and ranks, breeding, retry, more, back, the kept
// parent's tile, and what keeping a candidate in the library takes.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "EvolveRun.h"
#include "Morph.h"
#include "Randomize.h"

namespace {

BreedSettings Settings(int amount = 30) {
    BreedSettings s;
    s.amount = amount;
    s.dateText = "26/12/15";
    return s;
}

Sound::Message Bytes(const Sound& s) { return s.ToMessage(); }

// A run started from random sounds, with tiles 2, 5 and 0 picked in that order.
EvolveRun PickedRun() {
    // The start takes seed 500 and the next generation 501. Picking 2, 5, 0 instead of going by
    // tile number lets later checks tell rank from position.
    EvolveRun run(500);
    run.StartRandom(Settings());
    EXPECT_TRUE(run.TogglePick(2));
    EXPECT_TRUE(run.TogglePick(5));
    EXPECT_TRUE(run.TogglePick(0));
    return run;
}

}  // namespace

TEST(Evolve, RandomStartIsWhatRandomizeDrawsFromTheSeed) {
    EvolveRun run(1700000000);
    run.StartRandom(Settings());
    ASSERT_EQ(run.Generations().size(), 1u);
    const Generation& g = run.Current();
    EXPECT_EQ(g.seed, 1700000000u);
    ASSERT_EQ(g.candidates.size(), EvolveRun::kTiles);
    // pelorin-cli randomize --seed 1700000000 --count K --date 26/12/15: the Kth sound.
    Generator generator = Generator::Started(1700000000);
    // Each Randomize call gets the previous result and the same generator, so a tile depends on
    // all draws before it. The sound must therefore live outside the loop.
    Sound sound;
    for (std::size_t k = 0; k < g.candidates.size(); ++k) {
        sound = Randomize(sound, {{}, {}, "26/12/15"}, generator);
        const Candidate& c = g.candidates[k];
        EXPECT_EQ(c.kind, CandidateKind::Random);
        EXPECT_EQ(c.draw, static_cast<std::int64_t>(k) + 1);
        EXPECT_EQ(Bytes(c.sound), sound.ToMessage()) << "tile " << k;
        // A random sound has no parent to be compared with, so this is empty, unlike the 0 of a
        // kept parent.
        EXPECT_FALSE(c.differences);
    }
}

TEST(Evolve, PicksAreRankedInTheOrderOfPicking) {
    EvolveRun run(1);
    EXPECT_FALSE(run.TogglePick(0)) << "nothing to pick before a start";
    run.StartRandom(Settings());
    struct Step {
        std::size_t tile;
        bool done;
        std::vector<std::size_t> picks;
    };
    // Three picks are the limit: tile 7 is refused while 3, 1 and 6 are picked and accepted once 1
    // is dropped. Toggling a picked tile removes it, and later picks move up. Tile 8 fails even
    // with two picks, since tiles run from 0 to 7.
    const std::vector<Step> steps = {
        {3, true, {3}},       {1, true, {3, 1}},    {6, true, {3, 1, 6}}, {7, false, {3, 1, 6}},
        {1, true, {3, 6}},    {7, true, {3, 6, 7}}, {3, true, {6, 7}},    {8, false, {6, 7}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(run.TogglePick(s.tile), s.done) << "tile " << s.tile;
        EXPECT_EQ(run.Current().picks, s.picks) << "after tile " << s.tile;
    }
    // Ranks count from 1; 0 means that the tile is not picked.
    EXPECT_EQ(run.RankOf(6), 1);
    EXPECT_EQ(run.RankOf(7), 2);
    EXPECT_EQ(run.RankOf(3), 0);
}

// Breed makes the next generation from the picks in rank order: tile 0 is
// the first pick unchanged, the rest the children of one BreedRun.
TEST(Evolve, BreedsFromThePicksAndKeepsTheFirstParent) {
    EvolveRun run = PickedRun();
    EXPECT_FALSE(EvolveRun(1).Breed(Settings())) << "an empty run";
    BreedSettings bad = Settings(101);
    // An amount of 101 is refused, and the refusal adds no generation.
    EXPECT_FALSE(run.Breed(bad));
    EXPECT_EQ(run.Generations().size(), 1u);

    BreedSettings settings = Settings(40);
    settings.locks.set(15);
    ASSERT_TRUE(run.Breed(settings));
    ASSERT_EQ(run.Generations().size(), 2u);
    EXPECT_EQ(run.CurrentIndex(), 1u);
    const Generation& g = run.Current();
    EXPECT_EQ(g.depth, 1);
    EXPECT_EQ(g.parents, (std::vector<CandidateRef>{{0, 2}, {0, 5}, {0, 0}}));
    EXPECT_EQ(g.seed, 501u) << "the start took 500";
    EXPECT_TRUE(g.picks.empty());
    ASSERT_EQ(g.candidates.size(), EvolveRun::kTiles);

    const Generation& start = run.Generations()[0];
    const Candidate& kept = g.candidates[0];
    EXPECT_EQ(kept.kind, CandidateKind::Parent);
    EXPECT_EQ(kept.source, (CandidateRef{0, 2}));
    EXPECT_EQ(kept.sound, start.candidates[2].sound);
    EXPECT_EQ(kept.differences, 0u);

    const std::vector<Sound> parents{start.candidates[2].sound, start.candidates[5].sound, start.candidates[0].sound};
    // Tile 0 is taken by the kept parent, so one sound fewer is bred, and tile k holds child k - 1
    // of the vector with draw number k.
    const std::vector<Sound> children = BreedRun(parents, settings, 501, EvolveRun::kTiles - 1);
    for (std::size_t k = 1; k < g.candidates.size(); ++k) {
        const Candidate& c = g.candidates[k];
        EXPECT_EQ(c.kind, CandidateKind::Child);
        EXPECT_EQ(c.draw, static_cast<std::int64_t>(k));
        EXPECT_EQ(Bytes(c.sound), Bytes(children[k - 1])) << "tile " << k;
        // Only the first pick counts for the differences, whatever the other parents contributed.
        EXPECT_EQ(c.differences, Differences(parents[0], c.sound).rows.size());
        EXPECT_EQ(c.sound.Value(15), parents[0].Value(15)) << "the lock holds";
        EXPECT_EQ(c.Name().substr(12), " EVO");
    }
    EXPECT_FALSE(run.Breed(settings)) << "no picks in the new generation yet";
}

TEST(Evolve, RetryMoreBackAndForward) {
    EvolveRun run = PickedRun();
    EXPECT_FALSE(run.Retry()) << "a start generation has no parents";
    EXPECT_FALSE(run.More());
    ASSERT_TRUE(run.Breed(Settings()));
    // This has to be a copy: More extends the current generation in place, so a reference would be
    // compared with itself.
    const Generation bred = run.Current();

    ASSERT_TRUE(run.More());
    ASSERT_EQ(run.Current().candidates.size(), EvolveRun::kMoreTiles);
    for (std::size_t k = 0; k < EvolveRun::kTiles; ++k)
        EXPECT_EQ(run.Current().candidates[k].sound, bred.candidates[k].sound) << "tile " << k << " stays";
    // A child's draw equals its tile number, so the first batch keeps draws 1 to 7 and the added
    // tiles get 8 to 15.
    EXPECT_EQ(run.Current().candidates.back().draw, 15);
    EXPECT_FALSE(run.More());
    const Generation more = run.Current();

    ASSERT_TRUE(run.Retry());
    // Retry leaves the bred generation in the list and adds its own after it, with the same
    // parents but another seed.
    EXPECT_EQ(run.Generations().size(), 3u);
    const Generation& retried = run.Current();
    EXPECT_EQ(retried.parents, bred.parents);
    EXPECT_EQ(retried.depth, bred.depth);
    EXPECT_NE(retried.seed, bred.seed);
    ASSERT_EQ(retried.candidates.size(), EvolveRun::kMoreTiles) << "as many tiles as it had";
    EXPECT_EQ(retried.candidates[0].sound, bred.candidates[0].sound) << "the first parent again";
    for (std::size_t k = 1; k < retried.candidates.size(); ++k)
        EXPECT_NE(Bytes(retried.candidates[k].sound), Bytes(more.candidates[k].sound)) << "tile " << k;

    EXPECT_TRUE(run.Back());
    EXPECT_EQ(run.CurrentIndex(), 1u);
    EXPECT_EQ(run.Current().seed, bred.seed);
    EXPECT_TRUE(run.Back());
    EXPECT_EQ(run.Current().picks, (std::vector<std::size_t>{2, 5, 0})) << "its picks are still there";
    EXPECT_FALSE(run.Back());
    EXPECT_TRUE(run.Forward());
    EXPECT_TRUE(run.Forward());
    EXPECT_FALSE(run.Forward());

    // Breeding from an earlier generation adds a new one after all the others.
    ASSERT_TRUE(run.Back());
    ASSERT_TRUE(run.Back());
    ASSERT_TRUE(run.Breed(Settings()));
    // The list now holds the start, the bred and the retried generation, so the new one gets index
    // 3. Its depth is still 1, because depth counts breedings since the start, not places in the
    // list.
    EXPECT_EQ(run.CurrentIndex(), 3u);
    EXPECT_EQ(run.Current().depth, 1);
}

TEST(Evolve, StartFromSoundsBreedsFromAllOfThemInOrder) {
    EvolveRun run(77);
    const std::vector<Sound> picks = BreedRun(std::vector<Sound>{Sound()}, Settings(100), 3, 4);
    EXPECT_FALSE(run.StartFrom({}, {}, Settings()));
    EXPECT_FALSE(run.StartFrom(picks, {1, 2}, Settings())) << "one id (or none) a sound";
    // Five sounds are one too many, even with a matching number of ids; four are accepted below.
    EXPECT_FALSE(run.StartFrom({picks[0], picks[1], picks[2], picks[3], picks[0]}, {{}, {}, {}, {}, {}}, Settings()));
    EXPECT_TRUE(run.Empty());

    ASSERT_TRUE(run.StartFrom(picks, {11, 12, std::nullopt, 14}, Settings()));
    ASSERT_EQ(run.Generations().size(), 2u);
    const Generation& start = run.Generations()[0];
    EXPECT_EQ(start.candidates.size(), 4u);
    EXPECT_EQ(start.candidates[0].kind, CandidateKind::Start);
    EXPECT_EQ(run.Current().parents, (std::vector<CandidateRef>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    // Given sounds use up no seed, so the first bred generation takes 77 itself, whereas a random
    // start would have used it.
    EXPECT_EQ(run.Current().seed, 77u);
    // A run of one child equals the first child of a longer run, so a child does not depend on how
    // many follow it.
    EXPECT_EQ(Bytes(run.Current().candidates[1].sound), Bytes(BreedRun(picks, Settings(), 77, 1)[0]));
    EXPECT_EQ(run.LibraryId({1, 0}), 11) << "the kept parent is the first sound";
}

// Keeping a child keeps its parents first, so that the library can make it
// again; a kept parent tile is its source.
TEST(Evolve, WhatKeepingACandidateTakes) {
    EvolveRun run(10);
    const std::vector<Sound> start = BreedRun(std::vector<Sound>{Sound()}, Settings(100), 8, 2);
    ASSERT_TRUE(run.StartFrom(start, {101, std::nullopt}, Settings()));  // generation 1
    ASSERT_TRUE(run.TogglePick(3));
    ASSERT_TRUE(run.TogglePick(0));  // the kept first sound
    ASSERT_TRUE(run.Breed(Settings(50)));  // generation 2

    const CandidateRef child{2, 4};
    EXPECT_FALSE(run.Facts(child)) << "its parents are not kept yet";
    // The first start sound is not listed because it already has id 101. Parents come before
    // children, since a child's facts need its parents' ids.
    EXPECT_EQ(run.ToKeep(child), (std::vector<CandidateRef>{{0, 1}, {1, 3}, {2, 4}}))
        << "the second start sound, then the parent bred from it, then the child";
    EXPECT_EQ(run.ToKeep({2, 0}), (std::vector<CandidateRef>{{0, 1}, {1, 3}})) << "tile 0 is parent {1, 3}";

    run.SetLibraryId({0, 1}, 102);
    run.SetLibraryId({2, 0}, 103);  // the kept tile: its source gets the id
    EXPECT_EQ(run.LibraryId({1, 3}), 103);
    EXPECT_EQ(run.ToKeep(child), (std::vector<CandidateRef>{{2, 4}}));
    const std::optional<EvolvedFacts> facts = run.Facts(child);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->generation, 2);
    // Ids follow the order of picking, not their size: {1, 3} was picked first, and tile 0 stands
    // for {0, 0} with id 101.
    EXPECT_EQ(facts->parentIds, (std::vector<std::int64_t>{103, 101}));
    // Generation 1 was bred with seed 10, so generation 2 got 11.
    EXPECT_EQ(facts->seed, 11u);
    EXPECT_EQ(facts->draw, 4);
    EXPECT_EQ(facts->settings, Settings(50));

    // The facts make the child again.
    const std::vector<Sound> parents{run.At({1, 3}).sound, run.At({0, 0}).sound};
    // Draw 4 is the fourth child, so breeding four and taking the last gives it again. The parents
    // must be passed in rank order.
    const std::vector<Sound> again =
        BreedRun(parents, facts->settings, facts->seed, static_cast<std::size_t>(facts->draw));
    EXPECT_EQ(Bytes(again.back()), Bytes(run.At(child).sound));

    run.SetLibraryId(child, 104);
    EXPECT_TRUE(run.ToKeep(child).empty());
    // Having a library id is not enough: {0, 0} has one, but it was not bred in this run.
    EXPECT_FALSE(run.Facts({0, 0})) << "a start sound has other facts";
}
