// The help bar's text buffer, animation steps and frame composition.
#include "ui/help_bar.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

#include "ui/device_pictures.h"
#include "ui/help_messages.h"

namespace sonimox {

namespace {
constexpr int kBarWidth = 601;
constexpr int kBarHeight = 17;
constexpr int kLine = 80;
static_assert(kHelpLastOffset + 2 * kLine <= kHelpTextSize, "the next line always lies in the text");
}  // namespace

QRect HelpBarArea(bool largeFonts) {
  // Both corners lie inside the rectangle, so either area is 601 x 17 pixels, the size of the
  // frame the bar composes.
  return largeFonts ? QRect(QPoint(92, 16), QPoint(692, 32)) : QRect(QPoint(8, 10), QPoint(608, 26));
}

HelpBar::HelpBar() { text_.fill(' '); }

void HelpBar::Create(int dialogUnitHeight) {
  text_.fill(' ');
  offset_ = 0;
  step_ = 0;
  drawnEnabled_ = true;
  // "Courier New" at 1600 / dialogUnitHeight tenths of a point; its metric twin, in pixels at 96 dpi.
  const int tenths = 1600 / std::max(1, dialogUnitHeight);
  QFont font(QStringLiteral("Liberation Mono"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(std::max(1, tenths * 96 / 720));
  font.setStyleStrategy(QFont::NoAntialias);
  font_ = font;
}

// Without a font, Tick and Redraw leave the frame untouched until Create runs again.
void HelpBar::Delete() { font_.reset(); }

void HelpBar::Show(HelpId index) { ShowText(HelpMessageText(index)); }

void HelpBar::ShowText(std::string_view message) {
  // The visible line moves to the front and the message follows it, so the fade runs from what was
  // shown into the message's first line; text past 944 characters is cut.
  std::memmove(text_.data(), text_.data() + offset_, kLine);
  const size_t n = std::min(message.size(), size_t(kHelpTextSize - kLine));
  std::memcpy(text_.data() + kLine, message.data(), n);
  std::fill(text_.begin() + kLine + long(n), text_.end(), ' ');
  step_ = 80;
  offset_ = 0;
}

namespace {
// The frame may come at a screen's device pixel ratio (ui/device_pictures.h): its logical size counts.
void SizeFrame(QImage& frame) {
  if (LogicalSize(frame) != QSize(kBarWidth, kBarHeight)) {
    frame = QImage(kBarWidth, kBarHeight, QImage::Format_RGB32);
    frame.fill(Qt::white);
  }
}
}  // namespace

bool HelpBar::Tick(bool force, bool disabled, QImage& frame) {
  if (!font_) return false;
  SizeFrame(frame);
  if (disabled) {
    // Only the first disabled tick blanks and reports a frame; later ones have nothing new to
    // copy.
    const bool blank = drawnEnabled_;
    if (blank) frame.fill(Qt::white);
    drawnEnabled_ = false;
    return blank;
  }
  drawnEnabled_ = true;
  if (++step_ == kHelpFadeSteps) {
    step_ = 0;
    // Offsets grow by 80 only while below 740, so they stop at 800, and the next line read then
    // still ends at 960.
    if (offset_ < 740) offset_ += kLine;
  }
  if (step_ <= 80 && !force) return false;
  Compose(frame, step_);
  return true;
}

void HelpBar::Redraw(bool disabled, QImage& frame) {
  if (!font_) return;
  SizeFrame(frame);
  if (disabled) {
    frame.fill(Qt::white);
    return;
  }
  Compose(frame, step_);
}

void HelpBar::Compose(QImage& frame, int step) {
  frame.fill(Qt::white);
  QPainter p(&frame);
  p.setFont(*font_);
  const QRect box(0, 0, kBarWidth, kBarHeight);
  auto draw = [&](int offset, int level) {
    const std::string_view line = Line(offset);
    p.setPen(QColor(HelpGrey(level), HelpGrey(level), HelpGrey(level)));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(line.data(), qsizetype(line.size())));
  };
  const int level = HelpRampLevel(step);
  // The darker of the two lines is always drawn last: at step 81 the old line is grey 1 and the
  // new one 14, and from step 89 the new line is the darker.
  if (step >= 89) {
    draw(offset_, 15 - level);
    draw(offset_ + kLine, level);
  } else if (step >= 81) {
    draw(offset_ + kLine, level);
    draw(offset_, 15 - level);
  } else {
    draw(offset_, 0);
  }
}

}  // namespace sonimox
