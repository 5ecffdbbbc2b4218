// The waveform file (.smw): the 256 points of one wave, 512 bytes, no header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "model/song.h"
#include "model/user_message.h"

namespace sonimox {

enum WaveformFileCode : int { kWaveformOk = 0, kWaveformCannotSave = 1, kWaveformCannotLoad = 2 };

inline constexpr size_t kWaveformFileBytes = kWavePoints * 2;

std::vector<uint8_t> WaveformFileImage(const Wave& wave);
// On failure `failure` (when given) names the file and the system's error.
WaveformFileCode SaveWaveform(const Wave& wave, const std::string& path, WriteFailure* failure = nullptr);

// Replaces the wave's points in place with those the bytes hold (at most 256, whole points
// only); the rest keep their values. Returns the number of points replaced.
int ApplyWaveformImage(const uint8_t* data, size_t size, Wave& wave);

// Load's file work: reads up to 512 bytes of the file into `wave` in place (pass a copy of the wave
// loaded into). A short file replaces only the points it holds, and a read that fails part way still
// leaves the points it did read. Putting the wave into the Song is SetWaveFromFile's.
WaveformFileCode ReadWaveformFile(const std::string& path, Wave& wave);

// A save failure's message names the file and the reason when `failure` does.
UserMessage WaveformFileMessage(WaveformFileCode code, const WriteFailure& failure = {});

}  // namespace sonimox
