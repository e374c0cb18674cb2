// The dial view over real widgets: the connection box with full names in its
// item data, the user box and its list, the password edit.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QWidget>

#include "monitor/dialing/widgetdialview.h"
#include "platform/registry.h"
#include "tests/monitor/dial_fixture.h"

namespace tarrivo::monitor::testing {
namespace {

class DialWidgetTest : public DialTest {
 protected:
  // SetUp builds real Qt widgets, all parented to one window, so resetting window deletes them.
  // The connection box shows short texts while its item data holds the full names that IspName and
  // ConnectionName return. The view's callbacks are routed into this fixture's fields, and
  // host.dialer points at the new dialer.
  void SetUp() override {
    DialTest::SetUp();
    window = std::make_unique<QWidget>();
    cbIsp = new QComboBox(window.get());
    cbIsp->addItem("Sim", "Sim");
    // The shown text and the item data differ on purpose, so the test can tell which of the two a
    // getter reads.
    cbIsp->addItem("My ISP", "My ISP[@EnterNet]");
    user = new QComboBox(window.get());
    user->setEditable(true);
    password = new QLineEdit(window.get());
    check = new QAction(window.get());
    check->setCheckable(true);
    widgets = std::make_unique<WidgetDialView>(window.get(), cbIsp, user, password, check);
    // Routing the log and the hint hiding here lets a test see what a dial reports, through log
    // and the hides counter.
    widgets->dialLog = [this](const std::string& t) { log = t; };
    widgets->hideHint = [this] { ++hides; };
    // The dialer takes the view by reference and the view gets the dialer through attach, so the
    // dialer is built first and attached right after.
    widgetDialer = std::make_unique<TDialer>(*meter, host, *widgets, lang);
    widgets->attach(widgetDialer.get());
    host.dialer = widgetDialer.get();
  }
  // The dialer is taken off the host first, then objects are destroyed in reverse order of
  // construction, so none outlives what it points at.
  void TearDown() override {
    host.dialer = nullptr;
    widgetDialer.reset();
    widgets.reset();
    window.reset();
    DialTest::TearDown();
  }

  // Owns the widgets below through Qt parenting; the raw pointers are never deleted on their own.
  std::unique_ptr<QWidget> window;
  QComboBox* cbIsp = nullptr;
  QComboBox* user = nullptr;
  QLineEdit* password = nullptr;
  QAction* check = nullptr;
  std::unique_ptr<WidgetDialView> widgets;
  std::unique_ptr<TDialer> widgetDialer;
  std::string log;
  int hides = 0;
};

TEST_F(DialWidgetTest, ConnectionBoxGivesFullNamesAndSelectsWithoutItsChangeSignal) {
  int changes = 0;
  // Counts currentIndexChanged signals, to show that SetIspIndex moves the selection without
  // raising that signal.
  QObject::connect(cbIsp, &QComboBox::currentIndexChanged, cbIsp, [&](int) { ++changes; });
  EXPECT_EQ(widgets->IspCount(), 2);
  EXPECT_EQ(widgets->IspText(1), "My ISP");
  EXPECT_EQ(widgets->IspName(1), "My ISP[@EnterNet]");
  // An index past the two items gives an empty name.
  EXPECT_EQ(widgets->IspName(5), "");
  widgets->SetIspIndex(1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(widgets->ConnectionName(), "My ISP[@EnterNet]");
  widgets->SetIspIndex(0);
  EXPECT_EQ(widgets->ConnectionName(), "Sim");

  // Loads the account of the selected entry, index 0 after the step above, and expects the user
  // and password the base fixture supplies.
  widgetDialer->CBIspChange();
  EXPECT_EQ(user->currentText().toStdString(), "alice");
  EXPECT_EQ(password->text().toStdString(), "pw");
  widgets->SetCaption("Caption!");
  EXPECT_EQ(window->windowTitle().toStdString(), "Caption!");
  check->setChecked(true);
  EXPECT_TRUE(widgets->CheckDialTime());
}

TEST_F(DialWidgetTest, UserBoxListsTheEntrysUsersAndFillsTheirPasswords) {
  {
    // Adds a second user, bob, under the account's MultiUser key. The value goes through
    // ComplementText, and the test expects it to read back as "bobpw". The block closes the key
    // before the box is filled.
    const core::RegKey mu = core::RegKey::root(std::string(kDialAccount) + "\\MultiUser", true);
    const std::string bob = core::ComplementText("bobpw");
    platform::RegSetValueExA(mu.handle(), "bob", platform::REG_SZ, bob.data(), bob.size());
  }
  widgetDialer->CBIspChange();
  user->setEditText("typed");
  // A left press on the box fills its list; hidePopup then closes the list that the press opened.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(user, &press);
  user->hidePopup();
  ASSERT_EQ(user->count(), 2);
  EXPECT_EQ(user->itemText(0).toStdString(), "alice");
  EXPECT_EQ(user->itemText(1).toStdString(), "bob");
  EXPECT_EQ(user->currentText().toStdString(), "typed");  // the list keeps what was typed

  user->setEditText("bob");
  // setEditText does not emit textEdited, so the signal is raised by hand to act as typing a
  // listed user's name.
  emit user->lineEdit()->textEdited("bob");
  EXPECT_EQ(password->text().toStdString(), "bobpw");
  user->setEditText("alice");
  // Picking a user from the list through textActivated fills that user's password, the same as
  // typing the name does.
  emit user->textActivated("alice");
  EXPECT_EQ(password->text().toStdString(), "pw");
}

TEST_F(DialWidgetTest, PasswordIsMaskedWithStars) {
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // Polishing applies the style first, so the password character is read from the style in use.
  password->ensurePolished();
  EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));
  password->setText("pw");
  EXPECT_EQ(password->displayText(), QStringLiteral("**"));
}

TEST_F(DialWidgetTest, ReturnInThePasswordDials) {
  widgetDialer->CBIspChange();
  // Return in the password field starts one dial. The view logs tip 30 of the language and hides
  // the hint exactly once.
  emit password->returnPressed();
  EXPECT_EQ(ras.callCount("RasDialA"), 1);
  EXPECT_EQ(log, lang.TipsMain(30));
  EXPECT_EQ(hides, 1);
}

}  // namespace
}  // namespace tarrivo::monitor::testing
