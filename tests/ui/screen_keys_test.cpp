// Every screen takes keys only while it is itself the active window: keys typed into a file dialog
// or a message box opened from it (the real Qt dialogs), or into another window, stay there.
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "edit/song_fields.h"
#include "files/song_file.h"
#include "ui/app_context.h"
#include "ui/editor_screen.h"
#include "ui/keyboard.h"
#include "ui/pattern_editor.h"
#include "ui/qt_prompts.h"
#include "ui/screen_switcher.h"

using namespace sonimox;

namespace {

// Acts on the next modal dialog of type T once it is on the screen and active; the code that
// opened it goes on when the dialog ends.
template <class T>
void OnDialog(QObject* owner, std::function<void(T*)> act) {
  auto* poll = new QTimer(owner);
  QObject::connect(poll, &QTimer::timeout, owner, [poll, act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || QApplication::activeWindow() != dialog) return;
    poll->stop();
    poll->deleteLater();
    act(dialog);
  });
  poll->start(10);
}

// Keys a user may type into a file name or at a message: note keys, Space, the screens' editing
// keys, the arrows, an octave key and the undo key.
void TypeInto(QWidget* window) {
  for (Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_Space, Qt::Key_M, Qt::Key_Home, Qt::Key_Delete,
                      Qt::Key_Insert, Qt::Key_Down, Qt::Key_Up, Qt::Key_F2, Qt::Key_End, Qt::Key_Backspace})
    QTest::keyClick(window->windowHandle(), key);
  QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
}

}  // namespace

class ScreenKeysTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  std::vector<QUrl> opened;  // what the desktop was asked to open

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }

 private slots:
  void initTestCase() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QDir::setCurrent(dir.path());  // the file dialog opens on an empty directory
  }

  // F1 opens the manual where it is no octave key (the song editor and the MIDI module), once per
  // press, whichever control has the focus; in the editors that play notes it chooses the octave,
  // and opens the manual only from a control other than the KeyCatcher.
  void f1OpensTheManualWhereItChoosesNoOctave_data() {
    QTest::addColumn<int>("id");
    for (int id = 0; id < kScreenCount; ++id) QTest::newRow(qPrintable(ScreenTitle(id))) << id;
  }

  void f1OpensTheManualWhereItChoosesNoOctave() {
    QFETCH(int, id);
    const bool manual = id == kSongEditor || id == kMidiModule;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
    opened.clear();
    AppContext ctx;
    ctx.prompts = std::make_unique<QtPrompts>(ctx.keyboard);
    ctx.helpBar.Create(16);
    ctx.shell.splashPending = 0;
    ctx.session.engine.channelsInUse = 4;
    NewSong(ctx.session.engine);
    InstallDefaultArpeggioTables(ctx.session.song);
    QCOMPARE(ctx.StartAudioReporting(nullptr), 0);
    InstallKeyboardFilter(ctx.keyboard);
    std::unique_ptr<EditorScreen> screen = CreateScreen(ctx, ScreenId(id));
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));

    screen->FocusKeyCatcher();
    QTest::keyClick(screen->windowHandle(), Qt::Key_F1);
    QCOMPARE(opened.size(), size_t(manual ? 1 : 0));
    QCOMPARE(ctx.session.editor.keyboardBaseNote, manual ? 84 : 12);
    if (manual)
      QVERIFY2(opened[0].toLocalFile().endsWith(QStringLiteral("/help/index.html")),
               qPrintable(opened[0].toString()));

    screen->screenButton(kSongEditor == id ? kPatternEditor : kSongEditor)->setFocus();
    QTest::keyClick(screen->windowHandle(), Qt::Key_F1);
    QCOMPARE(opened.size(), size_t(manual ? 2 : 1));

    screen->CloseScreen();
    screen.reset();
    RemoveKeyboardFilter(ctx.keyboard);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }

  void keysTypedIntoAnotherWindowStayThere_data() {
    QTest::addColumn<int>("id");
    for (int id = 0; id < kScreenCount; ++id) QTest::newRow(qPrintable(ScreenTitle(id))) << id;
  }

  void keysTypedIntoAnotherWindowStayThere() {
    QFETCH(int, id);
    AppContext ctx;
    ctx.prompts = std::make_unique<QtPrompts>(ctx.keyboard);
    ctx.helpBar.Create(16);
    ctx.shell.splashPending = 0;
    ctx.settings.polyphonicKeyboard = 1;  // every key a screen takes moves the live-note counter on
    ctx.session.engine.channelsInUse = 4;
    NewSong(ctx.session.engine);
    InstallDefaultArpeggioTables(ctx.session.song);
    QCOMPARE(ctx.StartAudioReporting(nullptr), 0);
    InstallKeyboardFilter(ctx.keyboard);
    std::unique_ptr<EditorScreen> screen = CreateScreen(ctx, ScreenId(id));
    screen->OpenScreen();
    screen->show();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    if (auto* patterns = qobject_cast<PatternEditor*>(screen.get())) {
      QTest::mouseClick(patterns->findChild<QAbstractButton*>(QStringLiteral("id1063")), Qt::LeftButton);
      QVERIFY(patterns->editMode());  // typed keys would write notes and Delete clear cells
    }
    const std::vector<uint8_t> original = SongFileImage(ctx.session.song);
    SetValue(ctx.session.door, {SongField::bpm}, 140);  // an undoable step that Ctrl+Z would take back
    const std::vector<uint8_t> before = SongFileImage(ctx.session.song);
    const int liveChannel = ctx.session.engine.liveNoteChannel;
    const int baseNote = ctx.session.editor.keyboardBaseNote;
    auto nothingReachedTheScreen = [&] {
      QVERIFY(SongFileImage(ctx.session.song) == before);  // the saved bytes
      QCOMPARE(ctx.session.engine.liveNoteChannel, liveChannel);
      QCOMPARE(ctx.session.editor.keyboardBaseNote, baseNote);
      for (const ChannelState& channel : ctx.session.engine.channels)
        QCOMPARE(channel.instrument, -1);  // no note played
    };

    // The save dialog: the keys write the file name and nothing else.
    QString typed;
    OnDialog<QFileDialog>(this, [&typed](QFileDialog* dialog) {
      TypeInto(dialog);
      typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    });
    QVERIFY(!ctx.prompts->SaveFile(screen.get(), QStringLiteral("Sonimox Song (*.sms)|*.sms||"),
                                   QStringLiteral(".sms")));
    QCOMPARE(typed, QStringLiteral("z m"));  // Ctrl+Z took back the field's own last change
    nothingReachedTheScreen();

    // A message box.
    OnDialog<QMessageBox>(this, [](QMessageBox* box) {
      TypeInto(box);
      box->button(QMessageBox::Ok)->click();
    });
    ctx.prompts->Message(screen.get(), Bummer("Message"));
    nothingReachedTheScreen();

    // Another window in front: keys that still reach the screen's window are not the screen's.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    TypeInto(screen.get());
    nothingReachedTheScreen();
    other.close();

    // The screen in front again: its keys work, Ctrl+Z among them.
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    screen->FocusKeyCatcher();
    QTest::keyClick(screen->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(SongFileImage(ctx.session.song) == original);
    if (id == kInstrumentEditor || id == kSampleEditor) {
      // The key right of the close bracket plays the A above the upper octave's G.
      QTest::keyClick(screen->windowHandle(), Qt::Key_Backslash);
      const ChannelState& played = ctx.session.engine.channels[size_t(ctx.session.engine.liveNoteChannel)];
      QCOMPARE(played.instrument, 0);
      QCOMPARE(int(played.note), baseNote + 33);
    }

    screen->CloseScreen();
    screen.reset();
    RemoveKeyboardFilter(ctx.keyboard);
  }
};

QTEST_MAIN(ScreenKeysTest)
#include "screen_keys_test.moc"
