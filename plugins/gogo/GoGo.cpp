// SPDX-License-Identifier: GPL-3.0-or-later
// GoGo.so: the GOGO encoder interface (MPGE_*) over libmp3lame. It reads the PCM WAV source and
// writes the MP3 file itself, one frame of input per MPGE_processFrame, and completes the
// requested tag frame (LAME or Xing) at the start of the file once the last frame is out. At a
// constant bitrate the LAME tag frame is our own Info frame: LAME drops its tag where the
// stream's frames are too small to hold it, ours takes a larger bitrate then.
#include <fcntl.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "GoGoInterface.h"
#include "LameInfoTag.h"
#include "RiffWave.h"

#define VLK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum class Phase { Configuring, Ready, Done, Failed, Closed };
// Lame and Xing: LAME's own tag frame, with or without its extension; Info: ours.
enum class Tag { None, Lame, Xing, Info };

constexpr std::array<UPARAM, 8> kUnitItems{MC_USEMMX,  MC_USE3DNOW, MC_USEKNI,  MC_USEE3DNOW,
                                           MC_USECMOV, MC_USEEMMX,  MC_USESSE2, MC_USEALTIVEC};
constexpr std::array<UPARAM, 8> kUnitGetItems{MG_USEMMX,  MG_USE3DNOW, MG_USEKNI,  MG_USEE3DNOW,
                                              MG_USECMOV, MG_USEEMMX,  MG_USESSE2, MG_USEALTIVEC};
constexpr std::array<int, 9> kOutputRates{8000,  11025, 12000, 16000, 22050,
                                          24000, 32000, 44100, 48000};
// Bytes of the Xing part of a tag frame from its "Xing" name on: name, flags, frame count, byte
// count, seek table and quality. The LAME extension follows it.
constexpr size_t kXingPartSize = 120;

// What the WAV source holds, read field by field from its chunks.
struct WavSource {
    unsigned channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    uint64_t dataOffset = 0, dataLength = 0;
};

struct Fd {
    int fd = -1;
    ~Fd() { Close(); }
    bool Close() {
        if (fd < 0) return true;
        const bool ok = ::close(fd) == 0;
        fd = -1;
        return ok;
    }
};

// The one work area of the interface.
struct Work {
    Phase phase = Phase::Configuring;
    // Items as set.
    std::string inputName, outputName;
    bool haveInput = false, haveOutput = false;
    int mode = -1;  // MC_MODE_*, -1 unset
    UPARAM bitrate = 0, inputRate = 0, outputRate = 0, emphasis = MC_EMP_NONE;
    bool psychoacoustics = true, lowpass16 = false;
    std::array<bool, kUnitItems.size()> units{};
    // Describe headerless input; a WAV source's own header gives its layout, so they are kept
    // only as set.
    bool pcm8 = false, pcmMono = false;
    int vbrQuality = -1;  // -1: no VBR
    UPARAM vbrMin = 0, vbrMax = 0;
    int quality = -1;
    bool abr = false, lameTag = false, vbrTag = true;
    // The encoding.
    WavSource source;
    Fd in, out;
    lame_global_flags* gfp = nullptr;
    Tag tag = Tag::None;
    unsigned encoderChannels = 2;
    uint64_t inputFrame = 0;  // source sample frames per call
    uint64_t totalFrames = 0, framesDone = 0, samplesDone = 0;
    std::vector<uint8_t> raw, mp3;
    std::vector<int16_t> pcm;
    // Our Info frame as reserved, and the audio bytes written after it with their checksum.
    std::vector<uint8_t> reserved;
    vlk::mp3info::MusicTally music;
    vlk::mp3info::Lead lead;  // silence before the source, for streams whose tag has a delay

    ~Work() {
        if (gfp) lame_close(gfp);
    }
};

std::mutex workMutex;
std::unique_ptr<Work> work;

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

