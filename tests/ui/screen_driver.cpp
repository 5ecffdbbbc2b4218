/*
 * Runs test steps from inside the program's own event loops. Then queues steps, Start schedules
 * the first Poll, and each Poll re-arms a 5 ms single-shot timer. A step acts once its ready check
 * holds. If a step waits too long, a QTest check fails, or the program is still running after the
 * last step, Poll records failure_ and calls Abort, which ends the program.
 */
#include "ui/screen_driver.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "ui/app_context.h"
#include "ui/splash_screen.h"

namespace sonimox {

namespace {
constexpr int kPollMs = 5;
// waitedMs_ grows by kPollMs per poll, so this limit is 2000 polls; time spent inside an act or in
// late timer shots is not counted.
constexpr int kStepTimeoutMs = 10000;
}  // namespace

QDialog* ActiveDialog() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

ScreenDriver& ScreenDriver::Then(QString waitsFor, std::function<bool()> ready, std::function<void()> act) {
  steps_.push_back({std::move(waitsFor), std::move(ready), std::move(act)});
  return *this;
}

ScreenDriver& ScreenDriver::PastTheSplash() {
  return Then(
      "the splash", [] { return Active<SplashScreen>() != nullptr; },
      [] { QTest::mouseClick(Active<SplashScreen>(), Qt::LeftButton); });
}

void ScreenDriver::Start() { QTimer::singleShot(kPollMs, [this] { Poll(); }); }

void ScreenDriver::Poll() {
  if (failed()) return;
  if (QTest::currentTestFailed()) {
    // next_ is advanced before a step acts, so a check that failed in step 0's act reports 0 from
    // next_ = 1.
    failure_ = QStringLiteral("a check failed in step %1").arg(next_ == 0 ? 0 : next_ - 1);
    Abort();
    return;
  }
  if (finished()) {
    // The last step should have ended the program; do not hang when it did not.
    waitedMs_ += kPollMs;
    if (waitedMs_ > kStepTimeoutMs) {
      failure_ = QStringLiteral("the program was still running after the last step");
      Abort();
    } else {
      QTimer::singleShot(kPollMs, [this] { Poll(); });
    }
    return;
  }
  DriverStep& step = steps_[next_];
  if (!step.ready()) {
    waitedMs_ += kPollMs;
    if (waitedMs_ > kStepTimeoutMs) {
      failure_ = QStringLiteral("step %1 never became ready: %2").arg(next_).arg(step.waitsFor);
      Abort();
      return;
    }
    QTimer::singleShot(kPollMs, [this] { Poll(); });
    return;
  }
  waitedMs_ = 0;
  ++next_;
  // The next poll is queued first: the action may run a modal dialog whose loop must go on polling.
  QTimer::singleShot(kPollMs, [this] { Poll(); });
  step.act();
}

void ScreenDriver::Abort() {
  ctx_.shell.nextScreen = kEndProgram;
  if (QDialog* d = ActiveDialog()) {
    // Ending the front dialog returns from its loop; Abort then runs again to end any dialog that
    // was beneath it.
    d->done(0);
    QTimer::singleShot(kPollMs, [this] { Abort(); });
  }
}

}  // namespace sonimox
