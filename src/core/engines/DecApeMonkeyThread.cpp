// DecApeMonkeyThread: decodes a Monkey's Audio file to PCM WAV through the MACDll plug-in.
#include <memory>
#include <vector>

#include "MonkeysAudioInterface.h"
#include "engines/Engines.h"
#include "engines/PluginLibrary.h"
#include "engines/WavHeader.h"

namespace vlk {
namespace {

struct Decoder {
    mac::proc_APEDecompress_Create create = nullptr;
    mac::proc_APEDecompress_Destroy destroy = nullptr;
    mac::proc_APEDecompress_GetData getData = nullptr;
    mac::proc_APEDecompress_Seek seek = nullptr;
    mac::proc_APEDecompress_GetInfo getInfo = nullptr;
    mac::proc_GetInterfaceCompatibility compatibility = nullptr;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("c_APEDecompress_Create", create) &&
               lib.Resolve("c_APEDecompress_Destroy", destroy) &&
               lib.Resolve("c_APEDecompress_GetData", getData) &&
               lib.Resolve("c_APEDecompress_Seek", seek) &&
               lib.Resolve("c_APEDecompress_GetInfo", getInfo) &&
               lib.Resolve("GetInterfaceCompatibility", compatibility);
    }
};

constexpr int64_t kBlocksPerRequest = 1024;

bool Decode(ConversionTask& task, int32_t base) {
    File output = File::Create(task.destination);
    if (!output) return false;
    // Declared before the handle so that the handle is destroyed while the library is loaded.
    PluginLibrary library("MACDll");
    Decoder api;
    if (!library.IsLoaded() || !api.Resolve(library)) return false;
    if (api.compatibility(mac::kMacVersion, 1, nullptr) != 0) return false;
    int error = 0;
    auto destroy = [&api](void* h) { api.destroy(h); };
    std::unique_ptr<void, decltype(destroy)> handle(api.create(task.source.c_str(), &error),
                                                    destroy);
    if (!handle) return false;

    const int64_t blockAlign = api.getInfo(handle.get(), mac::APE_INFO_BLOCK_ALIGN, 0, 0);
    const int64_t totalBlocks = api.getInfo(handle.get(), mac::APE_DECOMPRESS_TOTAL_BLOCKS, 0, 0);
    const int64_t channels = api.getInfo(handle.get(), mac::APE_INFO_CHANNELS, 0, 0);
    const int64_t sampleRate = api.getInfo(handle.get(), mac::APE_INFO_SAMPLE_RATE, 0, 0);
    const int64_t bits = api.getInfo(handle.get(), mac::APE_INFO_BITS_PER_SAMPLE, 0, 0);
    if (blockAlign <= 0 || blockAlign > 64 || totalBlocks < 0 || channels <= 0 ||
        channels > 0xFFFF || sampleRate <= 0 || sampleRate > UINT32_MAX || bits <= 0 ||
        bits > 0xFFFF) {
        return false;
    }
    const WavHeader header = MakeWavHeader(uint16_t(channels), uint32_t(sampleRate), uint16_t(bits),
                                           uint64_t(totalBlocks * blockAlign));
    if (!WriteWavHeader(output, header)) return false;

    std::vector<char> buffer(size_t(blockAlign * kBlocksPerRequest));
    const double denominator = double(totalBlocks > 1 ? totalBlocks : 1);
    int64_t written = 0;
    for (;;) {
        int64_t retrieved = 0;
        // A damaged frame is an error, not the end of the audio.
        if (api.getData(handle.get(), buffer.data(), kBlocksPerRequest, &retrieved) != 0) {
            return false;
        }
        if (retrieved <= 0) break;
        if (retrieved > kBlocksPerRequest ||
            !output.Write(buffer.data(), size_t(retrieved * blockAlign))) {
            return false;
        }
        written += retrieved;
        task.progress.store(base + int32_t(double(written) * task.span / denominator));
        if (task.cancel.load() != 0) return false;
    }
    // Fewer blocks than the file announced means the file was cut short.
    return written == totalBlocks && output.Close();
}

}  // namespace

void DecApeMonkeyThread(ConversionTask* task) {
    RunEngineStep(task, &Decode);
}

}  // namespace vlk
