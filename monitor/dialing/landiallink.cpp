#include "monitor/dialing/landiallink.h"

#include "monitor/lan/srv2cli.h"

namespace tarrivo::monitor {

LanDialLink::LanDialLink(TfrmSrv2cli* window) : window_(window) {}

// Only a connected client sends: the dialer shows its own notice otherwise.
bool LanDialLink::SendOnline() { return window_ && window_->ClientConnected() && window_->RequestDial(); }

bool LanDialLink::SendOffline() { return window_ && window_->ClientConnected() && window_->RequestHangUp(); }

void LanDialLink::SendOtherUser() {
  if (window_) window_->SendOtherUser();
}

void LanDialLink::SendPlanOvertime() {
  if (window_) window_->SendPlanOvertime();
}

void LanDialLink::SetStatusText(const std::string& text) {
  if (window_) window_->SetLanStatusText(text);
}

}  // namespace tarrivo::monitor
