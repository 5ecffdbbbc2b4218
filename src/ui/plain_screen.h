// A screen with only the common controls, for the screens whose own controls are still to come.
#pragma once

#include "ui/editor_screen.h"

namespace sonimox {

class PlainScreen : public EditorScreen {
  Q_OBJECT
 public:
  PlainScreen(AppContext& ctx, ScreenId id);

 protected:
  void KeyMessage(const KeyStroke& key) override;
  void MidiEventsQueued() override;
  void AfterPaint() override;
};

}  // namespace sonimox
