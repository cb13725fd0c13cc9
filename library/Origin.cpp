#include "Origin.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<OriginKind, const char*>, 6> kKindNames{{
    {OriginKind::Randomized, "randomized"},
    {OriginKind::Received, "received"},
    {OriginKind::File, "file"},
    {OriginKind::Edited, "edited"},
    {OriginKind::Imported, "imported"},
    {OriginKind::Other, "other"},
}};

}  // namespace

Origin Origin::Randomized(std::int64_t seed, std::int64_t draw, MorphSwitches morph, std::string dateText) {
    Origin o;
    o.kind = OriginKind::Randomized;
    o.seed = seed;
    o.draw = draw;
    o.morph = morph;
    o.dateText = std::move(dateText);
    return o;
}

Origin Origin::Received() {
    return Origin{};
}

Origin Origin::OpenedFrom(std::string path) {
    Origin o;
    o.kind = OriginKind::File;
    o.path = std::move(path);
    return o;
}

Origin Origin::Edited() {
    Origin o;
    o.kind = OriginKind::Edited;
    return o;
}

Origin Origin::ImportedFrom(std::string path) {
    Origin o;
    o.kind = OriginKind::Imported;
    o.path = std::move(path);
    return o;
}

const char* OriginKindName(OriginKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind) return name;
    return "other";
}

std::optional<OriginKind> OriginKindFromName(std::string_view name) {
    for (const auto& [k, n] : kKindNames)
        if (name == n) return k;
    return std::nullopt;
}

std::string MorphText(const MorphSwitches& morph) {
    std::string text;
    const auto add = [&text](bool on, const char* name) {
        if (!on) return;
        if (!text.empty()) text += ',';
        text += name;
    };
    add(morph.wheel, "wheel");
    add(morph.aftertouch, "aftertouch");
    add(morph.velocity, "velocity");
    add(morph.keyboard, "keyboard");
    return text;
}

std::optional<MorphSwitches> MorphFromText(std::string_view text) {
    MorphSwitches morph{false, false, false, false};
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        if (item == "wheel")
            morph.wheel = true;
        else if (item == "aftertouch")
            morph.aftertouch = true;
        else if (item == "velocity")
            morph.velocity = true;
        else if (item == "keyboard")
            morph.keyboard = true;
        else
            return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return morph;
}

std::string DescribeOrigin(const Origin& origin) {
    switch (origin.kind) {
        case OriginKind::Randomized: {
            std::string text = "randomized";
            std::string details;
            const auto add = [&details](const std::string& item) { details += (details.empty() ? "" : ", ") + item; };
            if (origin.seed) add("seed " + std::to_string(*origin.seed));
            if (origin.draw) add("draw " + std::to_string(*origin.draw));
            if (origin.morph) {
                const std::string morph = MorphText(*origin.morph);
                add("morph " + (morph.empty() ? std::string("off") : morph));
            }
            if (!origin.dateText.empty()) add("date " + origin.dateText);
            return details.empty() ? text : text + ": " + details;
        }
        case OriginKind::Received:
            return "received from the synth";
        case OriginKind::File:
            return origin.path.empty() ? "opened from a file" : "opened from " + origin.path;
        case OriginKind::Edited:
            return "edited";
        case OriginKind::Imported:
            return origin.path.empty() ? "imported" : "imported from " + origin.path;
        case OriginKind::Other:
            return "from a newer Pelorin";
    }
    return {};
}
