#include "LikeModel.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using nl3::Kind;
using nl3::kParamCount;
using nl3::kRows;

const nl3::RowDef& Def(int row) { return kRows[static_cast<std::size_t>(row)]; }

// A group is split only while both halves keep this many sounds: fewer
// cannot show how their rows vary together.
constexpr std::size_t kMinGroup = 4;
constexpr std::size_t kMaxGroups = 8;
// A split must take at least this part of a group's spread away: two real
// kinds of sound leave far less within the halves, while cutting a single
// family in two leaves nearly all of it.
constexpr double kSplitGain = 0.25;
// The weight, in sounds, that the choices a list row never took share
// between them: a set of three leaves them a real chance, a set of a
// thousand next to none.
constexpr double kUnusedChoiceWeight = 0.5;

// ---- Normal distribution, written out so draws are the same on every
// standard library: only sqrt, log, exp, cos and erfc of the C library.

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Acklam's rational approximation, polished with one Halley step.
double NormalQuantile(double p) {
    p = std::clamp(p, 1e-12, 1.0 - 1e-12);
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    double x = 0;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    const double e = NormalCdf(x) - p;
    const double u = e * std::sqrt(2 * 3.14159265358979323846) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

// ---- The draw's own generator: splitmix64 to seed xoshiro256**, so a draw
// depends on nothing but its seed and index.

std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

class Generator {
public:
    Generator(std::uint64_t seed, std::uint64_t index) {
        std::uint64_t state = seed;
        const std::uint64_t mixed = SplitMix(state) ^ (index * 0xD1B54A32D192ED03ULL);
        state = mixed;
        for (std::uint64_t& s : m_s) s = SplitMix(state);
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
        const std::uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = Rotl(m_s[3], 45);
        return result;
    }

    // In [0, 1), 53 bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // Box–Muller, both values of a pair used.
    double Normal() {
        if (m_spare) {
            const double z = *m_spare;
            m_spare.reset();
            return z;
        }
        const double u = 1.0 - Uniform();  // (0, 1]: the log stays finite
        const double v = Uniform();
        const double r = std::sqrt(-2 * std::log(u));
        m_spare = r * std::sin(2 * 3.14159265358979323846 * v);
        return r * std::cos(2 * 3.14159265358979323846 * v);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::array<std::uint64_t, 4> m_s{};
    std::optional<double> m_spare;
};

// ---- Each row's rule.

int Clamp(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The values of `row` over `members`, and the span [lo, hi] the row's law
// covers: the table's range, widened to any value a member holds outside it.
struct RowValues {
    std::vector<int> values;
    int lo = 0;
    int hi = 0;
};

RowValues Gather(const std::vector<Sound>& set, const std::vector<std::size_t>& members, int row) {
    RowValues r;
    r.lo = Def(row).minValue;
    r.hi = Def(row).maxValue;
    for (const std::size_t m : members) {
        const int v = set[m].Value(row);
        r.values.push_back(v);
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
    }
    return r;
}

LikeRowLaw FromWeights(int first, const std::vector<double>& weights) {
    LikeRowLaw law;
    law.first = first;
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    double sum = 0;
    for (const double w : weights) {
        sum += w;
        law.cdf.push_back(sum / total);
    }
    law.cdf.back() = 1.0;
    return law;
}

LikeRowLaw Constant(int value) { return LikeRowLaw{value, {1.0}}; }

// An amount row (a level, a time, a pitch) has an order, so a value near the
// set's values is as likely as they are: the set's values smoothed with a
// Gaussian kernel over the row's range (Silverman's bandwidth), cut off at
// its ends. A row the group agrees on keeps that one value.
LikeRowLaw AmountLaw(const RowValues& r) {
    const auto [minIt, maxIt] = std::minmax_element(r.values.begin(), r.values.end());
    if (*minIt == *maxIt) return Constant(*minIt);
    const double n = static_cast<double>(r.values.size());
    const double mean = std::accumulate(r.values.begin(), r.values.end(), 0.0) / n;
    double var = 0;
    for (const int v : r.values) var += (v - mean) * (v - mean);
    const double sd = std::sqrt(var / (n - 1));
    std::vector<int> sorted = r.values;
    const auto at = [&](double q) {
        const auto k = sorted.begin() + static_cast<std::ptrdiff_t>(q * (n - 1));
        std::nth_element(sorted.begin(), k, sorted.end());
        return *k;
    };
    const double iqr = (at(0.75) - at(0.25)) / 1.34;
    const double spread = iqr > 0 ? std::min(sd, iqr) : sd;
    const double h = std::max(0.9 * spread * std::pow(n, -0.2), 0.25);

    const int width = r.hi - r.lo + 1;
    std::vector<double> counts(static_cast<std::size_t>(width), 0.0);
    for (const int v : r.values) counts[static_cast<std::size_t>(v - r.lo)] += 1;
    const int reach = std::min(width - 1, static_cast<int>(std::ceil(4 * h)));
    std::vector<double> kernel(static_cast<std::size_t>(reach) + 1);
    for (int d = 0; d <= reach; ++d) kernel[static_cast<std::size_t>(d)] = std::exp(-0.5 * (d / h) * (d / h));
    // reachSum[k]: the kernel's weight from 0 out to k steps on one side.
    std::vector<double> reachSum(kernel.size());
    std::partial_sum(kernel.begin(), kernel.end(), reachSum.begin());
    std::vector<double> weights(static_cast<std::size_t>(width), 0.0);
    for (int v = 0; v < width; ++v) {
        const double c = counts[static_cast<std::size_t>(v)];
        if (c == 0) continue;
        const int from = std::max(0, v - reach);
        const int to = std::min(width - 1, v + reach);
        // Each value's kernel is cut at the range's ends and scaled back to
        // a whole sound, so values near an end keep their full weight.
        const double mass = reachSum[static_cast<std::size_t>(v - from)] + reachSum[static_cast<std::size_t>(to - v)] - kernel[0];
        for (int g = from; g <= to; ++g) weights[static_cast<std::size_t>(g)] += c * kernel[static_cast<std::size_t>(std::abs(g - v))] / mass;
    }
    return FromWeights(r.lo, weights);
}

// A list row (a waveform, a mode, a switch) has no order: each choice as
// often as the set takes it, and the choices it never takes share a small
// floor, so they stay possible. A row the group agrees on keeps that choice.
LikeRowLaw ListLaw(const RowValues& r, int tableMin, int tableMax) {
    const auto [minIt, maxIt] = std::minmax_element(r.values.begin(), r.values.end());
    if (*minIt == *maxIt) return Constant(*minIt);
    const int width = r.hi - r.lo + 1;
    std::vector<double> weights(static_cast<std::size_t>(width), 0.0);
    for (const int v : r.values) weights[static_cast<std::size_t>(v - r.lo)] += 1;
    int unused = 0;
    for (int v = tableMin; v <= tableMax; ++v) unused += weights[static_cast<std::size_t>(v - r.lo)] == 0 ? 1 : 0;
    for (int v = tableMin; v <= tableMax && unused > 0; ++v)
        if (weights[static_cast<std::size_t>(v - r.lo)] == 0)
            weights[static_cast<std::size_t>(v - r.lo)] = kUnusedChoiceWeight / unused;
    return FromWeights(r.lo, weights);
}

// The value whose cumulative probability first reaches u.
int Quantile(const LikeRowLaw& law, double u) {
    const auto it = std::lower_bound(law.cdf.begin(), law.cdf.end(), u);
    const auto k = std::min<std::ptrdiff_t>(it - law.cdf.begin(), static_cast<std::ptrdiff_t>(law.cdf.size()) - 1);
    return law.first + static_cast<int>(k);
}

// A value's normal score: the middle of its step of the cumulative table,
// so tied values share one score.
double Score(const LikeRowLaw& law, int value) {
    const auto k = static_cast<std::size_t>(value - law.first);
    const double below = k == 0 ? 0.0 : law.cdf[k - 1];
    return NormalQuantile((below + law.cdf[k]) / 2);
}

// ---- Splitting the set into groups of like sounds.

// Each sound as a point: an amount row scaled to 0..1 over its range, a list
// row as one coordinate per choice the members take (1/√2 for its choice),
// so two different choices lie 1 apart, as a full swing of an amount does.
Eigen::MatrixXd Points(const std::vector<Sound>& set, const std::vector<std::size_t>& members) {
    // First the columns (a row's, or one per choice), then one matrix filled in.
    struct Block {
        int row;
        std::vector<int> choices;  // empty for an amount
        Eigen::Index column;
    };
    std::vector<Block> blocks;
    Eigen::Index width = 0;
    for (int row = 0; row < kParamCount; ++row) {
        if (!IsLikeRow(row)) continue;
        std::vector<int> values;
        for (const std::size_t m : members) values.push_back(set[m].Value(row));
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        if (values.size() < 2) continue;
        const bool amount = Def(row).kind == Kind::Amount;
        blocks.push_back({row, amount ? std::vector<int>() : values, width});
        width += amount ? 1 : static_cast<Eigen::Index>(values.size());
    }
    const auto n = static_cast<Eigen::Index>(members.size());
    Eigen::MatrixXd x = Eigen::MatrixXd::Zero(n, width);
    for (const Block& b : blocks) {
        const double span = std::max(1, Def(b.row).maxValue - Def(b.row).minValue);
        for (Eigen::Index i = 0; i < n; ++i) {
            const int v = set[members[static_cast<std::size_t>(i)]].Value(b.row);
            if (b.choices.empty()) {
                x(i, b.column) = v / span;
            } else {
                const auto at = std::lower_bound(b.choices.begin(), b.choices.end(), v) - b.choices.begin();
                x(i, b.column + at) = std::sqrt(0.5);
            }
        }
    }
    return x;
}

// Two-means, started from the point farthest from the centre and the one
// farthest from that (the lower index on a tie), so the split is a function
// of the set. The halves, or nothing when the split is not worth it.
std::optional<std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> Split(
    const std::vector<Sound>& set, const std::vector<std::size_t>& members) {
    if (members.size() < 2 * kMinGroup) return std::nullopt;
    const Eigen::MatrixXd x = Points(set, members);
    if (x.cols() == 0) return std::nullopt;
    // Distances through norms and dot products: a list row with many
    // choices makes x wide, and copies of it cost more than the products.
    const Eigen::Index n = x.rows();
    const Eigen::VectorXd norms = x.rowwise().squaredNorm();
    const Eigen::RowVectorXd mean = x.colwise().mean();
    const double total = norms.sum() - static_cast<double>(n) * mean.squaredNorm();
    if (total <= 1e-12) return std::nullopt;

    Eigen::Index a = 0;
    (norms - 2 * x * mean.transpose()).maxCoeff(&a);
    Eigen::Index b = 0;
    (norms - 2 * x * x.row(a).transpose()).maxCoeff(&b);
    Eigen::MatrixXd centres(2, x.cols());
    centres.row(0) = x.row(a);
    centres.row(1) = x.row(b);

    std::vector<int> side(static_cast<std::size_t>(n), -1);
    for (int iteration = 0; iteration < 15; ++iteration) {
        const Eigen::MatrixXd cross = x * centres.transpose();
        const double c0 = centres.row(0).squaredNorm();
        const double c1 = centres.row(1).squaredNorm();
        bool moved = false;
        for (Eigen::Index i = 0; i < n; ++i) {
            const double d0 = norms[i] - 2 * cross(i, 0) + c0;
            const double d1 = norms[i] - 2 * cross(i, 1) + c1;
            const int s = d1 < d0 ? 1 : 0;
            moved = moved || side[static_cast<std::size_t>(i)] != s;
            side[static_cast<std::size_t>(i)] = s;
        }
        if (!moved) break;
        // Each centre the mean of its side, as one product.
        Eigen::MatrixXd which = Eigen::MatrixXd::Zero(n, 2);
        for (Eigen::Index i = 0; i < n; ++i) which(i, side[static_cast<std::size_t>(i)]) = 1;
        const Eigen::RowVector2d counts = which.colwise().sum();
        const Eigen::MatrixXd sums = which.transpose() * x;
        for (int s = 0; s < 2; ++s)
            if (counts[s] > 0) centres.row(s) = sums.row(s) / counts[s];
    }

    std::pair<std::vector<std::size_t>, std::vector<std::size_t>> halves;
    // What is left within the halves: each point's squared norm less its
    // half's size times its centre's (the centres are the halves' means).
    double within = norms.sum();
    for (int s = 0; s < 2; ++s) {
        Eigen::RowVectorXd sum = Eigen::RowVectorXd::Zero(x.cols());
        double count = 0;
        for (Eigen::Index i = 0; i < n; ++i)
            if (side[static_cast<std::size_t>(i)] == s) count += 1;
        if (count > 0) {
            Eigen::VectorXd pick = Eigen::VectorXd::Zero(n);
            for (Eigen::Index i = 0; i < n; ++i) pick[i] = side[static_cast<std::size_t>(i)] == s ? 1.0 : 0.0;
            sum = pick.transpose() * x;
            within -= sum.squaredNorm() / count;
        }
    }
    for (Eigen::Index i = 0; i < n; ++i)
        (side[static_cast<std::size_t>(i)] == 0 ? halves.first : halves.second)
            .push_back(members[static_cast<std::size_t>(i)]);
    if (halves.first.size() < kMinGroup || halves.second.size() < kMinGroup) return std::nullopt;
    if (within > (1 - kSplitGain) * total) return std::nullopt;
    return halves;
}

// ---- One group's copula.

// The lower Cholesky factor of a correlation matrix. Shrinkage towards the
// identity keeps it positive definite in exact arithmetic; should rounding
// still defeat LLT, negative and tiny eigenvalues are lifted and the
// diagonal set back to one.
Eigen::MatrixXd CholeskyOf(const Eigen::MatrixXd& r) {
    Eigen::LLT<Eigen::MatrixXd> llt(r);
    if (llt.info() == Eigen::Success) return llt.matrixL();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(r);
    const Eigen::VectorXd lifted = eig.eigenvalues().cwiseMax(1e-6);
    Eigen::MatrixXd fixed = eig.eigenvectors() * lifted.asDiagonal() * eig.eigenvectors().transpose();
    const Eigen::VectorXd scale = fixed.diagonal().cwiseSqrt().cwiseInverse();
    fixed = scale.asDiagonal() * fixed * scale.asDiagonal();
    Eigen::LLT<Eigen::MatrixXd> again(fixed);
    return again.matrixL();
}

LikeGroup LearnGroup(const std::vector<Sound>& set, std::vector<std::size_t> members, const LikeLearning& how) {
    LikeGroup g;
    g.share = static_cast<double>(members.size()) / static_cast<double>(set.size());
    g.laws.resize(kParamCount);
    for (int row = 0; row < kParamCount; ++row) {
        if (!IsLikeRow(row)) continue;
        const RowValues r = Gather(set, members, row);
        LikeRowLaw& law = g.laws[static_cast<std::size_t>(row)];
        law = Def(row).kind == Kind::Amount ? AmountLaw(r) : ListLaw(r, Def(row).minValue, Def(row).maxValue);
        if (law.cdf.size() > 1) g.varying.push_back(row);
    }

    const auto d = static_cast<Eigen::Index>(g.varying.size());
    if (how.correlated && d > 0) {
        const auto m = static_cast<Eigen::Index>(members.size());
        Eigen::MatrixXd z(m, d);
        for (Eigen::Index j = 0; j < d; ++j) {
            const int row = g.varying[static_cast<std::size_t>(j)];
            const LikeRowLaw& law = g.laws[static_cast<std::size_t>(row)];
            // One score per value of the law, looked up for each sound.
            std::vector<double> scores(law.cdf.size());
            for (std::size_t k = 0; k < scores.size(); ++k) scores[k] = Score(law, law.first + static_cast<int>(k));
            for (Eigen::Index i = 0; i < m; ++i)
                z(i, j) = scores[static_cast<std::size_t>(set[members[static_cast<std::size_t>(i)]].Value(row) - law.first)];
        }
        z.rowwise() -= z.colwise().mean();
        const Eigen::VectorXd sd = (z.colwise().squaredNorm() / static_cast<double>(m)).cwiseSqrt().transpose();
        for (Eigen::Index j = 0; j < d; ++j) z.col(j) /= sd[j] > 0 ? sd[j] : 1.0;
        Eigen::MatrixXd r = Eigen::MatrixXd::Zero(d, d);
        r.selfadjointView<Eigen::Lower>().rankUpdate(z.transpose(), 1.0 / static_cast<double>(m));
        r = r.selfadjointView<Eigen::Lower>();
        // A correlation no larger than sampling noise (three standard errors
        // of a true zero) is taken as none: a family whose rows are free
        // should not be drawn with a pattern its few sounds showed by chance.
        const double noise = 3.0 / std::sqrt(static_cast<double>(m));
        r = r.unaryExpr([noise](double v) { return std::abs(v) < noise ? 0.0 : v; });
        const double keep = static_cast<double>(m) / (static_cast<double>(m) + how.shrinkage);
        r *= keep;
        r.diagonal().setOnes();
        const Eigen::MatrixXd l = CholeskyOf(r);
        g.factor.reserve(static_cast<std::size_t>(d * (d + 1) / 2));
        for (Eigen::Index i = 0; i < d; ++i)
            for (Eigen::Index j = 0; j <= i; ++j) g.factor.push_back(l(i, j));
    }
    g.members = std::move(members);
    return g;
}

// ---- Drawing.

// The distance a member of the set lies from a draw, over the rows the
// model draws: amounts as parts of their range, a differing choice as 1.
// Per row: 1 / span for an amount, 0 for a list, -1 for a row without sound.
struct RowScale {
    std::array<double, kParamCount> scale{};
    RowScale() {
        for (int row = 0; row < kParamCount; ++row)
            scale[static_cast<std::size_t>(row)] =
                !IsLikeRow(row) ? -1.0
                : Def(row).kind == Kind::Amount ? 1.0 / std::max(1, Def(row).maxValue - Def(row).minValue)
                                                : 0.0;
    }
};

// Stops early once past `bound`, the nearest distance so far: most members
// are ruled out after a few dozen rows.
double Distance(const std::array<int, kParamCount>& a, const nl3::Values& b, double bound) {
    static const RowScale rows;
    double sum = 0;
    for (std::size_t row = 0; row < a.size() && sum < bound; ++row) {
        const double scale = rows.scale[row];
        if (scale < 0) continue;
        if (scale > 0) {
            const double t = (a[row] - b[row]) * scale;
            sum += t * t;
        } else if (a[row] != b[row]) {
            sum += 1;
        }
    }
    return sum;
}

bool HeldByMorph(int row, const MorphSwitches& morph) {
    using nl3::Marker;
    const auto in = [row](Marker first, Marker last) {
        return nl3::MarkerRow(first) <= row && row <= nl3::MarkerRow(last);
    };
    return (in(Marker::WheelMorphFirst, Marker::WheelMorphLast) && !morph.wheel) ||
           (in(Marker::AtMorphFirst, Marker::AtMorphLast) && !morph.aftertouch) ||
           (in(Marker::VelMorphFirst, Marker::VelMorphLast) && !morph.velocity) ||
           (in(Marker::KbdMorphFirst, Marker::KbdMorphLast) && !morph.keyboard);
}

}  // namespace

LikeLearned LearnLike(const std::vector<Sound>& set, const LikeLearning& how) {
    if (set.size() < kMinLikeSet) {
        const std::string has = set.empty() ? "the set is empty" : set.size() == 1 ? "the set holds one" : "the set holds two";
        return LikeError{"needs at least three sounds: " + has + ", and a set so small says nothing about what its "
                         "sounds have in common"};
    }
    LikeModel model;
    model.set = set;
    std::vector<std::size_t> all(set.size());
    std::iota(all.begin(), all.end(), std::size_t{0});

    // Largest first: the group with the most sounds is the next tried, until
    // none splits or there are kMaxGroups.
    std::vector<std::vector<std::size_t>> groups{all};
    std::vector<bool> settled{!how.groups};
    while (groups.size() < kMaxGroups) {
        std::size_t next = groups.size();
        for (std::size_t k = 0; k < groups.size(); ++k)
            if (!settled[k] && (next == groups.size() || groups[k].size() > groups[next].size())) next = k;
        if (next == groups.size()) break;
        auto halves = Split(set, groups[next]);
        if (!halves) {
            settled[next] = true;
            continue;
        }
        groups[next] = std::move(halves->first);
        groups.push_back(std::move(halves->second));
        settled.push_back(false);
    }
    for (std::vector<std::size_t>& members : groups) model.groups.push_back(LearnGroup(set, std::move(members), how));
    return model;
}

Sound DrawLike(const LikeModel& model, const Sound& shown, const LikeSettings& settings, std::uint64_t seed,
               std::uint64_t index) {
    Generator random(seed, index);

    // The group, then its correlated normal vector.
    const double pick = random.Uniform();
    double sum = 0;
    const LikeGroup* group = &model.groups.back();
    for (const LikeGroup& g : model.groups) {
        sum += g.share;
        if (pick < sum) {
            group = &g;
            break;
        }
    }
    const std::size_t d = group->varying.size();
    std::vector<double> eps(d);
    for (double& e : eps) e = random.Normal();
    std::vector<double> z = eps;
    if (!group->factor.empty()) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < d; ++i) {
            double s = 0;
            for (std::size_t j = 0; j <= i; ++j) s += group->factor[at++] * eps[j];
            z[i] = s;
        }
    }

    std::array<int, kParamCount> drawn{};
    for (int row = 0; row < kParamCount; ++row) {
        const LikeRowLaw& law = group->laws[static_cast<std::size_t>(row)];
        if (!law.cdf.empty()) drawn[static_cast<std::size_t>(row)] = law.first;
    }
    for (std::size_t i = 0; i < d; ++i) {
        const int row = group->varying[i];
        drawn[static_cast<std::size_t>(row)] = Quantile(group->laws[static_cast<std::size_t>(row)], NormalCdf(z[i]));
    }

    // Closeness: towards the set's sound nearest to the draw. An amount moves
    // that part of the way, cut off towards the liked sound; a choice becomes
    // the liked sound's with that chance. The chances are drawn whatever the
    // closeness, so the name's number does not depend on it.
    std::array<double, kParamCount> chance{};
    for (double& c : chance) c = random.Uniform();
    const int number = 1 + static_cast<int>(random.Uniform() * 999);
    const int closeness = std::clamp(settings.closeness, 0, 100);
    if (closeness > 0) {
        const Sound* nearest = &model.set.front();
        double best = std::numeric_limits<double>::infinity();
        for (const Sound& s : model.set) {
            const double dist = Distance(drawn, s.Values(), best);
            if (dist < best) {
                best = dist;
                nearest = &s;
            }
        }
        for (int row = 0; row < kParamCount; ++row) {
            if (!IsLikeRow(row)) continue;
            const std::int64_t target = nearest->Value(row);
            int& v = drawn[static_cast<std::size_t>(row)];
            if (Def(row).kind == Kind::Amount)
                v = Clamp(target + (v - target) * (100 - closeness) / 100);
            else if (chance[static_cast<std::size_t>(row)] * 100 < closeness)
                v = static_cast<int>(target);
        }
    }

    Sound out = shown;
    for (int row = 0; row < kParamCount; ++row) {
        if (!IsLikeRow(row) || settings.locks.test(static_cast<std::size_t>(row))) continue;
        const nl3::RowDef& def = Def(row);
        out.SetValue(row, HeldByMorph(row, settings.morph) ? (def.centred ? def.centre : 0)
                                                           : drawn[static_cast<std::size_t>(row)]);
    }
    out.SetName(settings.dateText + "-" + std::to_string(number));
    return out.Settled();
}
