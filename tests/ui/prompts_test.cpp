// The Qt prompts: filters turned into Qt's, default extensions, the message boxes' captions.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/app_context.h"
#include "ui/qt_prompts.h"

using namespace sonimox;

class PromptsTest : public QObject {
  Q_OBJECT
 private slots:
  void fileFiltersBecomeQtFilters() {
    const std::pair<const char*, const char*> cases[] = {
        {"Sonimox Song (*.sms)|*.sms|Zipped Sonimox Song (*.zip)|*.zip|All Files (*.*)|*.*||",
         "Sonimox Song (*.sms);;Zipped Sonimox Song (*.zip);;All Files (*)"},
        {"Wav file (*.wav)|*.wav||", "Wav file (*.wav)"},
        {"Mugician Song (*.dmu)|*.dmu|All Files (*.*)|*.*||", "Mugician Song (*.dmu);;All Files (*)"},
        {"Pictures|*.bmp;*.png||", "Pictures (*.bmp *.png)"},
        {"", ""},
    };
    for (const auto& [mfc, qt] : cases) QCOMPARE(ConvertFileFilter(QString::fromLatin1(mfc)), QString::fromLatin1(qt));
  }

  void defaultExtensionIsAddedOnlyWithoutOne() {
    QCOMPARE(WithDefaultExtension("/tmp/song", ".sms"), QStringLiteral("/tmp/song.sms"));
    QCOMPARE(WithDefaultExtension("/tmp/song.zip", ".sms"), QStringLiteral("/tmp/song.zip"));
    QCOMPARE(WithDefaultExtension("/tmp/dir.d/song", ".wav"), QStringLiteral("/tmp/dir.d/song.wav"));
    QCOMPARE(WithDefaultExtension("/tmp/song", ""), QStringLiteral("/tmp/song"));
    QCOMPARE(WithDefaultExtension("/tmp/song", "smp"), QStringLiteral("/tmp/song.smp"));
  }

  void questionsShowCaptionIconAndYesNo() {
    KeyboardState keyboard;
    QtPrompts prompts(keyboard);
    for (bool yes : {true, false}) {
      QTimer::singleShot(0, [yes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Oh oh..."));
        QCOMPARE(box->text(), QStringLiteral("Are you sure you want to exit?"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      QCOMPARE(prompts.AskYesNo(nullptr, "Are you sure you want to exit?", "Oh oh...", PromptIcon::Warning), yes);
    }
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      QCOMPARE(box->windowTitle(), QStringLiteral("bummer..."));
      QCOMPARE(box->standardButtons(), QMessageBox::Ok);
      box->button(QMessageBox::Ok)->click();
    });
    prompts.Message(nullptr, "Could not open the sound device", "bummer...", PromptIcon::Warning);
  }

  void valuePopupRunsThroughThePrompts() {
    KeyboardState keyboard;
    QtPrompts prompts(keyboard);
    QTimer::singleShot(0, [] {
      QWidget* popup = QApplication::activeModalWidget();
      QVERIFY(popup);
      QWidget* edit = popup->findChild<QWidget*>("id1100");
      QTest::keyClicks(edit, "255");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    const ValueEntry e = prompts.EnterValue(nullptr);
    QVERIFY(e.accepted);
    QCOMPARE(e.value, 255);
  }
};

QTEST_MAIN(PromptsTest)
#include "prompts_test.moc"
