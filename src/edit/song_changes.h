// The recorded changes an undo step is made of. A change knows one region of the Song and what it
// held on the other side of the edit; undoing and redoing write it back. Each costs memory in
// proportion to its region, never to the whole Song.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/song.h"

namespace sonimox {

// What restoring a change asks of the engine besides the bytes.
enum ChangeEffect : unsigned {
  kNoEffect = 0,
  kResetChannels = 1,  // a buffer or an Instrument came or went: voices must not keep pointing at it
  kPublishWave = 2,    // a wave changed: the last note's channel plays the one in view again
};

class SongChange {
 public:
  virtual ~SongChange() = default;
  // Records the region as the edit left it. False when the edit left it as it was, so the change
  // can be dropped. Called once, before the next structural change of the same step or its end.
  virtual bool Capture(const Song& song) = 0;
  virtual void Undo(Song& song) = 0;
  virtual void Redo(Song& song) = 0;
  // Bytes held, for the history's memory budget.
  virtual size_t Bytes() const = 0;
  virtual unsigned Effects() const { return kNoEffect; }
};

// A region read and written as a value: Read copies it out of the Song, Write puts a value back.
// `R::Value` must be copyable and comparable; `HeapBytes` counts what it holds beyond its size.
template <typename R>
class RegionChange final : public SongChange {
 public:
  RegionChange(R region, const Song& song) : region_(std::move(region)), before_(region_.Read(song)) {}
  // A region whose state before the edit the caller kept (an edit made over many events).
  RegionChange(R region, typename R::Value before) : region_(std::move(region)), before_(std::move(before)) {}
  bool Capture(const Song& song) override {
    after_ = region_.Read(song);
    return !(after_ == before_);
  }
  void Undo(Song& song) override { region_.Write(song, before_); }
  void Redo(Song& song) override { region_.Write(song, after_); }
  size_t Bytes() const override { return sizeof(*this) + R::HeapBytes(before_) + R::HeapBytes(after_); }
  unsigned Effects() const override { return R::kEffects; }

