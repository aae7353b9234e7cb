// SPDX-License-Identifier: GPL-3.0-or-later
// The one place a run's output names come from: the folder (the output folder or the source's),
// the sub-folder a folder walk found the source in, the name pattern over the source's tags, the
// extension, the numbered name an output takes when its own is taken, and whether an existing
// output is already up to date.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/NamePattern.h"
#include "settings/ConverterSettings.h"
#include "settings/LibraryOptions.h"

namespace vlk {

// The values a pattern can use for this source; its tags are read only when readTags.
NameValues NameValuesOf(const std::string& source, const std::string& relativeFolder,
                        bool readTags);

class OutputNaming {
  public:
    OutputNaming(const GeneralOptions& general, const LibraryOptions& library);

    // The path the output of source wants, before numbering. relativeFolder is where a folder
    // walk found it ("a/cd1"), empty for a file given on its own.
    std::string WantedPath(const std::string& source, const std::string& relativeFolder,
                           std::string_view extension) const;
    // The same with the values a pattern uses given, instead of read from the source.
    std::string WantedPath(const std::string& source, const NameValues& values,
                           std::string_view extension) const;
    // Whether WantedPath reads the source's tags.
    bool ReadsTags() const { return readTags_; }

    // Whether the output at path is newer than its source, so converting again would make the
    // same file. A missing output or source is not up to date.
    static bool UpToDate(const std::string& output, const std::string& source);

    // The name-th candidate for an output that wants path: path itself, then "name(n).ext".
    static std::string Candidate(const std::string& path, unsigned long long n);

    // Whether the existing-file policy leaves out, before converting, an output that wants
    // path: with "skip", when a file is there or planned(path) says another output of the run
    // has the name.
    bool SkipsExisting(const std::string& path,
                       const std::function<bool(const std::string&)>& planned) const;

    // Where a finished output goes under the existing-file policy. The names wanted, then
    // "name(n).ext", are offered in turn to attempt(name, replace), which returns 0 when the
    // output took the name, EEXIST when the name is taken, or the error that ends the walk.
    // replace says whether a file found there is given up: with "overwrite", or for the wanted
    // name when replacesOlder (an update replacing its own older output), and only where
    // replaceable(name) allows (it keeps other sources and this run's outputs). With "skip" a
    // taken name ends the walk.
    struct Placement {
        std::string path;  // the name taken
        int error = 0;     // 0, EEXIST when no name could be had, or what attempt returned
    };
    static Placement Place(const std::string& wanted, ExistingFilePolicy policy, bool replacesOlder,
                           const std::function<bool(const std::string&)>& replaceable,
                           const std::function<int(const std::string&, bool)>& attempt);

  private:
    std::string outputFolder_;  // with its trailing '/'; empty for outputs beside their sources
    LibraryOptions library_;
    ExistingFilePolicy policy_;
    bool readTags_ = false;
};

}  // namespace vlk
