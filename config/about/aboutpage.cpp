// The about page: the program's description and the maker's contacts.
#include "config/about/aboutpage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "config/pages/pagehost.h"
#include "core/settings/maker.h"
#include "kit/controls.h"
#include "platform/system.h"

namespace tarrivo::config {

TAboutPage::TAboutPage(TPageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("aboutPage");
  auto* col = new QVBoxLayout(this);
  stIssue = new QLabel(this);
  stIssue->setObjectName("stIssue");
  stIssue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  stIssue->setWordWrap(true);
  stIssue->setFrameShape(QFrame::StyledPanel);
  col->addWidget(stIssue, 1);
  // Contacts: mail to the enquiry and support mailboxes, and the web site.
  // An address that is not set hides its link.
  const std::pair<const char*, std::string> links[] = {
      {"lblMailEnquiry", core::MakerMail()},
      {"lblMailSupport", core::MakerMail()},
      {"lblHomePage", core::MakerHomePage()},
  };
  auto* row = new QHBoxLayout;
  for (const auto& [name, target] : links) {
    auto* link = new kit::TRHttpLabel(QString(), this);
    link->setObjectName(name);
    const std::string address = target;
    if (address.empty()) link->setVisible(false);
    connect(link, &kit::TRHttpLabel::clicked, this, [address] {
      if (address.rfind("mailto:", 0) == 0)
        platform::ShellExecuteA("open", address, "", "");
      else
        platform::WinExec("IEXPLORE.EXE " + address);
    });
    row->addWidget(link);
  }
  row->addStretch();
  col->addLayout(row);
}

void TAboutPage::LoadAboutText() {
  QString about = "\n    " + host_.Tip(3) + "\n\n";
  for (int i = 4; i <= 8; ++i) about += "      " + host_.Tip(i) + (i < 8 ? "\n" : "");
  stIssue->setText(about);
}

}  // namespace tarrivo::config