 private:
  R region_;
  typename R::Value before_;
  typename R::Value after_{};
};

namespace regions {

// Rows [row, row + count) of one pattern.
struct Cells {
  int pattern = 0, row = 0, count = kPatternRows;
  using Value = std::vector<PatternCell>;
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const {
    const PatternCell* first = &s.Cell(pattern, row);
    return Value(first, first + count);
  }
  void Write(Song& s, const Value& v) const { std::copy(v.begin(), v.end(), &s.Cell(pattern, row)); }
  static size_t HeapBytes(const Value& v) { return v.capacity() * sizeof(PatternCell); }
};

// Every cell of every pattern (renumbering instruments or patterns touches them all).
struct AllCells {
  using Value = std::vector<PatternCell>;
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const { return s.patterns; }
  void Write(Song& s, const Value& v) const { s.patterns = v; }
  static size_t HeapBytes(const Value& v) { return v.capacity() * sizeof(PatternCell); }
};

struct PatternName {
  int pattern = 0;
  using Value = std::string;
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const { return s.patternNames[size_t(pattern)]; }
  void Write(Song& s, const Value& v) const { s.patternNames[size_t(pattern)] = v; }
  static size_t HeapBytes(const Value& v) { return v.capacity(); }
};

// The layout of one channel of one Subsong (256 entries).
struct Lane {
  int subsong = 0, channel = 0;
  using Value = ChannelLayout;
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const { return s.subsongs[size_t(subsong)].layout[size_t(channel)]; }
  void Write(Song& s, const Value& v) const { s.subsongs[size_t(subsong)].layout[size_t(channel)] = v; }
  static size_t HeapBytes(const Value&) { return 0; }
};

// One member of a Subsong (a tempo, a name, the mute flags...).
template <auto Member>
struct SubsongMember {
  int subsong = 0;
  using Value = std::remove_cvref_t<decltype(std::declval<Subsong&>().*Member)>;
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const { return s.subsongs[size_t(subsong)].*Member; }
  void Write(Song& s, const Value& v) const { s.subsongs[size_t(subsong)].*Member = v; }
  static size_t HeapBytes(const Value&) { return 0; }
};

// One member of an Instrument other than its sample frames (a parameter, a name, a flag array).
template <auto Member>
struct InstrumentMember {
  int instrument = 0;
  using Value = std::remove_cvref_t<decltype(std::declval<Instrument&>().*Member)>;
  static_assert(!std::is_same_v<Value, std::vector<int16_t>>, "sample frames have changes of their own");
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const { return s.Instr(instrument).*Member; }
  void Write(Song& s, const Value& v) const { s.Instr(instrument).*Member = v; }
  static size_t HeapBytes(const Value&) { return 0; }
};

// One of an Instrument's 16 waves (512 bytes).
struct InstrumentWave {
  int instrument = 0, wave = 0;
  using Value = Wave;
  static constexpr unsigned kEffects = kPublishWave;
  Value Read(const Song& s) const { return s.Instr(instrument).waves[size_t(wave)]; }
  void Write(Song& s, const Value& v) const { s.Instr(instrument).waves[size_t(wave)] = v; }
  static size_t HeapBytes(const Value&) { return 0; }
};

// What says which frames an Instrument plays and how: sharing, points and loop flags.
struct SamplePlayback {
  int instrument = 0;
  struct Value {
    int16_t sharedSample = 0, loopFlg = 0, bidirLoopFlg = 0;
    int32_t startPoint = 0, loopPoint = 0, endPoint = 0;
    bool operator==(const Value&) const = default;
  };
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const {
    const Instrument& in = s.Instr(instrument);
    return {in.sharedSample, in.loopFlg, in.bidirLoopFlg, in.startPoint, in.loopPoint, in.endPoint};
  }
  void Write(Song& s, const Value& v) const {
    Instrument& in = s.Instr(instrument);
    in.sharedSample = v.sharedSample;
    in.loopFlg = v.loopFlg;
    in.bidirLoopFlg = v.bidirLoopFlg;
    in.startPoint = v.startPoint;
    in.loopPoint = v.loopPoint;
    in.endPoint = v.endPoint;
  }
  static size_t HeapBytes(const Value&) { return 0; }
};

// The 16 × 16 arpeggio tables (256 bytes).
struct ArpeggioTables {
  using Value = std::array<int8_t, kArpeggioTables * kArpeggioSteps>;
  static constexpr unsigned kEffects = kNoEffect;
  Value Read(const Song& s) const { return s.arpeggioTables; }
  void Write(Song& s, const Value& v) const { s.arpeggioTables = v; }
  static size_t HeapBytes(const Value&) { return 0; }
};

}  // namespace regions

// Frames [start, start + held size) of an Instrument's own sample data changed in place (Zero,
// Amplify, Average, Mix in, a paste over a range, a crossfade). Only the frames not in the Song now
// are held: the frames before the edit while it can be undone, those after it while it can be
// redone. Undo and redo exchange them with the Song's, so neither allocates.
class SampleFramesChange final : public SongChange {
 public:
  SampleFramesChange(int instrument, size_t start, std::vector<int16_t> before)
      : instrument_(instrument), start_(start), held_(std::move(before)) {}
  bool Capture(const Song& song) override {
    const std::vector<int16_t>& frames = song.Instr(instrument_).sampleData;
    return !std::equal(held_.begin(), held_.end(), frames.begin() + ptrdiff_t(start_));
  }
  void Undo(Song& song) override { Swap(song); }
  void Redo(Song& song) override { Swap(song); }
  size_t Bytes() const override { return sizeof(*this) + held_.capacity() * sizeof(int16_t); }

 private:
  void Swap(Song& song) {
    std::swap_ranges(held_.begin(), held_.end(),
                     song.Instr(instrument_).sampleData.begin() + ptrdiff_t(start_));
  }
  int instrument_;
  size_t start_;
  std::vector<int16_t> held_;
};

// Frames [start, start + count) of an Instrument's own sample data reversed. Reversing them again
// undoes and redoes it, so the change holds no frames at all.
class SampleReverseChange final : public SongChange {
 public:
  SampleReverseChange(int instrument, size_t start, size_t count)
      : instrument_(instrument), start_(start), count_(count) {}
  bool Capture(const Song&) override { return count_ > 1; }
  void Undo(Song& song) override { Reverse(song); }
  void Redo(Song& song) override { Reverse(song); }
  size_t Bytes() const override { return sizeof(*this); }

