// SPDX-License-Identifier: GPL-3.0-or-later
// Albums by source folder, and their gain written into outputs already committed.
#include "pipeline/AlbumGain.h"

#include <map>

#include "base/Paths.h"

namespace vlk {

// Clears all earlier state first, so with albums off every vector stays empty and On() reports
// false. Albums are numbered in the order their folder first appears: sources a/1, b/2, a/3 give
// albums_ {[0,2],[1]} and albumOf_ {0,1,0}.
void AlbumGains::Plan(const std::vector<std::string>& sources, bool albums) {
    albumOf_.clear();
    albums_.clear();
    settled_.clear();
    files_.clear();
    if (!albums) return;
    std::map<std::string, size_t> byFolder;
    for (size_t i = 0; i < sources.size(); ++i) {
        // The folder's entry is added only the first time it is seen, and its value is the index
        // the new album will take.
        const auto [it, added] = byFolder.try_emplace(SplitPath(sources[i]).folder, albums_.size());
        if (added) albums_.emplace_back();
        albums_[it->second].push_back(int32_t(i));
        albumOf_.push_back(it->second);
    }
    settled_.assign(albums_.size(), false);
    files_.resize(sources.size());
}

void AlbumGains::Measured(int32_t file, LoudnessResult loudness) {
    // A negative index turns into a huge size_t here, so it is ignored like any other out-of-range
    // one.
    if (size_t(file) < files_.size()) files_[size_t(file)].loudness = std::move(loudness);
}

void AlbumGains::Committed(int32_t file, std::string output, FileId id) {
    if (size_t(file) >= files_.size()) return;
    files_[size_t(file)].output = std::move(output);
    files_[size_t(file)].id = id;
}

void AlbumGains::Settle(const std::vector<bool>& ended, const tags::TagCopyJob& job,
                        const Warn& warn) {
    for (size_t a = 0; a < albums_.size(); ++a) {
        // An album is settled at most once; the flag is set before any rewrite, so a failed
        // rewrite is never retried.
        if (settled_[a]) continue;
        const std::vector<int32_t>& members = albums_[a];
        bool allEnded = true, allMade = true;
        for (int32_t f : members) {
            // A member beyond the end of ended counts as not ended, which keeps the album waiting.
            allEnded = allEnded && size_t(f) < ended.size() && ended[size_t(f)];
            allMade = allMade && files_[size_t(f)].loudness && !files_[size_t(f)].output.empty();
        }
        if (!allEnded) continue;
        settled_[a] = true;
        if (!allMade) {
            size_t missing = 0;
            // Only members without a committed output count as missing; for 3 files with one
            // unconverted the text reads "1 of the album's 3".
            for (int32_t f : members) missing += files_[size_t(f)].output.empty() ? 1 : 0;
            const std::string text = "track gain only: " + std::to_string(missing) +
                                     " of the album's " + std::to_string(members.size()) +
                                     " files were not converted in this run";
            for (int32_t f : members) {
                if (!files_[size_t(f)].output.empty()) warn(f, text, files_[size_t(f)].output);
            }
        } else {
            std::vector<const LoudnessResult*> results;
            // These pointers stay valid because files_ is not resized while they are used.
            for (int32_t f : members) results.push_back(&*files_[size_t(f)].loudness);
            const GainValues album{AlbumLufs(results), AlbumPeak(results)};
            for (int32_t f : members) {
                File& file = files_[size_t(f)];
                // Each member gets its own copy of the job; only the output, its identity and the
                // gains differ.
                tags::TagCopyJob rewrite = job;
                rewrite.output = file.output;
                rewrite.outputIdentity = file.id;
                rewrite.gains = GainFields(ValuesOf(*file.loudness), &album,
                                           job.outputFormat == tags::TagFormat::Opus);
                const tags::TagCopyResult result = tags::RewriteGains(rewrite);
                if (!result.warning.empty())
                    warn(f, "album gain not written: " + result.warning, file.output);
            }
        }
        // What the album measured is not needed again.
        for (int32_t f : members) files_[size_t(f)].loudness.reset();
    }
}

}  // namespace vlk
