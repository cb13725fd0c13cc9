// Randomize like these, quality: how much sounds drawn like a set resemble
// sounds of the same family that the model never saw, next to the other
// ways of drawing. Prints the README's table (Markdown).
// Run: build/bench/like_quality   (about two minutes on one core)
//
// Families, made with the program's own tools:
//  - "parents varied": four random sounds as parents; each sound is one of
//    them varied 20 % (Evolve's breeding with one parent) with the amp and
//    filter envelopes locked, so those rows keep the parent's values;
//  - "mono, short attack, high resonance": random sounds (morph groups off)
//    kept only when Mono is on, Amp Attack is at most 40 and Filter
//    Resonance at least 70.
// Each family gives a pool of n + 200 sounds; five ways (five shuffles) it
// is cut into a set of n that the model learns from and 200 held out. Each
// way of drawing makes 200 sounds, measured against the held-out ones:
//  - rows: 1 - Kolmogorov-Smirnov distance for amount rows, 1 - total
//    variation for list rows, averaged over the rows that carry sound;
//  - pairs: 1 - half the mean absolute difference of the rows' pairwise
//    correlations;
//  - AUC: a 10-nearest-neighbour classifier telling drawn from held-out
//    sounds (leave one out; 0.5 means it cannot tell them apart);
//  - nearest: the median distance from a drawn sound to its nearest sound
//    of the set, over the same for a held-out sound (below 1: closer to the
//    set than the family's own sounds are, 0: copies);
//  - copies: the share of drawn sounds equal to one of the set.
// Means over the five ways.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Breed.h"
#include "LikeModel.h"
#include "Locks.h"
#include "ParamTable.h"
#include "Sound.h"

namespace {

constexpr std::size_t kHeldOut = 200;
constexpr std::size_t kDrawn = 200;
constexpr int kWays = 5;
constexpr int kMono = 90;
constexpr int kAmpAttack = 11;
constexpr int kResonance = 25;

std::vector<int> SoundRows() {
    std::vector<int> rows;
    for (int row = 0; row < nl3::kParamCount; ++row)
        if (IsLikeRow(row)) rows.push_back(row);
    return rows;
}
const std::vector<int> kRowsOfSound = SoundRows();

const nl3::RowDef& Def(int row) { return nl3::kRows[static_cast<std::size_t>(row)]; }

BreedSettings Settings(int amount, const std::string& locks = "", bool morph = true) {
    BreedSettings s;
    s.amount = amount;
    s.dateText = "26/12/17";
    if (!locks.empty()) s.locks = nl3::ParseLockList(locks).locks;
    if (!morph) s.morph = MorphSwitches{false, false, false, false};
    return s;
}

std::vector<Sound> ParentsVaried(std::size_t count) {
    const std::vector<Sound> parents = BreedRun(std::vector<Sound>{Sound()}, Settings(100), 1001, 4);
    std::vector<std::vector<Sound>> children;
    for (std::size_t p = 0; p < parents.size(); ++p)
        children.push_back(BreedRun(std::vector<Sound>{parents[p]}, Settings(20, "amp-env,filter-env"),
                                    static_cast<std::uint32_t>(2000 + p), count / 4 + 1));
    std::vector<Sound> pool;
    for (std::size_t i = 0; pool.size() < count; ++i) pool.push_back(children[i % 4][i / 4]);
    return pool;
}

std::vector<Sound> Filtered(std::size_t count) {
    std::vector<Sound> pool;
    std::size_t tried = 0;
    for (std::uint32_t seed = 3000; pool.size() < count; ++seed) {
        for (const Sound& s : BreedRun(std::vector<Sound>{Sound()}, Settings(100, "", false), seed, 2000)) {
            ++tried;
            if (s.Value(kMono) == 1 && s.Value(kAmpAttack) <= 40 && s.Value(kResonance) >= 70 && pool.size() < count)
                pool.push_back(s);
        }
    }
    std::fprintf(stderr, "filtered family: kept %zu of %zu random sounds\n", pool.size(), tried);
    return pool;
}

// ---- Measures.

double Ks(std::vector<int> a, std::vector<int> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    double worst = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const int v = (j >= b.size() || (i < a.size() && a[i] <= b[j])) ? a[i] : b[j];
        while (i < a.size() && a[i] == v) ++i;
        while (j < b.size() && b[j] == v) ++j;
        worst = std::max(worst, std::abs(static_cast<double>(i) / static_cast<double>(a.size()) -
                                         static_cast<double>(j) / static_cast<double>(b.size())));
    }
    return worst;
}