 private:
  void Reverse(Song& song) const {
    const auto first = song.Instr(instrument_).sampleData.begin() + ptrdiff_t(start_);
    std::reverse(first, first + ptrdiff_t(count_));
  }
  int instrument_;
  size_t start_, count_;
};

// Frames replaced in an Instrument's own sample data: `removed` frames at `position` gave way to
// `inserted` ones (a cut, an insert, a whole new sample). Only the frames that differ are kept.
class SampleSpliceChange final : public SongChange {
 public:
  SampleSpliceChange(int instrument, size_t position, std::vector<int16_t> removed, size_t insertedCount)
      : instrument_(instrument), position_(position), other_(std::move(removed)), count_(insertedCount) {}
  bool Capture(const Song&) override { return true; }
  void Undo(Song& song) override { Swap(song); }
  void Redo(Song& song) override { Swap(song); }
  size_t Bytes() const override { return sizeof(*this) + other_.capacity() * sizeof(int16_t); }
  unsigned Effects() const override { return kResetChannels; }

 private:
  // Exchanges the `count_` frames in the Song for the frames held here.
  void Swap(Song& song);
  int instrument_;
  size_t position_;
  std::vector<int16_t> other_;  // the frames not in the Song now
  size_t count_;                // how many frames at position_ the Song holds now
};

// An element that came into or left one of the Song's lists (Instruments, patterns, Subsongs). The
// element not in the Song is held here (moved, never copied), so a deleted Instrument with a long
// sample costs nothing extra.
template <typename L>
class ListChange final : public SongChange {
 public:
  // `inserted`: the element at `index` was added by the edit; otherwise it was removed and
  // `removed` holds it.
  ListChange(int index, bool inserted, typename L::Element removed = {})
      : index_(index), present_(inserted), held_(std::move(removed)) {}
  bool Capture(const Song&) override { return true; }
  void Undo(Song& song) override { Toggle(song); }
  void Redo(Song& song) override { Toggle(song); }
  size_t Bytes() const override { return sizeof(*this) + L::HeldBytes(held_); }
  unsigned Effects() const override { return L::kEffects; }

 private:
  void Toggle(Song& song) {
    if (present_)
      held_ = L::Take(song, index_);
    else
      L::Put(song, index_, std::move(held_));
    present_ = !present_;
  }
  int index_;
  bool present_;  // the element is in the Song now
  typename L::Element held_;
};

namespace lists {

struct Instruments {
  using Element = std::unique_ptr<Instrument>;
  static constexpr unsigned kEffects = kResetChannels;
  static Element Take(Song& s, int i) {
    Element e = std::move(s.instruments[size_t(i)]);
    s.instruments.erase(s.instruments.begin() + i);
    return e;
  }
  static void Put(Song& s, int i, Element e) { s.instruments.insert(s.instruments.begin() + i, std::move(e)); }
  static size_t HeldBytes(const Element& e) {
    return e ? sizeof(Instrument) + e->sampleData.capacity() * sizeof(int16_t) : 0;
  }
};

struct Patterns {
  struct Element {
    std::vector<PatternCell> cells;
    std::string name;
  };
  static constexpr unsigned kEffects = kNoEffect;
  static Element Take(Song& s, int p) {
    const auto first = s.patterns.begin() + ptrdiff_t(p) * kPatternRows;
    Element e{std::vector<PatternCell>(first, first + kPatternRows), std::move(s.patternNames[size_t(p)])};
    s.patterns.erase(first, first + kPatternRows);
    s.patternNames.erase(s.patternNames.begin() + p);
    return e;
  }
  static void Put(Song& s, int p, Element e) {
    s.patterns.insert(s.patterns.begin() + ptrdiff_t(p) * kPatternRows, e.cells.begin(), e.cells.end());
    s.patternNames.insert(s.patternNames.begin() + p, std::move(e.name));
  }
  static size_t HeldBytes(const Element& e) {
    return e.cells.capacity() * sizeof(PatternCell) + e.name.capacity();
  }
};

struct Subsongs {
  using Element = std::unique_ptr<Subsong>;
  static constexpr unsigned kEffects = kNoEffect;
  static Element Take(Song& s, int i) {
    Element e = std::make_unique<Subsong>(s.subsongs[size_t(i)]);
    s.subsongs.erase(s.subsongs.begin() + i);
    return e;
  }
  static void Put(Song& s, int i, Element e) { s.subsongs.insert(s.subsongs.begin() + i, *e); }
  static size_t HeldBytes(const Element& e) { return e ? sizeof(Subsong) : 0; }
};

}  // namespace lists

}  // namespace sonimox
