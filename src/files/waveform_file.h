// The waveform file (.smw): the 256 points of one wave, 512 bytes, no header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_message.h"
#include "model/song.h"

namespace sonimox {

enum WaveformFileCode : int { kWaveformOk = 0, kWaveformCannotSave = 1, kWaveformCannotLoad = 2 };

inline constexpr size_t kWaveformFileBytes = kWavePoints * 2;

std::vector<uint8_t> WaveformFileImage(const Wave& wave);
WaveformFileCode SaveWaveform(const Wave& wave, const std::string& path);

// Replaces the wave's points in place with those the bytes hold (at most 256, whole points
// only); the rest keep their values. Returns the number of points replaced.
int ApplyWaveformImage(const uint8_t* data, size_t size, Wave& wave);

// Reads up to 512 bytes of the file into the wave in place (a short file replaces only the
// points it holds). Call with the engine lock held when the wave belongs to the live Song.
WaveformFileCode LoadWaveform(Wave& wave, const std::string& path);

FileMessage WaveformFileMessage(WaveformFileCode code);

}  // namespace sonimox
