// SPDX-License-Identifier: GPL-3.0-or-later
// EncMp3GoGoThread: PCM WAV to MP3 through the GoGo plug-in, which reads the source and writes
// the MP3 itself, one frame per call.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GoGoInterface.h"
#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/Resampler.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

struct GoGoApi {
    MPGE_INITIALIZEWORK initializeWork;
    MPGE_SETCONFIGURE setConfigure;
    MPGE_GETCONFIGURE getConfigure;
    MPGE_DETECTCONFIGURE detectConfigure;
    MPGE_PROCESSFRAME processFrame;
    MPGE_CLOSECODER closeCoder;
    MPGE_ENDCODER endCoder;
    MPGE_GETUNITSTATES getUnitStates;
    MPGE_PROCESSTRACK processTrack;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("MPGE_initializeWork", initializeWork) &&
               lib.Resolve("MPGE_setConfigure", setConfigure) &&
               lib.Resolve("MPGE_getConfigure", getConfigure) &&
               lib.Resolve("MPGE_detectConfigure", detectConfigure) &&
               lib.Resolve("MPGE_processFrame", processFrame) &&
               lib.Resolve("MPGE_closeCoder", closeCoder) &&
               lib.Resolve("MPGE_endCoder", endCoder) &&
               lib.Resolve("MPGE_getUnitStates", getUnitStates) &&
               lib.Resolve("MPGE_processTrack", processTrack);
    }
};

// The plug-in's work area from a successful MPGE_initializeWork on: closed and released on
// every path, before the library goes.
class Coder {
  public:
    explicit Coder(const GoGoApi& api) : api_(api) {}
    ~Coder() {
        if (open_) {
            api_.closeCoder();
            api_.endCoder();
        }
    }
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    bool Start() { return open_ = api_.initializeWork() == ME_NOERR; }
    // True when the output closed cleanly.
    bool Finish() {
        open_ = false;
        const bool closed = api_.closeCoder() == ME_NOERR;
        api_.endCoder();
        return closed;
    }

  private:
    const GoGoApi& api_;
    bool open_ = false;
};

// MPEG audio has nine sample rates (LAME's resampling list holds them all); "keep the rate" on any
// other source rate (96 kHz, say) means the nearest of them instead of a rate the encoder refuses.
uint32_t NearestMp3Rate(uint32_t rate) {
    return NearestRate(rate, lists::kLameResampleRates);
}

// Sets the items: files, mode, rates, filters, processor units, source layout, emphasis,
// quality, bitrates and tag. Results are not examined: MPGE_detectConfigure judges the whole.
void Configure(const GoGoApi& api, const Mp3GoGoSettings& s, const ConversionTask& task,
               const WavAudio& header) {
    const auto set = [&](UPARAM item, UPARAM v1, UPARAM v2 = 0) { api.setConfigure(item, v1, v2); };
    set(MC_INPUTFILE, MC_INPDEV_FILE, reinterpret_cast<UPARAM>(task.source.c_str()));
    set(MC_OUTPUTFILE, MC_OUTDEV_FILE, reinterpret_cast<UPARAM>(task.destination.c_str()));
    // A mono source the target keeps mono is encoded as one channel.
    switch (header.channels == 1 && task.keepMono ? 1 : s.channelMode) {
        case 1:
            set(MC_ENCODEMODE, MC_MODE_MONO);
            break;
        case 2:
            set(MC_ENCODEMODE, MC_MODE_STEREO);
            break;
        case 3:
            set(MC_ENCODEMODE, MC_MODE_JOINT);
            break;
        default:
            break;
    }
    set(MC_INPFREQ, header.sampleRate);
    if (s.sampleRateMode == 1) set(MC_OUTFREQ, NearestMp3Rate(header.sampleRate));
    if (s.sampleRateMode == 2) set(MC_OUTFREQ, UPARAM(s.resampleRate));
    set(MC_USEPSY, UPARAM(s.psychoacoustics));
    set(MC_USELPF16, UPARAM(s.lowpassFilter));
    set(MC_USEMMX, UPARAM(s.useMMX));
    set(MC_USEEMMX, UPARAM(s.useEMMX));
    set(MC_USE3DNOW, UPARAM(s.use3DNow));
    set(MC_USEE3DNOW, UPARAM(s.useE3DNow));
    set(MC_USEKNI, UPARAM(s.useKNI));
    set(MC_USESSE2, UPARAM(s.useSSE2));
    set(MC_USECMOV, UPARAM(s.useCMov));
    set(MC_USEALTIVEC, UPARAM(s.useAltivec));
    if (header.bitsPerSample == 8) set(MC_8BIT_PCM, 1);
    if (header.channels == 1) set(MC_MONO_PCM, 1);
    set(MC_EMPHASIS, UPARAM(s.emphasis));
    set(MC_ENCODE_QUALITY, UPARAM(s.quality));
    switch (s.bitrateMode) {
        case 1:
            set(MC_BITRATE, UPARAM(s.bitrate));
            break;
        case 2:
            set(MC_ABR, 1);
            set(MC_BITRATE, UPARAM(s.bitrate));
            break;
        case 3:
            set(MC_VBR, 1);
            set(MC_VBRBITRATE, UPARAM(s.vbrMinBitrate), UPARAM(s.vbrMaxBitrate));
            break;
        default:
            break;
    }
    // Every output gets the LAME tag, whatever the tag kind: its encoder delay and padding are
    // what make the output decode to exactly the source's length. The VBR tag kind still asks
    // for the Xing tag, which the LAME tag frame is as well.
    set(MC_WRITELAMETAG, 1);
    if (s.tagKind == 2) set(MC_WRITEVBRTAG, 1);
}

