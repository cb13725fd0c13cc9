/*
 * Turns sound codes into map points by subtracting a mean and projecting onto two axes. FromSounds
 * scales a sample of the codes to 0..1 and hands it to FromFeatures, which takes the axes from the
 * eigenvectors of the covariance. SoundMap keeps those axes with the points, the set's size at
 * that time and the last id placed. Recompute renews all of them, while Update keeps the axes when
 * it can; points are comparable only when the same axes placed them.
 */
#include "SoundMap.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace picture {

namespace {

// The unit vector along `v` whose largest component is positive.
std::vector<float> Oriented(const Eigen::VectorXd& v) {
    Eigen::Index largest = 0;
    v.cwiseAbs().maxCoeff(&largest);
    // An eigenvector negated is still an eigenvector, so its sign carries no meaning: (0.6, -0.8)
    // comes out as (-0.6, 0.8).
    const double sign = v[largest] < 0 ? -1.0 : 1.0;
    std::vector<float> axis(static_cast<std::size_t>(v.size()));
    for (Eigen::Index i = 0; i < v.size(); ++i) axis[static_cast<std::size_t>(i)] = static_cast<float>(sign * v[i]);
    return axis;
}

std::vector<float> UnitColumn(std::size_t width, std::size_t column) {
    std::vector<float> axis(width, 0.0F);
    // A column beyond the width leaves the axis all zero: with a width of 1, every point gets y =
    // 0.
    if (column < width) axis[column] = 1.0F;
    return axis;
}

}  // namespace

MapAxes MapAxes::FromFeatures(std::span<const float> features, std::size_t count, std::size_t width) {
    MapAxes axes;
    const auto n = static_cast<Eigen::Index>(count);
    const auto w = static_cast<Eigen::Index>(width);
    // This views the caller's numbers without a copy. RowMajor is needed because the vectors lie
    // row after row, while Eigen's default is by column.
    const Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> x(features.data(), n,
                                                                                                   w);
    // An empty input has no mean to divide out, so it gets zeros.
    const Eigen::VectorXd mean =
        count > 0 ? Eigen::VectorXd(x.cast<double>().colwise().mean().transpose()) : Eigen::VectorXd::Zero(w);
    axes.m_mean.resize(width);
    std::transform(mean.data(), mean.data() + mean.size(), axes.m_mean.begin(),
                   [](double m) { return static_cast<float>(m); });
    // These stand as the answer for both early returns below.
    axes.m_first = UnitColumn(width, 0);
    axes.m_second = UnitColumn(width, 1);
    if (count < 2 || width < 2) return axes;

    const Eigen::MatrixXf centred = x.rowwise() - mean.cast<float>().transpose();
    // Single precision for the big product (values of 0..1, sums of at most
    // kSample terms), double for the small eigenproblem.
    Eigen::MatrixXf covariance = Eigen::MatrixXf::Zero(w, w);
    // Only the lower triangle is computed here; the next statement mirrors it into a full matrix.
    // The check above ensures that n - 1 is at least 1.
    covariance.selfadjointView<Eigen::Lower>().rankUpdate(centred.transpose(), 1.0F / static_cast<float>(n - 1));
    const Eigen::MatrixXd full = covariance.selfadjointView<Eigen::Lower>().toDenseMatrix().cast<double>();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(full);
    // A largest eigenvalue of 0 means that the vectors do not differ, so no direction stands out.
    if (solver.info() != Eigen::Success || solver.eigenvalues()[w - 1] <= 0) return axes;
    // Eigenvalues come in ascending order: the last two are the widest spreads.
    axes.m_first = Oriented(solver.eigenvectors().col(w - 1));
    axes.m_second = Oriented(solver.eigenvectors().col(w - 2));
    return axes;
}

MapAxes MapAxes::FromSounds(const SoundSet& sounds) {
    const std::size_t count = std::min(sounds.Size(), kSample);
    const std::size_t width = sounds.Width();
    std::vector<float> features(count * width);
    // With 25,000 sounds and a count of 10,000, k = 0, 1, 2, 3 picks indices 0, 2, 5, 7. Up to
    // kSample sounds, each is picked once.
    for (std::size_t k = 0; k < count; ++k) {
        // Evenly over the library, so that old and new sounds both count.
        const std::uint8_t* code = sounds.Code(k * sounds.Size() / count);
        for (std::size_t c = 0; c < width; ++c) features[k * width + c] = static_cast<float>(code[c]) / 255.0F;
    }
    return FromFeatures(features, count, width);
}

