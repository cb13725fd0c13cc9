#pragma once

// Breeding: new sounds from the sounds a musician liked, each row taken from
// one of the parents and then moved part of the way towards a random draw.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Locks.h"
#include "MorphSwitches.h"
#include "Random.h"
#include "Sound.h"

// Up to three picks of a generation; a Library selection may give four.
inline constexpr std::size_t kMaxParents = 4;

// What decides a child besides its parents and the generator.
struct BreedSettings {
    int amount = 25;       // the Vary amount: how far (0..100 %) towards the random draw
    nl3::Locks locks;      // rows every child keeps from the first parent
    MorphSwitches morph;   // the morph groups the random draw may move
    std::string dateText;  // "YY/MM/DD", the date in the children's names

    bool operator==(const BreedSettings&) const = default;
};

// The weight of the parent of rank `rank` (0 for the first) among
// `parentCount` parents: 3, 2, 1 by rank, and 1 for a fourth parent (which
// only a Library selection gives), so the first three keep 3:2:1 whatever
// follows them. One parent: 3 (it is always chosen); two: 3:2; three:
// 3:2:1; four: 3:2:1:1. 0 for a rank past the parents.
int ParentWeight(std::size_t parentCount, std::size_t rank);

// The parent (its rank) that the draw r (0..32767) chooses: the draws are
// split into runs of lengths proportional to the weights, first rank first.
std::size_t ChooseParent(std::size_t parentCount, int r);

// One child, drawn from `generator` where it stands:
//  1. every row draws one number and takes its value from the parent that
//     number chooses (ChooseParent), in row order;
//  2. the mixed sound is varied by the Vary rule: each row moves `amount` %
//     of the way towards the value Randomize draws next (same morph
//     switches), cut off towards the mixed value;
//  3. a locked row keeps the first parent's value.
// Every draw is made whatever the locks, as Randomize and Vary do, so a lock
// never changes what another row gets. The name is Randomize's "YY/MM/DD-n"
// (its number drawn as Randomize draws it) with "EVO" in place of "RND":
// "24/05/17-123 EVO". The child is given as its message reads back (the
// checksum row holds the real sum). Nothing, with nothing drawn, when there
// are no parents or more than four, or the amount is outside 0..100.
std::optional<Sound> Breed(std::span<const Sound> parents, const BreedSettings& settings, Generator& generator);

// Children 1..count of the run that `seed` starts: a generator of its own
// seeded with `seed` (Generator::Seeded), then Breed `count` times. Child k
// depends only on the parents, the settings, the seed and k, so (seed, k)
// makes it again, and asking for more children gives the same first ones.
// Empty when Breed would give nothing.
std::vector<Sound> BreedRun(std::span<const Sound> parents, const BreedSettings& settings, std::uint32_t seed,
                            std::size_t count);

// What makes a kept child again, with its parents as the library keeps them:
// BreedRun(parents, settings, seed, draw) ends with the child.
struct EvolvedFacts {
    int generation = 0;                   // the depth
    std::vector<std::int64_t> parentIds;  // library ids, in rank order
    std::uint32_t seed = 0;
    std::int64_t draw = 0;
    BreedSettings settings;
};
