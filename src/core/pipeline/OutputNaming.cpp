// SPDX-License-Identifier: GPL-3.0-or-later
// Output names: folders, sub-folders, patterns over tags, numbering and the up-to-date test.
#include "pipeline/OutputNaming.h"

#include <cerrno>
#include <cstring>

#include "base/OutputFiles.h"
#include "base/Paths.h"
#include "pipeline/SourceKinds.h"
#include "tags/TagCopy.h"

namespace vlk {

NameValues NameValuesOf(const std::string& source, const std::string& relativeFolder,
                        bool readTags) {
    NameValues values;
    values.baseName = SplitPath(source).baseName;
    values.relativeFolder = relativeFolder;
    const SourceKind* kind = readTags ? SourceKindForPath(source) : nullptr;
    if (!kind) return values;
    // Names need text only: pictures are left where they are.
    static const tags::TagLimits kTextOnly = [] {
        tags::TagLimits limits = tags::TagLimits::Default();
        limits.picture = 0;
        return limits;
    }();
    tags::TagRecord record;
    // A source whose tags cannot be read is named by the fallbacks.
    tags::ReadTags(source, kind->tagFormat, record, kTextOnly);
    values.artist = std::move(record.artist);
    values.albumArtist = std::move(record.albumArtist);
    values.album = std::move(record.album);
    values.title = std::move(record.title);
    values.genre = std::move(record.genre);
    values.date = std::move(record.date);
    values.track = record.track;
    values.disc = record.disc;
    return values;
}

OutputNaming::OutputNaming(const GeneralOptions& general, const LibraryOptions& library)
    : library_(library), policy_(general.existingFilePolicy) {
    if (general.outputLocation != OutputLocation::BesideSource) {
        outputFolder_.assign(general.outputFolder,
                             strnlen(general.outputFolder, sizeof general.outputFolder));
        if (!outputFolder_.empty() && outputFolder_.back() != '/') outputFolder_ += '/';
    }
    if (library_.layout == NameLayout::Pattern && !CheckNamePattern(library_.pattern).empty()) {
        library_.pattern = std::string(kDefaultNamePattern);
    }
    readTags_ = library_.layout == NameLayout::Pattern && PatternReadsTags(library_.pattern);
}

std::string OutputNaming::WantedPath(const std::string& source, const std::string& relativeFolder,
                                     std::string_view extension) const {
    return WantedPath(source, NameValuesOf(source, relativeFolder, readTags_), extension);
}

std::string OutputNaming::WantedPath(const std::string& source, const NameValues& values,
                                     std::string_view extension) const {
    const std::string& relativeFolder = values.relativeFolder;
    const PathParts parts = SplitPath(source);
    // Beside its source an output is already in its folder of the tree.
    const bool besideSource = outputFolder_.empty();
    const std::string folder = besideSource ? parts.folder : outputFolder_;
    switch (library_.layout) {
        case NameLayout::Pattern:
            return folder + ExpandNamePattern(library_.pattern, values, extension) +
                   std::string(extension);
        case NameLayout::KeepFolders:
            if (!besideSource && !relativeFolder.empty()) {
                return folder + relativeFolder + '/' + parts.baseName + std::string(extension);
            }
            break;
        case NameLayout::Flat:
            break;
    }
    return folder + parts.baseName + std::string(extension);
}

bool OutputNaming::UpToDate(const std::string& output, const std::string& source) {
    const auto out = StampOf(output);
    const auto in = StampOf(source);
    // Strictly newer: on a file system with coarse times a source changed in the second its
    // output was written is converted again rather than missed.
    return out && in && out->modifiedNs > in->modifiedNs;
}

std::string OutputNaming::Candidate(const std::string& path, unsigned long long n) {
    return NumberedName(path, n);
}

bool OutputNaming::SkipsExisting(const std::string& path,
                                 const std::function<bool(const std::string&)>& planned) const {
    return policy_ == ExistingFilePolicy::Skip && MakeUniqueFileName(path, planned) != path;
}

OutputNaming::Placement OutputNaming::Place(
    const std::string& wanted, ExistingFilePolicy policy, bool replacesOlder,
    const std::function<bool(const std::string&)>& replaceable,
    const std::function<int(const std::string&, bool)>& attempt) {
    // A bound, so that a folder full of numbered names cannot keep a run here for ever.
    constexpr unsigned long long kMostNumbers = 100000;
    for (unsigned long long n = 0; n < kMostNumbers; ++n) {
        std::string candidate = Candidate(wanted, n);
        const bool replace =
            (policy == ExistingFilePolicy::Overwrite || (n == 0 && replacesOlder)) &&
            replaceable(candidate);
        const int error = attempt(candidate, replace);
        if (error != EEXIST) return {std::move(candidate), error};
        if (policy == ExistingFilePolicy::Skip) break;
    }
    return {{}, EEXIST};
}

}  // namespace vlk
