/*
 * Mixes the parents row by row, varies the mix and renames the result. Breed draws a number for
 * each row, and ChooseParent turns it into a parent by weight. BreedRun repeats this on one
 * generator, so each child starts where the draws of the one before ended.
 */
#include "Breed.h"

#include <array>

#include "Randomize.h"

namespace {

constexpr std::array<int, kMaxParents> kWeights{3, 2, 1, 1};

}  // namespace

int ParentWeight(std::size_t parentCount, std::size_t rank) {
    if (parentCount == 0 || parentCount > kMaxParents || rank >= parentCount) return 0;
    return kWeights[rank];
}

std::size_t ChooseParent(std::size_t parentCount, int r) {
    int total = 0;
    for (std::size_t k = 0; k < parentCount; ++k) total += ParentWeight(parentCount, k);
    // Three parents total 6: r = 16383 gives 2, and 2 - 3 < 0 picks rank 0; r = 16384 gives 3,
    // which leaves 0 after the first weight, so rank 1.
    if (total == 0) return 0;
    // r / 32768 of the way through the weights.
    int at = static_cast<int>((static_cast<long long>(r) * total) / 32768);
    for (std::size_t k = 0; k < parentCount; ++k) {
        at -= ParentWeight(parentCount, k);
        if (at < 0) return k;
    }
    return parentCount - 1;
}

std::optional<Sound> Breed(std::span<const Sound> parents, const BreedSettings& settings, Generator& generator) {
    if (parents.empty() || parents.size() > kMaxParents || settings.amount < 0 || settings.amount > 100)
        return std::nullopt;

    // The mix begins as the first parent, so a locked row only has to be left alone below.
    Sound mix = parents.front();
    for (int row = 0; row < nl3::kParamCount; ++row) {
        const std::size_t pick = ChooseParent(parents.size(), NextRandom(generator));
        if (!settings.locks.test(static_cast<std::size_t>(row))) mix.SetValue(row, parents[pick].Value(row));
    }

    // The amount was checked above, so Vary always draws.
    Sound child = *Vary(mix, settings.amount, {settings.morph, settings.locks, settings.dateText}, generator);
    nl3::NameField name = child.NameField();
    name[nl3::kNameLength - 3] = 'E';
    name[nl3::kNameLength - 2] = 'V';
    name[nl3::kNameLength - 1] = 'O';
    child.SetNameField(name);
    return child.Settled();
}

std::vector<Sound> BreedRun(std::span<const Sound> parents, const BreedSettings& settings, std::uint32_t seed,
                            std::size_t count) {
    std::vector<Sound> children;
    Generator generator = Generator::Seeded(seed);
    for (std::size_t k = 0; k < count; ++k) {
        std::optional<Sound> child = Breed(parents, settings, generator);
        // The inputs never change between passes, so a refusal comes on the first one and the list
        // stays empty.
        if (!child) break;
        children.push_back(std::move(*child));
    }
    return children;
}