MapPoint MapAxes::Place(const std::uint8_t* code) const {
    float x = 0;
    float y = 0;
    for (std::size_t c = 0; c < m_mean.size(); ++c) {
        // The byte is scaled to 0..1 because the mean is in that scale; `code` must hold Width()
        // bytes.
        const float f = static_cast<float>(code[c]) * (1.0F / 255.0F) - m_mean[c];
        x += f * m_first[c];
        y += f * m_second[c];
    }
    return {x, y};
}

void MapAxes::PlaceFrom(const SoundSet& sounds, std::size_t first, std::span<MapPoint> out) const {
    const auto width = static_cast<Eigen::Index>(m_mean.size());
    // x = Σ (code / 255 - mean) · axis = Σ code · (axis / 255) - mean · axis.
    Eigen::MatrixXf axes(width, 2);
    // The mean's share is the same for every sound, so it is summed once and subtracted after the
    // product.
    float offset[2] = {0, 0};
    for (Eigen::Index c = 0; c < width; ++c) {
        const auto k = static_cast<std::size_t>(c);
        axes(c, 0) = m_first[k] / 255.0F;
        axes(c, 1) = m_second[k] / 255.0F;
        offset[0] += m_mean[k] * m_first[k];
        offset[1] += m_mean[k] * m_second[k];
    }
    using Codes = Eigen::Matrix<std::uint8_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    constexpr std::size_t kBlock = 4096;  // a few megabytes of floats at a time
    for (std::size_t start = first; start < sounds.Size(); start += kBlock) {
        // The last block may be short: 10,000 sounds from index 0 go as 4096, 4096 and 1808.
        const std::size_t n = std::min(kBlock, sounds.Size() - start);
        const Eigen::Map<const Codes> codes(sounds.Code(start), static_cast<Eigen::Index>(n), width);
        const Eigen::MatrixXf xy = codes.cast<float>() * axes;
        for (std::size_t i = 0; i < n; ++i)
            out[start - first + i] = {xy(static_cast<Eigen::Index>(i), 0) - offset[0],
                                      xy(static_cast<Eigen::Index>(i), 1) - offset[1]};
    }
}

void SoundMap::Recompute(const SoundSet& sounds) {
    m_axes = MapAxes::FromSounds(sounds);
    m_basis = sounds.Size();
    m_points.clear();
    PlaceFrom(sounds, 0);
}

void SoundMap::Update(const SoundSet& sounds) {
    // NeedsNewAxes is strict: axes from 1,000 sounds still serve 1,500 but not 1,501. Codes of
    // another width cannot be multiplied with the old axes at all.
    if (NeedsNewAxes(sounds) || m_axes.Width() != sounds.Width()) {
        Recompute(sounds);
        return;
    }
    // Sounds added after the last one placed leave the others where they
    // were; one that came in between moves them all one place on.
    const bool appended = sounds.Size() >= m_points.size() &&
                          (m_points.empty() || (m_lastId && sounds.Id(m_points.size() - 1) == *m_lastId));
    // After placing ids 1, 2, 3, a set of 1, 2, 3, 4 still has 3 in the last placed slot, so only
    // 4 is placed. A set of 1, 3, 4 has 4 there, and placing starts from 0.
    if (!appended) m_points.clear();
    PlaceFrom(sounds, m_points.size());
}

void SoundMap::PlaceFrom(const SoundSet& sounds, std::size_t first) {
    // Resizing keeps the points before `first`, and the subspan makes out[0] the point of sound
    // `first`.
    m_points.resize(sounds.Size());
    m_axes.PlaceFrom(sounds, first, std::span<MapPoint>(m_points).subspan(first));
    m_lastId = sounds.Size() > 0 ? std::optional<SoundKey>(sounds.Id(sounds.Size() - 1)) : std::nullopt;
}

}  // namespace picture