double Tv(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> values = a;
    values.insert(values.end(), b.begin(), b.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    double sum = 0;
    for (const int v : values) {
        const double pa = static_cast<double>(std::count(a.begin(), a.end(), v)) / static_cast<double>(a.size());
        const double pb = static_cast<double>(std::count(b.begin(), b.end(), v)) / static_cast<double>(b.size());
        sum += std::abs(pa - pb);
    }
    return sum / 2;
}

std::vector<int> Column(const std::vector<Sound>& sounds, int row) {
    std::vector<int> c;
    for (const Sound& s : sounds) c.push_back(s.Value(row));
    return c;
}

double RowMatch(const std::vector<Sound>& real, const std::vector<Sound>& drawn) {
    double sum = 0;
    for (const int row : kRowsOfSound) {
        const std::vector<int> a = Column(real, row);
        const std::vector<int> b = Column(drawn, row);
        sum += 1 - (Def(row).kind == nl3::Kind::Amount ? Ks(a, b) : Tv(a, b));
    }
    return sum / static_cast<double>(kRowsOfSound.size());
}

// Pairwise correlations of the rows; a row that does not vary correlates 0.
std::vector<double> Correlations(const std::vector<Sound>& sounds) {
    const std::size_t d = kRowsOfSound.size();
    const double n = static_cast<double>(sounds.size());
    std::vector<std::vector<double>> z(d);
    for (std::size_t k = 0; k < d; ++k) {
        std::vector<double> c;
        for (const Sound& s : sounds) c.push_back(s.Value(kRowsOfSound[k]));
        const double mean = std::accumulate(c.begin(), c.end(), 0.0) / n;
        double var = 0;
        for (const double v : c) var += (v - mean) * (v - mean);
        const double sd = std::sqrt(var / n);
        for (double& v : c) v = sd > 0 ? (v - mean) / sd : 0;
        z[k] = std::move(c);
    }
    std::vector<double> r;
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = i + 1; j < d; ++j)
            r.push_back(std::inner_product(z[i].begin(), z[i].end(), z[j].begin(), 0.0) / n);
    return r;
}

double PairMatch(const std::vector<double>& real, const std::vector<Sound>& drawn) {
    const std::vector<double> d = Correlations(drawn);
    double sum = 0;
    for (std::size_t k = 0; k < d.size(); ++k) sum += std::abs(real[k] - d[k]);
    return 1 - sum / static_cast<double>(d.size()) / 2;
}

// Amounts as parts of their range, a differing choice as 1.
double Distance(const Sound& a, const Sound& b, double bound = INFINITY) {
    double sum = 0;
    for (std::size_t k = 0; k < kRowsOfSound.size() && sum < bound; ++k) {
        const int row = kRowsOfSound[k];
        if (Def(row).kind == nl3::Kind::Amount) {
            const double t = (a.Value(row) - b.Value(row)) / static_cast<double>(std::max(1, Def(row).maxValue - Def(row).minValue));
            sum += t * t;
        } else if (a.Value(row) != b.Value(row)) {
            sum += 1;
        }
    }
    return sum;
}

double Auc(const std::vector<Sound>& real, const std::vector<Sound>& drawn) {
    std::vector<const Sound*> all;
    for (const Sound& s : real) all.push_back(&s);
    for (const Sound& s : drawn) all.push_back(&s);
    const std::size_t n = all.size();
    std::vector<double> dist(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) dist[i * n + j] = dist[j * n + i] = Distance(*all[i], *all[j]);
    constexpr std::size_t k = 10;
    std::vector<double> score(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::pair<double, std::size_t>> near;
        for (std::size_t j = 0; j < n; ++j)
            if (j != i) near.emplace_back(dist[i * n + j], j);
        std::partial_sort(near.begin(), near.begin() + k, near.end());
        double drawnNear = 0;
        for (std::size_t q = 0; q < k; ++q) drawnNear += near[q].second >= real.size() ? 1 : 0;
        score[i] = drawnNear / k;
    }
    // Mann-Whitney: the chance a drawn sound scores above a real one.
    double wins = 0;
    for (std::size_t i = real.size(); i < n; ++i)
        for (std::size_t j = 0; j < real.size(); ++j)
            wins += score[i] > score[j] ? 1.0 : score[i] == score[j] ? 0.5 : 0.0;
    return wins / static_cast<double>(real.size() * drawn.size());
}

double MedianNearest(const std::vector<Sound>& sounds, const std::vector<Sound>& set) {
    std::vector<double> nearest;
    for (const Sound& s : sounds) {
        double best = INFINITY;
        for (const Sound& m : set) best = std::min(best, Distance(s, m, best));
        nearest.push_back(std::sqrt(best));
    }
    std::nth_element(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(nearest.size() / 2), nearest.end());
    return nearest[nearest.size() / 2];
}

