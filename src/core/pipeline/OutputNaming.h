// SPDX-License-Identifier: GPL-3.0-or-later
// The one place a run's output names come from: the folder (the output folder or the source's),
// the sub-folder a folder walk found the source in, the name pattern over the source's tags, the
// extension, the numbered name an output takes when its own is taken, and whether an existing
// output is already up to date.
#pragma once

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

  private:
    std::string outputFolder_;  // with its trailing '/'; empty for outputs beside their sources
    LibraryOptions library_;
    bool readTags_ = false;
};

}  // namespace vlk
