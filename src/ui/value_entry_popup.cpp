// The value popup: placed at the cursor, Enter accepts, Escape cancels.
#include "ui/value_entry_popup.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <QCursor>
#include <QLineEdit>

#include "ui/keyboard.h"
#include "ui/dialog_units.h"

namespace sonimox {

// Only the first kValueTextLimit characters are converted. strtoll stops at the first non-digit,
// and the result is then clamped to 32 bits: "  -12abc" gives -12, "abc" gives 0, and
// "99999999999" gives INT32_MAX.
int ParseLeadingInt(const QString& text) {
  const QByteArray bytes = text.left(kValueTextLimit).toLatin1();
  errno = 0;
  const long long v = std::strtoll(bytes.constData(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

ValueEntryPopup::ValueEntryPopup(KeyboardState& keyboard, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), keyboard_(keyboard) {
  const QRect box = DluRect(0, 0, 60, 14);
  setFont(DialogFont());
  setFixedSize(box.size());
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("id1100"));
  edit_->setGeometry(box);
  edit_->setMaxLength(kValueTextLimit);
  edit_->clear();
  connect(edit_, &QLineEdit::returnPressed, this, &QDialog::accept);

  // The current target is kept and cleared so keys typed into the box reach only the edit. done()
  // and the destructor both put it back, so a popup destroyed without done() still restores it.
  savedTarget_ = keyboard_.target;
  keyboard_.target = nullptr;

  // The box is shifted 50 px left and 12 px up so the cursor lands inside it. A cursor closer than
  // that to the screen's left or top edge keeps that coordinate: a cursor at (30, 200) gives (30,
  // 188).
  QPoint at = QCursor::pos();
  at.setX(at.x() > 50 ? at.x() - 50 : at.x());
  at.setY(at.y() > 12 ? at.y() - 12 : at.y());
  move(at);
  raise();
  edit_->setFocus();
}

ValueEntryPopup::~ValueEntryPopup() { keyboard_.target = savedTarget_; }

void ValueEntryPopup::done(int r) {
  // The entry's text and value are filled only on Accepted. After a cancel they keep what entry_
  // held before.
  entry_.accepted = (r == QDialog::Accepted);
  if (entry_.accepted) {
    entry_.text = edit_->text().left(kValueTextLimit);
    entry_.value = ParseLeadingInt(entry_.text);
  }
  keyboard_.target = savedTarget_;
  QDialog::done(r);
}

}  // namespace sonimox
