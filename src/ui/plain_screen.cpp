// The plain screen: the common controls; keys play notes in the instrument and sample editors.
#include "ui/plain_screen.h"

#include <QLabel>

#include "ui/dialog_units.h"

namespace sonimox {

PlainScreen::PlainScreen(AppContext& ctx, ScreenId id) : EditorScreen(ctx, id) {
  auto* note = PlaceControl<QLabel>(this, 0, 5, 150, 402, 20,
                                    ScreenTitle(id).mid(10) + QStringLiteral(": the controls of this screen come here."));
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet(QStringLiteral("color: gray"));
}

void PlainScreen::KeyMessage(const KeyStroke& key) {
  if (screenId() == kInstrumentEditor || screenId() == kSampleEditor) PlayKeys(key);
}

void PlainScreen::MidiEventsQueued() {
  // The editors play incoming notes with their instrument; the MIDI module's own handling comes
  // with its controls.
  if (screenId() != kMidiModule)
    handleEditorMidiEvents(context().midi, context().session.engine, context().settings.polyphonicKeyboard != 0);
}

void PlainScreen::AfterPaint() {
  if (screenId() == kSongEditor) CheckSplash();
}

}  // namespace sonimox
