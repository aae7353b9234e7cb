// SPDX-License-Identifier: GPL-3.0-or-later
// Loudness of the audio a last step writes (ITU-R BS.1770 through libebur128): the meter that
// the PCM writer and the encoders' reads feed, what it leaves for one file, album loudness over
// several files, and the ReplayGain 2.0 and R128 tag values made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vlk {

// ReplayGain 2.0 plays everything at -18 LUFS; Opus's R128 gains aim at EBU R128's -23 LUFS.
inline constexpr double kReplayGainReference = -18.0;
inline constexpr double kR128Reference = -23.0;

// What a file's audio measured. The block energies are kept so that an album's loudness can be
// gated over all its files' blocks together, as if they were one file.
struct LoudnessResult {
    std::vector<double> blocks;  // channel-weighted mean square of each 400 ms gating block
    double peak = 0;             // true peak over all channels, 1.0 = full scale

    // Integrated loudness in LUFS; -70 when nothing rose above the absolute gate.
    double Lufs() const;
};

// Gated loudness over the blocks of several files together.
double AlbumLufs(std::span<const LoudnessResult* const> files);
double AlbumPeak(std::span<const LoudnessResult* const> files);

// Measures interleaved samples. Not copyable; lives on the worker thread of the step it
// measures. Every Add takes frames in the channel order the meter was started with.
class LoudnessMeter {
  public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Before the first Add; false when libebur128 refuses the layout (the meter then takes
    // nothing and Take gives an empty result).
    bool Start(unsigned channels, uint32_t rate);
    bool Started() const;
    // Little-endian integer samples of bytes width (8-bit ones unsigned, as WAV keeps them),
    // fromChannels per frame: the meter's own channels are taken from the first of them, and a
    // mono frame fills every channel (the encoder's own down-mix and up-mix).
    void AddPcm(const uint8_t* raw, size_t frames, unsigned bytes, unsigned fromChannels);
    // Interleaved samples of the meter's channels in [-1, 1].
    void AddFloat(const float* samples, size_t frames);
    // What was measured; the meter is empty afterwards.
    LoudnessResult Take();

  private:
    void Hop();
    struct State;
    std::unique_ptr<State> state_;
};

// Gain in dB that brings lufs to reference.
inline double GainFor(double lufs, double reference) {
    return reference - lufs;
}

// The tag fields for a file: upper-case Vorbis-style keys with their values as loudgain and
// foobar2000 write them ("-6.52 dB", "0.988525"); for Opus, R128_TRACK_GAIN and R128_ALBUM_GAIN
// in Q7.8 relative to -23 LUFS, the only gain fields that format defines. album is null for
// track gain only.
struct GainValues {
    double lufs = 0;
    double peak = 0;
};
inline GainValues ValuesOf(const LoudnessResult& r) {
    return {r.Lufs(), r.peak};
}
std::vector<std::pair<std::string, std::string>> GainFields(GainValues track,
                                                            const GainValues* album, bool opus);
// A gain as Q7.8 (1/256 dB), within the range a 16-bit field holds.
int Q78(double gainDb);

}  // namespace vlk
