// A screen's tooltips: the text of each control identifier, put on the controls while popup help is
// on and taken off again when the screen closes.
#pragma once

#include <map>

class QWidget;

namespace sonimox {

class ScreenToolTips {
 public:
  // Control `id` gets `text` (a constant text; nullptr for none).
  void Set(int id, const char* text) { texts_[id] = text; }
  // The text for control `id`, nullptr for none.
  const char* Text(int id) const;
  // Puts the texts on (or takes them off) every control of `screen` named by an identifier.
  void Enable(QWidget* screen, bool on);
  bool enabled() const { return enabled_; }

 private:
  std::map<int, const char*> texts_;
  bool enabled_ = false;
};

}  // namespace sonimox