// The source's format and audio by the converter's own walk and length rule (RIFF or RF64).
bool ReadWav(int fd, WavSource& wav) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    auto read = [fd](uint64_t offset, uint8_t* buffer, size_t n) {
        return ReadAt(fd, offset, buffer, n);
    };
    const auto found = vlk::riff::FindWaveAudio(read, uint64_t(st.st_size));
    if (!found || found->formatTag != 1) return false;
    wav.channels = found->channels;
    wav.rate = found->sampleRate;
    wav.blockAlign = found->blockAlign;
    wav.bits = found->bitsPerSample;
    wav.dataOffset = found->dataOffset;
    wav.dataLength = found->dataLength;
    return true;
}

MERET SetItem(Work& w, UPARAM item, UPARAM v1, UPARAM v2) {
    const auto flag = [&](bool& field) {
        if (v1 > 1) return ME_PARAMERROR;
        field = v1 != 0;
        return ME_NOERR;
    };
    switch (item) {
        case MC_INPUTFILE:
        case MC_OUTPUTFILE: {
            const char* name = reinterpret_cast<const char*>(v2);
            // Only files: standard streams and caller functions are not offered.
            if (v1 != MC_INPDEV_FILE || !name || !*name) return ME_PARAMERROR;
            (item == MC_INPUTFILE ? w.inputName : w.outputName) = name;
            (item == MC_INPUTFILE ? w.haveInput : w.haveOutput) = true;
            return ME_NOERR;
        }
        case MC_ENCODEMODE:
            if (v1 > MC_MODE_DUALCHANNEL) return ME_PARAMERROR;
            w.mode = int(v1);
            return ME_NOERR;
        case MC_BITRATE:
            if (v1 == 0) return ME_PARAMERROR;
            w.bitrate = v1;
            return ME_NOERR;
        case MC_INPFREQ:
        case MC_OUTFREQ:
            if (v1 == 0) return ME_PARAMERROR;
            (item == MC_INPFREQ ? w.inputRate : w.outputRate) = v1;
            return ME_NOERR;
        case MC_USEPSY:
            return flag(w.psychoacoustics);
        case MC_USELPF16:
            return flag(w.lowpass16);
        case MC_EMPHASIS:
            if (v1 != MC_EMP_NONE && v1 != MC_EMP_5015MS && v1 != MC_EMP_CCITT) {
                return ME_PARAMERROR;
            }
            w.emphasis = v1;
            return ME_NOERR;
        case MC_VBR:
            if (v1 > 9) return ME_PARAMERROR;
            w.vbrQuality = int(v1);
            return ME_NOERR;
        case MC_8BIT_PCM:
            return flag(w.pcm8);
        case MC_MONO_PCM:
            return flag(w.pcmMono);
        case MC_VBRBITRATE:
            if (v1 == 0 || v2 < v1 || v2 > 320) return ME_PARAMERROR;
            w.vbrMin = v1;
            w.vbrMax = v2;
            return ME_NOERR;
        case MC_ENCODE_QUALITY:
            if (v1 > 9) return ME_PARAMERROR;
            w.quality = int(v1);
            return ME_NOERR;
        case MC_ABR:
            return flag(w.abr);
        case MC_WRITELAMETAG:
            return flag(w.lameTag);
        case MC_WRITEVBRTAG:
            return flag(w.vbrTag);
        default:
            break;
    }
    // The processor units are accepted and reported back; libmp3lame picks its SIMD code
    // itself from what the processor has.
    for (size_t i = 0; i < kUnitItems.size(); ++i) {
        if (item == kUnitItems[i]) return flag(w.units[i]);
    }
    return ME_PARAMERROR;
}

bool ValidBitrate(UPARAM kbps) {
    constexpr std::array<UPARAM, 17> kList{8,  16,  24,  32,  40,  48,  56,  64, 80,
                                           96, 112, 128, 160, 192, 224, 256, 320};
    return std::find(kList.begin(), kList.end(), kbps) != kList.end();
}

// Encoded bytes to the output, counted for our Info frame.
bool WriteAudio(Work& w, int n) {
    w.music.Add(w.mp3.data(), size_t(n));
    return WriteAll(w.out.fd, w.mp3.data(), size_t(n));
}

