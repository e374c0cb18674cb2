#pragma once
// TfrmWorldTimer: the clock strip. A small frameless, always-on-top,
// half-transparent tool window near the lower right corner of the screen
// that shows the time of a Daytime server shifted by the configured offset,
// and counts it on locally between queries. It never changes the computer's
// clock. Message 1725 (posted to the class "TfrmWorldTimer") ends it.

#include <QColor>
#include <QLocale>
#include <QWidget>

#include <optional>

#include "core/text/language.h"
#include "kit/winmsg.h"
#include "netclient/daytime.h"

class QAction;
class QTimer;

namespace tarrivo::kit {
class TR3DLabel;
}

namespace tarrivo::clock {

class TfrmWorldTimer : public QWidget {
  Q_OBJECT
 public:
  // The strip's colours (given as 0xBBGGRR values).
  static inline const QColor kShapeBrush{0xBA, 0xDA, 0xFE};    // 0xFEDABA
  static inline const QColor kShapePen{0xFA, 0xD0, 0x70};      // 0x70D0FA
  static inline const QColor kUnknownColor{0x00, 0x80, 0x00};  // green, no time yet
  static inline const QColor kKnownColor{0xFF, 0x00, 0x00};    // red, a server's time
  static constexpr int kAlpha = 150;
  static constexpr int kTimerPeriodMs = 1000;  // timer 2222
  static constexpr int kKnownInterval = 180;   // ticks between queries with a known time
  static constexpr int kUnknownInterval = 10;  // ... while the time is unknown
  static constexpr int kStartCounter = 60;

  // `startTimer` false leaves the ticks to the caller (tests drive
  // TimerTick themselves).
  explicit TfrmWorldTimer(TimerSettings settings, bool startTimer = true, QWidget* parent = nullptr);
  ~TfrmWorldTimer() override;

  // One tick of timer 2222: counts and shows the time, or queries.
  void TimerTick();
  // Starts a query of the time server; the answer arrives later.
  void QueryServerTime();

  std::optional<int> ShownTime() const { return shownTime_; }
  int Counter() const { return counter_; }
  bool QueryRunning() const { return queryRunning_; }
  QString LabelText() const;
  QColor LabelColor() const;
  // A time of day as the strip shows it: the language's long time format
  // (without a time zone name: the offset is the strip's own).
  QString TimeText(int seconds) const;
  const TimerSettings& Settings() const { return settings_; }

  kit::TR3DLabel* R3DLabel1 = nullptr;
  QAction* actHelp = nullptr;  // the strip's menu: the user guide (also F1)

 signals:
  // A query ended (reply or failure), after its effect on the strip.
  void queryFinished();
  // The window closed (message 1725 or the user): the program ends.
  void ended();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void FormCreate(bool startTimer);
  void WndProc(kit::UINT msg);
  void onReply(const QByteArray& reply);
  void onFailure();
  void showTime();
  void setLabelColor(const QColor& c);
  // The hint: what the strip shows and from where, and the last query's end.
  void updateHint(const QString& state);
  QString word(int key, const char* chinese) const;

  TimerSettings settings_;
  core::TLanguage language_;
  QLocale locale_;
  QString timeFormat_;
  std::optional<int> shownTime_;
  int counter_ = kStartCounter;
  bool queryRunning_ = false;
  QColor labelColor_ = kUnknownColor;
  QTimer* timer_ = nullptr;
  DaytimeQuery* NMDayTime1 = nullptr;
  kit::MessageEndpoint* endpoint_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace tarrivo::clock
