// SPDX-License-Identifier: GPL-3.0-or-later
// vlk_make_settings: writes a Settings.dat with chosen fields, for benchmarks and manual runs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/File.h"
#include "settings/ConverterSettings.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(
            "usage: vlk_make_settings OUT [key=value]...\n"
            "keys: target wav.channels wav.bytes location policy after folder ape.level\n"
            "      ape.channels ape.bytes lame.mode lame.cbr ogg.position\n",
            stderr);
        return 2;
    }
    vlk::ConverterSettings s = vlk::DefaultSettings();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        // An argument without '=' ends the run with status 2 and no message, before anything is
        // written.
        if (eq == std::string::npos) return 2;
        const std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
        // std::atoi turns a non-numeric value into 0, so "target=x" sets target 0. Only "folder"
        // uses the raw text. Arguments apply in order, so a repeated key keeps its last value.
        const int n = std::atoi(value.c_str());
        // Returns the position of v in the list, or -1 when v is absent. For example, a value
        // found at position 3 gives 3.
        auto index = [](const auto& list, int v) {
            for (size_t k = 0; k < list.size(); ++k) {
                if (list[k] == v) return int32_t(k);
            }
            return int32_t(-1);
        };
        if (key == "target")
            s.targetFormat = n;
        else if (key == "wav.channels")
            s.wavPcm.channelCount = uint16_t(n);
        else if (key == "wav.bytes")
            s.wavPcm.bytesPerSample = uint16_t(n);
        else if (key == "location")
            s.general.outputLocation = vlk::OutputLocation(n);
        else if (key == "policy")
            s.general.existingFilePolicy = vlk::ExistingFilePolicy(n);
        else if (key == "after")
            s.general.afterConversion = vlk::AfterConversion(n);
        else if (key == "folder")
            vlk::SetOutputFolder(s.general, value);
        else if (key == "ape.channels")
            s.apeMonkey.pcm.channelCount = uint16_t(n);
        else if (key == "ape.bytes")
            s.apeMonkey.pcm.bytesPerSample = uint16_t(n);
        else if (key == "ape.level") {
            s.apeMonkey.compressionLevel = n;
            // The level is stored twice: as its value and as its position in kApeLevels. A level
            // not in that list leaves the index at -1.
            s.apeMonkey.compressionIndex = index(vlk::lists::kApeLevels, n);
        } else if (key == "lame.mode")
            s.mp3Lame.bitrateMode = n;
        else if (key == "lame.cbr") {
            s.mp3Lame.cbrBitrate = n;
            s.mp3Lame.cbrBitrateIndex = index(vlk::lists::kMp3Bitrates, n);
        } else if (key == "ogg.position") {
            s.oggVorbis.qualityPosition = n;
            // The quality comes from the position modulo 11, while the position itself is kept as
            // given. For example, position 13 picks entry 2 but stores 13.
            s.oggVorbis.quality = vlk::lists::kOggQualities[size_t(n) % 11];
        } else {
            std::fprintf(stderr, "unknown key %s\n", key.c_str());
            return 2;
        }
    }
    // The check value is computed only after every key is applied, so it covers the final field
    // values.
    s.checkValue = vlk::ComputeSettingsCheckValue(s);
    const auto image = vlk::EncodeSettings(s);
    vlk::File out = vlk::File::Create(argv[1]);
    // The creation, write and close run in that order and stop at the first failure. Only when all
    // three succeed is the result 0; otherwise it is 1.
    return out && out.Write(image.data(), image.size()) && out.Close() ? 0 : 1;
}
