// SPDX-License-Identifier: GPL-3.0-or-later
// Lookups in the target table.
#include "pipeline/Targets.h"

#include "engines/PcmWriter.h"

#include <string>

namespace vlk {
namespace {

// Fails the build unless every row's code equals its position plus one, the rule that TargetIndex
// and TargetByCode rely on; a row inserted out of order would otherwise make a code pick its
// neighbour's row.
static_assert([] {
    for (size_t i = 0; i < kTargets.size(); ++i) {
        if (kTargets[i].code != int32_t(i + 1)) return false;
    }
    return true;
}());

// Walks the table in code order and returns the first row the predicate accepts, or null when none
// does.
template <class Pred>
const Target* FindTarget(Pred pred) {
    for (const auto& t : kTargets) {
        if (pred(t)) return &t;
    }
    return nullptr;
}

}  // namespace

namespace detail {
WavPcmSettings WavLayout(const ConverterSettings& s, const ConfFile& conf) {
    return LayoutFromRows("wav", s.wavPcm, conf);
}
WavPcmSettings ApeLayout(const ConverterSettings& s, const ConfFile& conf) {
    return LayoutFromRows("ape", s.apeMonkey.pcm, conf);
}
WavPcmSettings LossyLayout(std::string_view section, const ConfFile& conf) {
    // The second field, 2 bytes per sample, keeps 16-bit samples; only the channel count follows
    // the section, kMonoOrStereo when KeepsMono says so and 2 otherwise.
    return {KeepsMono(section, conf) ? kMonoOrStereo : uint16_t(2), 2};
}
WavPcmSettings FlacLayout(const ConverterSettings&, const ConfFile& conf) {
    return FlacSettingsFrom(conf).pcm;
}
}  // namespace detail

const Target* TargetByCode(int32_t code) {
    // Code 7 gives row 6; 0, a negative code or one past the table gives null instead of an index
    // outside the array.
    return IsTargetCode(code) ? &kTargets[TargetIndex(code)] : nullptr;
}
const Target* TargetByEngine(std::string_view engineId) {
    return FindTarget([&](const Target& t) { return t.engineId == engineId; });
}
const Target* TargetByCliName(std::string_view name) {
    return FindTarget([&](const Target& t) { return t.cliName == name; });
}

std::string CliNameList() {
    std::string text;
    for (const auto& t : kTargets) {
        // The separator goes before every name but the first, so the text neither starts nor ends
        // with '|'.
        if (!text.empty()) text += '|';
        text += t.cliName;
    }
    return text;
}

}  // namespace vlk