double Copies(const std::vector<Sound>& drawn, const std::vector<Sound>& set) {
    double copies = 0;
    for (const Sound& s : drawn)
        for (const Sound& m : set)
            if (Distance(s, m, 1e-9) == 0) {
                copies += 1;
                break;
            }
    return copies / static_cast<double>(drawn.size());
}

struct Scores {
    double rows = 0, pairs = 0, auc = 0, nearest = 0, copies = 0;
};

// ---- Ways of drawing.

using Drawer = std::function<std::vector<Sound>(const std::vector<Sound>& set, std::uint32_t way)>;

Drawer Like(LikeLearning how) {
    return [how](const std::vector<Sound>& set, std::uint32_t way) {
        const LikeLearned model = LearnLike(set, how);
        LikeSettings settings;
        settings.dateText = "26/12/17";
        std::vector<Sound> drawn;
        for (std::uint64_t i = 1; i <= kDrawn; ++i) drawn.push_back(DrawLike(*model, Sound(), settings, way, i));
        return drawn;
    };
}

std::vector<Sound> RandomizeAll(const std::vector<Sound>&, std::uint32_t way) {
    return BreedRun(std::vector<Sound>{Sound()}, Settings(100), 5000 + way, kDrawn);
}

std::vector<Sound> VaryMember(const std::vector<Sound>& set, std::uint32_t way) {
    std::mt19937 pick(way);
    std::vector<Sound> drawn;
    for (std::size_t i = 0; i < kDrawn; ++i) {
        const Sound& member = set[pick() % set.size()];
        drawn.push_back(BreedRun(std::vector<Sound>{member}, Settings(25), static_cast<std::uint32_t>(6000 + i), 1).front());
    }
    return drawn;
}

}  // namespace

int main() {
    LikeLearning independent;
    independent.correlated = false;
    independent.groups = false;
    LikeLearning oneCopula;
    oneCopula.groups = false;
    const std::vector<std::pair<const char*, Drawer>> ways = {
        {"like these", Like({})},
        {"like these, one copula", Like(oneCopula)},
        {"independent rows", Like(independent)},
        {"Randomize", RandomizeAll},
        {"Vary 25 % of a member", VaryMember},
    };
    const std::vector<std::pair<const char*, std::function<std::vector<Sound>(std::size_t)>>> families = {
        {"parents varied", ParentsVaried},
        {"mono, short attack, high resonance", Filtered},
    };

    std::printf("| family | n | way of drawing | rows | pairs | AUC | nearest | copies |\n");
    std::printf("|---|---:|---|---:|---:|---:|---:|---:|\n");
    for (const auto& [family, make] : families) {
        const std::vector<Sound> pool = make(1000 + kHeldOut);
        for (const std::size_t n : {std::size_t{10}, std::size_t{100}, std::size_t{1000}}) {
            std::vector<Scores> sums(ways.size());
            for (int way = 0; way < kWays; ++way) {
                std::vector<Sound> shuffled = pool;
                std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(static_cast<std::uint32_t>(way) + 1));
                const std::vector<Sound> set(shuffled.begin(), shuffled.begin() + static_cast<std::ptrdiff_t>(n));
                const std::vector<Sound> held(shuffled.begin() + static_cast<std::ptrdiff_t>(n),
                                              shuffled.begin() + static_cast<std::ptrdiff_t>(n + kHeldOut));
                const std::vector<double> heldPairs = Correlations(held);
                const double heldNearest = MedianNearest(held, set);
                for (std::size_t w = 0; w < ways.size(); ++w) {
                    const std::vector<Sound> drawn = ways[w].second(set, static_cast<std::uint32_t>(way) + 1);
                    Scores& s = sums[w];
                    s.rows += RowMatch(held, drawn) / kWays;
                    s.pairs += PairMatch(heldPairs, drawn) / kWays;
                    s.auc += Auc(held, drawn) / kWays;
                    s.nearest += MedianNearest(drawn, set) / heldNearest / kWays;
                    s.copies += Copies(drawn, set) / kWays;
                }
            }
            for (std::size_t w = 0; w < ways.size(); ++w)
                std::printf("| %s | %zu | %s | %.3f | %.3f | %.3f | %.2f | %.1f %% |\n", family, n, ways[w].first,
                            sums[w].rows, sums[w].pairs, sums[w].auc, sums[w].nearest, 100 * sums[w].copies);
            std::fflush(stdout);
        }
    }
    return 0;
}
