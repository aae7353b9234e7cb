// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the two settings files a user (or another program) can leave behind. The first
// 1336 bytes are read as a Settings.dat image, the rest as vlk.conf text. After sanitising, every
// option row must hold a value it allows; the conf file must give back what was set in it.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "settings/ConfFile.h"
#include "settings/ConverterSettings.h"
#include "settings/OptionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<uint8_t, vlk::kSettingsFileSize> image{};
    const size_t head = size < image.size() ? size : image.size();
    std::memcpy(image.data(), data, head);
    vlk::ConverterSettings settings = vlk::DecodeSettings(image);
    vlk::SanitizeSettings(settings);
    if (vlk::EncodeSettings(vlk::DecodeSettings(vlk::EncodeSettings(settings))) !=
        vlk::EncodeSettings(settings)) {
        std::abort();
    }

    vlk::ConfFile conf;
    conf.Parse(std::string_view(reinterpret_cast<const char*>(data) + head, size - head));
    for (const auto& row : vlk::OptionRows()) {
        if (!vlk::StoredValueValid(row, settings)) std::abort();
        // Every row reads back as text, and that text is taken again unchanged.
        const std::string value = vlk::OptionValue(row, settings, conf);
        vlk::ConverterSettings copy = settings;
        if (row.type != vlk::OptionType::Text &&
            !vlk::SetOptionValue(row, value, copy, conf).empty()) {
            std::abort();
        }
    }
    // What is set is what is read, whatever the file held before.
    conf.Set("fuzz.key", "value");
    vlk::ConfFile again;
    again.Parse(conf.Text());
    if (again.Get("fuzz.key").value_or("") != "value") std::abort();
    return 0;
}