StepOutcome Encode(ConversionTask& task, int32_t base) {
    if (!task.Settings<Mp3GoGoSettings>())
        return StepOutcome::Failed(FailReason::LayoutNotSupported, "no settings");
    const auto& settings = *task.Settings<Mp3GoGoSettings>();
    // The source is open only for this check (the plug-in takes 8- or 16-bit mono or stereo,
    // anything else would only be refused later); the plug-in opens it again itself.
    EncoderSource source;
    if (auto failure = OpenEncoderSource(task, kEncMp3GoGoEngine, source)) return *failure;
    const WavAudio& header = source.wav;
    // The plug-in reads the source itself, so its loudness is read here in a pass of its own
    // (a read of the PCM, not a decode), and it cannot be given other samples to normalise.
    LoudnessMeter meter;
    if (task.measureLoudness) {
        AudioChunks chunks(source.in, header.dataLength);
        ConversionTask measuring(static_cast<const StepPlan&>(task));
        measuring.normalizeTo = 0;
        if (!chunks.TakeLevel(measuring, meter, header, header.channels))
            return StepOutcome::Failed(FailReason::SourceUnreadable);
        std::vector<uint8_t> buffer(size_t(header.blockAlign ? header.blockAlign : 4) * 16384);
        while (chunks.Next(buffer) != 0) {
            if (task.cancel.load() != 0) return StepOutcome::Cancelled();
        }
        if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    }
    source.in.Close();
    PluginLibrary lib("GoGo");
    GoGoApi api{};
    if (!lib.IsLoaded() || !api.Resolve(lib)) return PluginFailure(lib);

    // The GoGo interface has no handle: one encoding per process at a time. Files converted at
    // once take turns here, and a waiting one still answers a cancel.
    const EngineTurn turn(kEncMp3GoGoEngine, task);
    if (!turn) return StepOutcome::Cancelled();
    Coder coder(api);
    if (!coder.Start())
        return StepOutcome::Failed(FailReason::CodecError, "the encoder could not start");
    Configure(api, settings, task, header);
    // The plug-in writes the output itself: a full disk reaches us only as its code.
    const auto failure = [](MERET code) {
        return code == ME_WRITEERROR || code == ME_OUTFILE_NOFOUND
                   ? StepOutcome::Failed(FailReason::WriteFailed)
                   : StepOutcome::Failed(FailReason::CodecError);
    };
    if (const MERET r = api.detectConfigure(); r != ME_NOERR) {
        if (r == ME_WRITEERROR || r == ME_OUTFILE_NOFOUND) return failure(r);
        return StepOutcome::Failed(FailReason::CodecError, "the encoder refused the settings");
    }
    UPARAM total = 0;
    if (api.getConfigure(MG_COUNT_FRAME, &total) != ME_NOERR) total = 0;

    const auto span = uint64_t(std::max(task.span, 0));
    for (uint64_t calls = 0;; ++calls) {
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
        // A plug-in that reports no frames, or more calls than it reported, never moves the
        // bar outside the step's range.
        if (total > 0) {
            task.progress.store(base + int32_t(std::min<uint64_t>(calls, total) * span / total));
        }
        const MERET r = api.processFrame();
        if (r == ME_EMPTYSTREAM) break;
        if (r != ME_NOERR) return failure(r);
    }
    if (!coder.Finish()) return StepOutcome::Failed(FailReason::WriteFailed);
    task.progress.store(base + int32_t(span));
    task.KeepLoudness(meter);
    if (task.normalizeTo < 0)
        return StepOutcome::Done("not normalised: the GoGo plug-in reads its source itself");
    return StepOutcome::Done();
}

}  // namespace

void EncMp3GoGoThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

// The plug-in opens the source by name, and holds one coder for the whole process.
const EngineDescriptor kEncMp3GoGoEngine{
    .id = engine_ids::kEncMp3GoGo,
    .routine = &EncMp3GoGoThread,
    .readsPipe = false,
    .writesPipe = false,
    .maxAtOnce = 1,
    .layouts = {kWidth8 | kWidth16, 2},
};

}  // namespace vlk
