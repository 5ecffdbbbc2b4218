// The help bar: a one-line display at the top of every screen that cross-fades through the lines
// of the last help message. Its state passes from screen to screen; each screen lends it an area.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QFont>
#include <QImage>
#include <QRect>

#include "edit/help_ids.h"

namespace sonimox {

inline constexpr int kHelpTextSize = 1024;
inline constexpr int kHelpFadeSteps = 96;  // 81 still steps and 15 cross-fade steps per line
inline constexpr int kHelpLastOffset = 800;

// The bar's area in a screen's client coordinates (edges included: 601 x 17 pixels).
QRect HelpBarArea(bool largeFonts);

// Grey level 0..15 as an RGB grey of 17 * level.
inline int HelpGrey(int level) { return 17 * level; }
// The fade ramp: 15 for steps 0..80, then 14 down to 0 for steps 81..95.
inline int HelpRampLevel(int step) { return step <= 80 ? 15 : 95 - step; }

class HelpBar {
 public:
  HelpBar();

  // Creates the font (Liberation Mono, 1600 / dialogUnitHeight tenths of a point at 96 dpi) and
  // blanks the text.
  void Create(int dialogUnitHeight);
  void Delete();

  // Starts message `index`: the visible line fades into the message's first line.
  void Show(HelpId index);
  // Starts an arbitrary text (as Show does with a message).
  void ShowText(std::string_view message);

  // Advances one step and composes the bar into `frame` (601 x 17). Returns true when something
  // was drawn that the screen must copy to its bar area.
  bool Tick(bool force, bool disabled, QImage& frame);
  // Composes the bar as it stands into `frame`, without a step: what a repaint of the screen shows
  // (the still line in black, a cross-fade at its step, a disabled bar blank). Only the 50 ms
  // timer's Tick moves the animation on, so the bar keeps its pace however often a screen paints.
  void Redraw(bool disabled, QImage& frame);

  int offset() const { return offset_; }
  int step() const { return step_; }
  bool drawnEnabled() const { return drawnEnabled_; }
  std::string_view text() const { return {text_.data(), text_.size()}; }
  // The 80 characters that start at `offset`.
  std::string_view Line(int offset) const { return text().substr(size_t(offset), 80); }

 private:
  void Compose(QImage& frame, int step);

  std::array<char, kHelpTextSize> text_{};
  int offset_ = 0;
  int step_ = 0;
  bool drawnEnabled_ = true;
  std::optional<QFont> font_;
};

}  // namespace sonimox
