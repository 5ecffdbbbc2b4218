// The identifiers of a MIDI module channel row's controls, by name, for the tests.
#pragma once

#include "ui/midi_module_screen.h"

namespace sonimox {

struct MidiRowIds {
  int active, instrument, programChange, controlChange;
  int channels[3];  // value, "-", "+"
  int echo[3];      // value, "-", "+"
};

inline MidiRowIds MidiRowIdsOf(int row) {
  const auto id = [row](MidiRowControl control) { return MidiRowId(row, control); };
  return {id(MidiRowControl::active),
          id(MidiRowControl::instrument),
          id(MidiRowControl::programChange),
          id(MidiRowControl::controlChange),
          {id(MidiRowControl::channels), id(MidiRowControl::channelsMinus), id(MidiRowControl::channelsPlus)},
          {id(MidiRowControl::echo), id(MidiRowControl::echoMinus), id(MidiRowControl::echoPlus)}};
}

}  // namespace sonimox
