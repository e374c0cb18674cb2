#pragma once
// The LAN window (TfrmSrv2cli) as the dial and hang-up commands use it.

#include <QPointer>

#include "monitor/dialing/dialview.h"

namespace tarrivo::monitor {

class TfrmSrv2cli;

class LanDialLink : public DialLan {
 public:
  explicit LanDialLink(TfrmSrv2cli* window);

  bool SendOnline() override;
  bool SendOffline() override;
  void SendOtherUser() override;
  void SendPlanOvertime() override;
  void SetStatusText(const std::string& text) override;

 private:
  QPointer<TfrmSrv2cli> window_;
};

}  // namespace tarrivo::monitor
