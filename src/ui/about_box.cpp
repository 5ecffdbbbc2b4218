// The about box.
#include "ui/about_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/help_page.h"

namespace sonimox {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Sonimox"));
  setFont(DialogFont());
  // The size is fixed because every control below is placed at a fixed position inside it.
  setFixedSize(DluX(250), DluY(170));

  auto* picture = PlaceControl<QLabel>(this, 0, 7, 7, 90, 130);
  // The artwork is drawn at the label's own size, with no subtitle, so only the name and the waves
  // show.
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(picture->size(), QString())));

  PlaceControl<QGroupBox>(this, 0, 104, 7, 139, 100, QStringLiteral("Sonimox release version 2.0"));
  const char* lines[][2] = {{"Produced by:", "Korvell"},
                            {"Programming by:", "The Sonimox developers"},
                            {"Artwork by:", "The Sonimox developers"}};
  // The count 3 matches the rows of `lines`. Each value sits 9 units below its caption and 8 to
  // the right, and rows are 24 apart, so row 1 is at 46 and 55.
  for (int i = 0; i < 3; ++i) {
    PlaceControl<QLabel>(this, 0, 111, 22 + 24 * i, 128, 9, QString::fromLatin1(lines[i][0]));
    PlaceControl<QLabel>(this, 0, 119, 31 + 24 * i, 120, 9, QString::fromLatin1(lines[i][1]));
  }
  // Word wrap lets the sentence break over the label's 20-unit height.
  PlaceControl<QLabel>(this, 0, 104, 112, 139, 20,
                       QStringLiteral("Questions and ideas are welcome: see the help page."))
      ->setWordWrap(true);

  auto* link = PlaceControl<QPushButton>(this, 1152, 7, 145, 90, 14, QStringLiteral("Sonimox help page"));
  // With auto-default off, this button does not become the default when it has focus, so Enter
  // still presses Okay.
  link->setAutoDefault(false);
  connect(link, &QPushButton::clicked, this, [] { OpenHelpPage(); });
  auto* okay = PlaceControl<QPushButton>(this, 1, 139, 145, 50, 14, QStringLiteral("Okay"));
  okay->setDefault(true);
  connect(okay, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = PlaceControl<QPushButton>(this, 2, 193, 145, 50, 14, QStringLiteral("Cancel"));
  // Okay accepts and Cancel rejects; neither does anything else.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace sonimox
