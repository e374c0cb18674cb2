// Sound, hot keys on a display without them, atoms, and the save dialog.

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/testenv.h"
#include "kit/hotkey.h"
#include "kit/savedialog.h"
#include "kit/sound.h"

namespace tarrivo::kit {
namespace {

using tarrivo::testing::TarrivoTest;

// A short silent PCM wave file.
std::string waveFile() {
  // Writes numbers little-endian, as WAV headers require; for example, le16(16) gives the bytes
  // 0x10 and 0x00.
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  };
  auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  // 800 16-bit samples at 8000 Hz make 1600 zero bytes, a tenth of a second.
  const std::uint32_t samples = 800;
  std::string data(samples * 2, '\0');
  // The RIFF size is 36 plus the data size, covering everything after its own 8 bytes. The fmt
  // chunk says PCM, one channel, 8000 Hz, 16000 bytes per second, 2-byte frames and 16 bits.
  return "RIFF" + le32(36 + std::uint32_t(data.size())) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
         le32(16000) + le16(2) + le16(16) + "data" + le32(std::uint32_t(data.size())) + data;
}

class Sounds : public TarrivoTest {};

TEST_F(Sounds, MissingFilesAreSilent) {
  // A relative name that does not exist fails even with SND_NOWAIT set.
  EXPECT_FALSE(PlaySoundA("sound\\nothere.wav", nullptr, SND_ASYNC | SND_NOWAIT));
  EXPECT_FALSE(PlaySoundA("-1", nullptr, SND_ASYNC));
  EXPECT_FALSE(PlaySoundA(env.home(), nullptr, SND_ASYNC)) << "a directory is no sound";
  EXPECT_FALSE(isSoundPlaying());
}

TEST_F(Sounds, AFileOfTheProgramDirectoryPlaysInTheBackground) {
  env.writeFile("sound/online.wav", waveFile());
  // The backslash name resolves against the program directory, where the file was written with a
  // forward slash.
  EXPECT_TRUE(PlaySoundA("sound\\online.wav", nullptr, SND_ASYNC | SND_NOWAIT));
  EXPECT_TRUE(PlaySoundA(env.path("sound/online.wav"), nullptr, SND_NOWAIT));
  // With SND_MEMORY the same path is refused.
  EXPECT_FALSE(PlaySoundA(env.path("sound/online.wav"), nullptr, SND_MEMORY));
  EXPECT_TRUE(PlaySoundA("", nullptr, 0)) << "an empty name stops the sound";
  // Processing events lets the stop take effect before isSoundPlaying is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(isSoundPlaying());
}

class HotKeysOffscreen : public TarrivoTest {};

TEST_F(HotKeysOffscreen, UnavailableMeansNotRegistered) {
  // The test only holds under the offscreen platform, where hotKeysAvailable is false.
  ASSERT_EQ(QGuiApplication::platformName(), QString("offscreen"));
  MessageEndpoint window;
  EXPECT_FALSE(hotKeysAvailable());
  // Both registration and unregistration fail while hot keys are unavailable.
  EXPECT_FALSE(RegisterHotKey(HWND(&window), 1, MOD_CONTROL, VK_F1 + 10));
  EXPECT_FALSE(UnregisterHotKey(HWND(&window), 1));
}

TEST_F(HotKeysOffscreen, VirtualKeysMapToKeysyms) {
  struct Case {
    UINT vk;
    std::uint32_t keysym;
  } cases[] = {
      {VK_F1, 0xFFBE},     {VK_F1 + 10, 0xFFC8}, {VK_F12, 0xFFC9},         {'A', 'a'},
      {'Z', 'z'},          {'0', '0'},           {VK_NUMPAD0 + 5, 0xFFB5}, {VK_SPACE, 0x20},
      {VK_RETURN, 0xFF0D}, {VK_DELETE, 0xFFFF},  {VK_HOME, 0xFF50},        {0, 0},
      {0xFF, 0},
  };
  // Keys 0 and 0xFF have no mapping and give 0.
  for (const Case& c : cases) EXPECT_EQ(keysymForVirtualKey(c.vk), c.keysym) << c.vk;
}

TEST_F(HotKeysOffscreen, AtomsCountReferencesAndIgnoreCase) {
  const ATOM a = GlobalAddAtomA("Ctrl_F11");
  // Atoms made from names are expected at 0xC000 or above.
  ASSERT_GE(a, 0xC000);
  // Adding the name again in another case returns the same atom and adds a reference, so two
  // deletes are needed below.
  EXPECT_EQ(GlobalAddAtomA("ctrl_f11"), a);
  EXPECT_EQ(GlobalFindAtomA("CTRL_F11"), a);
  EXPECT_EQ(GlobalGetAtomNameA(a), "Ctrl_F11");
  const ATOM b = GlobalAddAtomA("Ctrl_F12");
  EXPECT_NE(a, b);
  // GlobalDeleteAtom returns 0 on success and the atom itself on failure.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("Ctrl_F11"), a) << "one reference left";
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("Ctrl_F11"), 0);
  EXPECT_EQ(GlobalDeleteAtom(a), a) << "deleting a missing atom fails";
  EXPECT_EQ(GlobalDeleteAtom(b), 0);
  // An empty name gives no atom.
  EXPECT_EQ(GlobalAddAtomA(""), 0);
}

class SaveDialog : public TarrivoTest {};

TEST_F(SaveDialog, FiltersAreWrittenTheQtWay) {
  struct Case {
    const char* in;
    // Each description and pattern pair becomes one Qt filter, with semicolons turned into spaces;
    // a part without patterns is dropped.
    QStringList out;
  } cases[] = {
      {"文本文件|*.txt", {"文本文件 (*.txt)"}},
      {"Text|*.txt|All|*.*", {"Text (*.txt)", "All (*.*)"}},
      {"Web|*.htm;*.html", {"Web (*.htm *.html)"}},
      {"Text (*.txt)|*.txt", {"Text (*.txt) (*.txt)"}},
      {"", {}},
      {"dangling", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(qtNameFilters(c.in), c.out) << c.in;
}

TEST_F(SaveDialog, CancelGivesEmptyAndAcceptGivesThePath) {
  const QString dir = QString::fromStdString(env.home());
  bool confirmsOverwrite = false;
  QString shownDir;
  // The dialog runs its own loop, so the check is queued first and runs while the dialog is shown.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
        // Overwrite confirmation is on unless DontConfirmOverwrite is set.
        confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
        shownDir = d->directory().absolutePath();
        d->reject();
      }
  });
  EXPECT_EQ(SaveFileDialog(dir, "文本文件|*.txt", "Dial.txt"), QString());
  EXPECT_TRUE(confirmsOverwrite);
  EXPECT_EQ(shownDir, dir);

  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) static_cast<QDialog*>(d)->accept();
  });
  // Accepting with the suggested name gives the directory joined with that name.
  EXPECT_EQ(SaveFileDialog(dir, "文本文件|*.txt", "Dial.txt"), dir + "/Dial.txt");
}

}  // namespace
}  // namespace tarrivo::kit
