#pragma once

// Randomize like these: new sounds drawn from what a set of liked sounds has
// in common. Each row keeps a distribution of its own, learned from the set,
// and one correlation matrix joins the rows (a Gaussian copula): a draw is a
// correlated normal vector mapped back through each row's quantiles, so rows
// that move together in the set move together in the draws.
//
// Where one copula fits badly: a set made of unlike groups (pads and basses,
// say). One correlation matrix over both would draw a mix of the two groups'
// rows, a sound that belongs to neither. So the set is first split into
// groups of like sounds (two-means on the rows scaled to 0..1, split again
// while a split explains enough of a group's spread and both halves can carry
// a model), and each group gets a copula of its own: a mixture, a draw first
// picking its group with the group's share of the set. A group that is not
// clearly two stays one: a family drawn around one sound is not cut apart.
//
// Pure C++ (Eigen inside); never touches the process-wide generator.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Locks.h"
#include "MorphSwitches.h"
#include "ParamTable.h"
#include "Sound.h"

// A set needs this many sounds: fewer say nothing about how rows vary together.
inline constexpr std::size_t kMinLikeSet = 3;

// How the model is learned. The defaults are what the program uses; the
// others exist so the benchmark can measure what each part is worth.
struct LikeLearning {
    bool correlated = true;  // false: every row drawn on its own (no correlation matrix)
    bool groups = true;      // false: one copula for the whole set, however unlike its sounds
    // n0 of the shrinkage: a group of n sounds keeps n / (n + n0) of its own
    // correlations and takes the rest from the identity, so three sounds give
    // nearly independent rows and a thousand their own structure. Before
    // that, a correlation within sampling noise (below 3 / sqrt(n)) counts
    // as none.
    double shrinkage = 10.0;
};

// One row's distribution within a group: the probability of each value from
// `first` on, as a cumulative table ending at 1. A single value (the group
// agrees on it) has a table of one entry.
struct LikeRowLaw {
    int first = 0;
    std::vector<double> cdf;
};

// One group of like sounds and its copula.
struct LikeGroup {
    double share = 0;                  // the group's part of the set, the chance a draw starts here
    std::vector<std::size_t> members;  // indices into the set
    std::vector<LikeRowLaw> laws;      // one per row (kParamCount); rows without sound have an empty law
    std::vector<int> varying;          // the rows with more than one value here, the copula's dimensions
    // The lower Cholesky factor of the shrunk correlation of `varying`, row
    // by row (row i holds i + 1 entries); empty when not correlated.
    std::vector<double> factor;
};

struct LikeModel {
    std::vector<Sound> set;  // the sounds learned from, in order
    std::vector<LikeGroup> groups;
};

// The typed failure of learning: the one thing that can go wrong is a set
// too small, and the message says so in the user's words.
struct LikeError {
    std::string message;
};

class LikeLearned {
public:
    LikeLearned(LikeModel model) : m_model(std::move(model)) {}
    LikeLearned(LikeError error) : m_error(std::move(error)) {}

    bool ok() const { return m_model.has_value(); }
    explicit operator bool() const { return ok(); }
    const LikeModel& operator*() const { return *m_model; }
    const LikeModel* operator->() const { return &*m_model; }
    // Only meaningful when !ok().
    const LikeError& error() const { return m_error; }

private:
    std::optional<LikeModel> m_model;
    LikeError m_error;
};

// The model of `set`, a function of the sounds and their order alone. Fewer
// than kMinLikeSet sounds give a LikeError: "needs at least three sounds: ...".
LikeLearned LearnLike(const std::vector<Sound>& set, const LikeLearning& how = {});

// What decides a draw besides the model and the seed.
struct LikeSettings {
    // The Vary amount, 0..100: how far each drawn row moves towards the set's
    // sound nearest to the draw. 0 draws from the model alone, 100 gives
    // that nearest sound back.
    int closeness = 0;
    nl3::Locks locks;      // rows that keep the shown sound's values
    MorphSwitches morph;   // a group switched off is held at its centre (0), as Randomize holds it
    std::string dateText;  // "YY/MM/DD", the date in the name

    bool operator==(const LikeSettings&) const = default;
};

// Draw `index` (1 for the first) of the run that `seed` starts: a function of
// the model, the settings, the seed and the index alone, so (seed, index)
// makes it again and a longer run begins with the same sounds. The draws
// never depend on the shown sound: only the rows it keeps come from it (the
// locked rows and the rows that carry no sound), which is why a kept sound,
// given as `shown`, is made again exactly. Named as Randomize names,
// "YY/MM/DD-n RND"; given as its message reads back.
Sound DrawLike(const LikeModel& model, const Sound& shown, const LikeSettings& settings, std::uint64_t seed,
               std::uint64_t index);

// Whether a row is drawn by the model: it carries sound (a row in no
// section is passed on from the shown sound, never made up).
constexpr bool IsLikeRow(int row) {
    return row >= 0 && row < nl3::kParamCount && nl3::kRows[static_cast<std::size_t>(row)].section != nl3::Section::None;
}

// What makes a kept sound again, with its set as the library keeps it:
// DrawLike(LearnLike(the sounds of setIds), the kept sound, settings, seed,
// draw) gives it back.
struct LearnedFacts {
    std::vector<std::int64_t> setIds;  // library ids, in the set's order
    std::uint64_t seed = 0;
    std::int64_t draw = 0;             // the index, 1 for the first
    LikeSettings settings;             // closeness, locks, morph switches, date
};