MERET Detect(Work& w) {
    if (!w.haveInput || !w.haveOutput) return ME_PARAMERROR;
    w.in.fd = ::open(w.inputName.c_str(), O_RDONLY | O_CLOEXEC);
    if (w.in.fd < 0) return ME_INFILE_NOFOUND;
    WavSource& s = w.source;
    if (!ReadWav(w.in.fd, s) || (s.bits != 8 && s.bits != 16) ||
        (s.channels != 1 && s.channels != 2) || s.blockAlign != s.channels * s.bits / 8 ||
        s.rate == 0) {
        return ME_WAVETYPE_ERR;
    }
    // A WAV source's samples are at its own rate; another input rate would change the speed.
    if (w.inputRate != 0 && w.inputRate != s.rate) return ME_FREQERROR;
    const UPARAM outRate = w.outputRate != 0 ? w.outputRate : s.rate;
    if (std::find(kOutputRates.begin(), kOutputRates.end(), int(outRate)) == kOutputRates.end() ||
        s.rate > 1000000) {
        return ME_FREQERROR;
    }

    lame_global_flags* gfp = w.gfp = lame_init();
    if (!gfp) return ME_NOMEMORY;
    lame_set_write_id3tag_automatic(gfp, 0);
    const int mode = w.mode >= 0       ? w.mode
                     : s.channels == 1 ? int(MC_MODE_MONO)
                                       : int(MC_MODE_JOINT);
    w.encoderChannels = mode == int(MC_MODE_MONO) ? 1 : 2;
    lame_set_num_channels(gfp, int(w.encoderChannels));
    switch (mode) {
        case int(MC_MODE_MONO):
            lame_set_mode(gfp, MONO);
            break;
        case int(MC_MODE_STEREO):
            lame_set_mode(gfp, STEREO);
            break;
        case int(MC_MODE_MSSTEREO):
            lame_set_mode(gfp, JOINT_STEREO);
            lame_set_force_ms(gfp, 1);
            break;
        case int(MC_MODE_DUALCHANNEL):
            lame_set_mode(gfp, DUAL_CHANNEL);
            break;
        default:
            lame_set_mode(gfp, JOINT_STEREO);
            break;
    }
    lame_set_in_samplerate(gfp, int(s.rate));
    lame_set_out_samplerate(gfp, int(outRate));
    const bool vbr = w.vbrQuality >= 0;
    if (vbr) {
        lame_set_VBR(gfp, vbr_default);
        lame_set_VBR_q(gfp, w.vbrQuality);
        if (w.vbrMin != 0) {
            lame_set_VBR_min_bitrate_kbps(gfp, int(w.vbrMin));
            lame_set_VBR_max_bitrate_kbps(gfp, int(w.vbrMax));
        }
    } else if (w.abr) {
        if (w.bitrate != 0 && !ValidBitrate(w.bitrate)) return ME_BITRATEERROR;
        lame_set_VBR(gfp, vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(gfp, w.bitrate != 0 ? int(w.bitrate) : 128);
    } else {
        if (w.bitrate != 0 && !ValidBitrate(w.bitrate)) return ME_BITRATEERROR;
        lame_set_VBR(gfp, vbr_off);
        // Above what the output rate's MPEG version carries, LAME takes the nearest it has.
        lame_set_brate(gfp, w.bitrate != 0 ? int(w.bitrate) : 128);
    }
    lame_set_emphasis(gfp, int(w.emphasis));
    // LAME's fastest mode is its only one without the psychoacoustic model.
    if (!w.psychoacoustics) {
        lame_set_quality(gfp, 9);
    } else if (w.quality >= 0) {
        lame_set_quality(gfp, w.quality);
    }
    if (w.lowpass16 && outRate / 2 > 16000) lame_set_lowpassfreq(gfp, 16000);
    // The LAME tag goes on every stream; a bare Xing tag only where the bitrate varies.
    const bool varies = vbr || w.abr;
    w.tag = w.lameTag            ? (varies ? Tag::Lame : Tag::Info)
            : varies && w.vbrTag ? Tag::Xing
                                 : Tag::None;
    lame_set_bWriteVbrTag(gfp, w.tag == Tag::Lame || w.tag == Tag::Xing);
    if (lame_init_params(gfp) < 0) return ME_PARAMERROR;

    w.out.fd = ::open(w.outputName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (w.out.fd < 0) return ME_OUTFILE_NOFOUND;
    if (w.tag == Tag::Info) {
        w.reserved = vlk::mp3info::ReservedFrame(
            {uint32_t(lame_get_out_samplerate(gfp)), uint32_t(lame_get_brate(gfp)),
             unsigned(lame_get_mode(gfp)), lame_get_extension(gfp) != 0,
             lame_get_copyright(gfp) != 0, lame_get_original(gfp) != 0,
             unsigned(lame_get_emphasis(gfp))});
        if (w.reserved.empty()) return ME_INTERNALERROR;
        if (!WriteAll(w.out.fd, w.reserved.data(), w.reserved.size())) return ME_WRITEERROR;
    }

    // One call takes the source samples of one MP3 frame.
    const uint64_t frameSize = uint64_t(lame_get_framesize(gfp));
    w.inputFrame = std::max<uint64_t>(1, (frameSize * s.rate + outRate / 2) / outRate);
    const uint64_t samples = s.dataLength / s.blockAlign;
    w.totalFrames = (samples + w.inputFrame - 1) / w.inputFrame;
    w.raw.resize(size_t(w.inputFrame) * s.blockAlign);
    w.pcm.resize(size_t(w.inputFrame) * w.encoderChannels);
    // LAME's bound for one call (1.25 × samples + 7200) with room for resampling up; it also
    // covers the flush.
    w.mp3.resize(size_t(std::max(w.inputFrame, frameSize)) * 2 * 5 / 4 + 7200);
    // Only a LAME tag tells the decoder to drop the lead again.
    if (w.tag == Tag::Info || w.tag == Tag::Lame) {
        w.lead = vlk::mp3info::LeadFor(gfp);
        const int n = vlk::mp3info::EncodeLead(gfp, w.lead, w.mp3.data(), int(w.mp3.size()));
        if (n < 0) return ME_INTERNALERROR;
        if (!WriteAudio(w, n)) return ME_WRITEERROR;
    }
    return ME_NOERR;
}

// Replaces the placeholder frame at the start of the file with the finished tag frame.
MERET WriteTag(Work& w) {
    if (w.tag == Tag::None) return ME_NOERR;
    std::vector<uint8_t> frame;
    if (w.tag == Tag::Info) {
        // LAME resamples inside, so only its own padding figure counts the samples it made.
        frame = w.reserved;
        if (!vlk::mp3info::FillLameTag(w.gfp, frame, w.music, lame_get_encoder_padding(w.gfp),
                                       w.lead)) {
            return ME_INTERNALERROR;
        }
    } else {
        frame.resize(lame_get_lametag_frame(w.gfp, nullptr, 0));
        if (frame.empty() ||
            lame_get_lametag_frame(w.gfp, frame.data(), frame.size()) != frame.size()) {
            return ME_INTERNALERROR;
        }
        if (w.tag == Tag::Lame && w.lead.output > 0 &&
            !vlk::mp3info::AddToDelay(frame.data(), frame.size(), w.lead.output)) {
            return ME_INTERNALERROR;
        }
    }
    if (w.tag == Tag::Xing) {
        // A bare Xing tag: the LAME extension after the Xing part is blanked.
        for (size_t at = 4; at + 4 <= frame.size(); ++at) {
            if (std::memcmp(&frame[at], "Xing", 4) != 0) continue;
            const size_t ext = at + kXingPartSize;
            if (ext + 4 <= frame.size() && std::memcmp(&frame[ext], "LAME", 4) == 0) {
                std::fill(frame.begin() + long(ext), frame.end(), uint8_t(0));
            }
            break;
        }
    }
    size_t done = 0;
    while (done < frame.size()) {
        const ssize_t put =
            ::pwrite(w.out.fd, frame.data() + done, frame.size() - done, off_t(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == ESPIPE) return ME_CANNOT_SEEK;
        if (put <= 0) return ME_WRITEERROR;
        done += size_t(put);
    }
    return ME_NOERR;
}

MERET Finish(Work& w) {
    const int n = lame_encode_flush(w.gfp, w.mp3.data(), int(w.mp3.size()));
    if (n < 0) return ME_INTERNALERROR;
    if (!WriteAudio(w, n)) return ME_WRITEERROR;
    return WriteTag(w);
}

MERET ProcessFrame(Work& w) {
    if (w.phase == Phase::Done) return ME_EMPTYSTREAM;
    if (w.phase != Phase::Ready) return ME_INTERNALERROR;
    const WavSource& s = w.source;
    const uint64_t samples = s.dataLength / s.blockAlign;
    if (w.samplesDone < samples) {
        const size_t frames = size_t(std::min(w.inputFrame, samples - w.samplesDone));
        if (!ReadAt(w.in.fd, s.dataOffset + w.samplesDone * s.blockAlign, w.raw.data(),
                    frames * s.blockAlign)) {
            return ME_INTERNALERROR;  // the source shrank under us
        }
        const auto sample = [&](size_t frame, unsigned channel) -> int16_t {
            const size_t at = frame * s.blockAlign + channel * (s.bits / 8);
            return s.bits == 8 ? int16_t((int(w.raw[at]) - 128) * 256)
                               : int16_t(vlk::LoadLe16(&w.raw[at]));
        };
        // A mono stream of a stereo source is its left channel; a stereo stream of a mono
        // source carries it on both channels.
        for (size_t i = 0; i < frames; ++i) {
            const int16_t left = sample(i, 0);
            if (w.encoderChannels == 1) {
                w.pcm[i] = left;
            } else {
                w.pcm[2 * i] = left;
                w.pcm[2 * i + 1] = s.channels == 2 ? sample(i, 1) : left;
            }
        }
        const int n = w.encoderChannels == 1
                          ? lame_encode_buffer(w.gfp, w.pcm.data(), w.pcm.data(), int(frames),
                                               w.mp3.data(), int(w.mp3.size()))
                          : lame_encode_buffer_interleaved(w.gfp, w.pcm.data(), int(frames),
                                                           w.mp3.data(), int(w.mp3.size()));
        if (n < 0) return ME_INTERNALERROR;
        if (!WriteAudio(w, n)) return ME_WRITEERROR;
        w.samplesDone += frames;
        ++w.framesDone;
    }
    if (w.samplesDone < samples) return ME_NOERR;
    if (const MERET e = Finish(w); e != ME_NOERR) return e;
    w.phase = Phase::Done;
    return ME_EMPTYSTREAM;
}

// Runs fn on the work area under the lock.
template <class Fn>
MERET WithWork(Fn fn) noexcept {
    try {
        std::lock_guard lock(workMutex);
        if (!work) return ME_INTERNALERROR;
        return fn(*work);
    } catch (const std::bad_alloc&) {
        return ME_NOMEMORY;
    } catch (...) {
        return ME_INTERNALERROR;
    }
}

// One frame; an error in the middle of the encoding fails it for good.
MERET Step(Work& w) {
    const bool running = w.phase == Phase::Ready;
    const MERET e = ProcessFrame(w);
    if (running && e != ME_NOERR && e != ME_EMPTYSTREAM) w.phase = Phase::Failed;
    return e;
}

}  // namespace

VLK_EXPORT MERET MPGE_initializeWork() noexcept {
    try {
        std::lock_guard lock(workMutex);
        work.reset();  // an unfinished encoding before this one is dropped
        work = std::make_unique<Work>();
        return ME_NOERR;
    } catch (...) {
        return ME_NOMEMORY;
    }
}

VLK_EXPORT MERET MPGE_setConfigure(UPARAM item, UPARAM value1, UPARAM value2) noexcept {
    return WithWork([&](Work& w) {
        // The configuration is fixed once MPGE_detectConfigure has run.
        if (w.phase != Phase::Configuring) return ME_INTERNALERROR;
        return SetItem(w, item, value1, value2);
    });
}

VLK_EXPORT MERET MPGE_getConfigure(UPARAM item, void* value) noexcept {
    return WithWork([&](Work& w) {
        if (!value) return ME_PARAMERROR;
        const bool detected = w.phase != Phase::Configuring && w.gfp;
        UPARAM v = 0;
        switch (item) {
            case MG_ENCODEMODE:
                if (w.mode < 0) return ME_PARAMERROR;
                v = UPARAM(w.mode);
                break;
            case MG_BITRATE:
                v = detected && lame_get_VBR(w.gfp) == vbr_off ? UPARAM(lame_get_brate(w.gfp))
                                                               : w.bitrate;
                break;
            case MG_INPFREQ:
                v = detected ? w.source.rate : w.inputRate;
                break;
            case MG_OUTFREQ:
                v = detected ? UPARAM(lame_get_out_samplerate(w.gfp)) : w.outputRate;
                break;
            case MG_USEPSY:
                v = w.psychoacoustics;
                break;
            case MG_COUNT_FRAME:
                if (!detected) return ME_INTERNALERROR;
                v = UPARAM(w.totalFrames);
                break;
            case MG_NUM_OF_SAMPLES:
                if (!detected) return ME_INTERNALERROR;
                v = UPARAM(lame_get_framesize(w.gfp));
                break;
            case MG_MPEG_VERSION: {
                if (!detected) return ME_INTERNALERROR;
                const int rate = lame_get_out_samplerate(w.gfp);
                v = rate >= 32000 ? 1 : rate >= 16000 ? 2 : 25;
                break;
            }
            case MG_FRAME:
                v = UPARAM(w.framesDone);
                break;
            default: {
                const auto* at = std::find(kUnitGetItems.begin(), kUnitGetItems.end(), item);
                if (at == kUnitGetItems.end()) return ME_PARAMERROR;
                v = w.units[size_t(at - kUnitGetItems.begin())];
                break;
            }
        }
        *static_cast<UPARAM*>(value) = v;
        return ME_NOERR;
    });
}

VLK_EXPORT MERET MPGE_detectConfigure() noexcept {
    return WithWork([](Work& w) {
        if (w.phase != Phase::Configuring) return ME_INTERNALERROR;
        const MERET e = Detect(w);
        w.phase = e == ME_NOERR ? Phase::Ready : Phase::Failed;
        return e;
    });
}

VLK_EXPORT MERET MPGE_processFrame() noexcept {
    return WithWork([](Work& w) { return Step(w); });
}

VLK_EXPORT MERET MPGE_processTrack() noexcept {
    return WithWork([](Work& w) {
        MERET e;
        while ((e = Step(w)) == ME_NOERR) {
        }
        return e == ME_EMPTYSTREAM ? ME_NOERR : e;
    });
}

// Closes both files; a partial output stays as written.
VLK_EXPORT MERET MPGE_closeCoder() noexcept {
    return WithWork([](Work& w) {
        w.in.Close();
        const bool closed = w.out.Close();
        w.phase = Phase::Closed;
        return closed ? ME_NOERR : ME_WRITEERROR;
    });
}

VLK_EXPORT MERET MPGE_endCoder() noexcept {
    try {
        std::lock_guard lock(workMutex);
        if (!work) return ME_INTERNALERROR;
        work.reset();
        return ME_NOERR;
    } catch (...) {
        return ME_INTERNALERROR;
    }
}

VLK_EXPORT MERET MPGE_getUnitStates(unsigned long* units) noexcept {
    if (!units) return ME_PARAMERROR;
    unsigned long u = MU_tFPU;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("mmx")) u |= MU_tMMX;
    if (__builtin_cpu_supports("sse")) u |= MU_tSSE;
    if (__builtin_cpu_supports("sse2")) u |= MU_tSSE2;
    if (__builtin_cpu_supports("cmov")) u |= MU_tCMOV;
#endif
    *units = u;
    return ME_NOERR;
}

VLK_EXPORT MERET MPGE_getVersion(unsigned long* code, char* text) noexcept {
    if (!code) return ME_PARAMERROR;
    *code = 0x100;
    if (text) {
        std::snprintf(text, MGV_BUFLENGTH, "VLK GoGo 1.00 over LAME %s", get_lame_version());
    }
    return ME_NOERR;
}
