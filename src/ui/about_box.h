// The about box: picture, version, credits, a link to the help page, "Okay" and "Cancel".
#pragma once

#include <QDialog>

namespace sonimox {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent);
};

}  // namespace sonimox
