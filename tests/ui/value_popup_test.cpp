// The value popup: C-library number reading, Enter and Escape, placement at the cursor.
#include <QCursor>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "ui/app_context.h"
#include "ui/dialog_units.h"
#include "ui/value_entry_popup.h"

using namespace sonimox;

class ValuePopupTest : public QObject {
  Q_OBJECT
 private slots:
  // Leading spaces and one sign are read, then decimal digits up to the first other character:
  // "0x1F" stops after the 0, "3.9" stops at the dot, and values beyond the int range are held at
  // INT32_MIN and INT32_MAX.
  void typedTextIsReadAsTheCLibraryReadsIt() {
    const std::pair<const char*, int> cases[] = {
        {"12ab", 12}, {"", 0},  {"abc", 0},   {"  42", 42},        {"-7x", -7},          {"+15", 15},
        {"0x1F", 0},  {"3.9", 3}, {"- 4", 0}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const auto& [text, value] : cases) QCOMPARE(ParseLeadingInt(QString::fromLatin1(text)), value);
  }

  void enterAcceptsEscapeCancels() {
    KeyboardState keyboard;
    // The zero-delay timer only fires once exec() runs its loop, so the keys reach the edit box
    // while the popup is open.
    auto run = [&](const char* typed, Qt::Key end) {
      ValueEntryPopup popup(keyboard);
      QTimer::singleShot(0, &popup, [&] {
        QTest::keyClicks(popup.edit(), QString::fromLatin1(typed));
        QTest::keyClick(popup.edit(), end);
      });
      popup.exec();
      return popup.entry();
    };
    ValueEntry e = run("12ab", Qt::Key_Return);
    QVERIFY(e.accepted);
    QCOMPARE(e.value, 12);
    QCOMPARE(e.text, QStringLiteral("12ab"));
    e = run("", Qt::Key_Enter);
    QVERIFY(e.accepted);
    QCOMPARE(e.value, 0);
    // Escape leaves the entry declined with value 0, even though 77 was typed.
    e = run("77", Qt::Key_Escape);
    QVERIFY(!e.accepted);
    QCOMPARE(e.value, 0);
  }

  void popupIsACaptionlessBoxAtTheCursor() {
    KeyboardState keyboard;
    QCursor::setPos(300, 200);
    // The test is skipped where the platform ignores setPos, since placement depends on the real
    // cursor.
    if (QCursor::pos() != QPoint(300, 200)) QSKIP("this platform does not move the cursor");
    {
      ValueEntryPopup popup(keyboard);
      // With the cursor at (300, 200) the popup sits 50 pixels left and 12 above it.
      QCOMPARE(popup.pos(), QPoint(250, 188));
      QCOMPARE(popup.size(), DluRect(0, 0, 60, 14).size());
      QCOMPARE(popup.edit()->objectName(), QStringLiteral("id1100"));
      QVERIFY(popup.windowFlags() & Qt::FramelessWindowHint);
    }
    QCursor::setPos(30, 5);
    ValueEntryPopup near(keyboard);
    QCOMPARE(near.pos(), QPoint(30, 5));  // no move where the cursor is too close to the edge
  }
};

QTEST_MAIN(ValuePopupTest)
#include "value_popup_test.moc"
