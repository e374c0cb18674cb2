#pragma once
// The about page of the configuration window (container "about"): what the
// program is, and links to the maker's mailboxes and web site.

#include <QWidget>

class QLabel;

namespace tarrivo::config {

class TPageHost;

class TAboutPage : public QWidget {
  Q_OBJECT
 public:
  TAboutPage(TPageHost& host, QWidget* parent);
  // The text about the program, in the window's language.
  void LoadAboutText();

 private:
  TPageHost& host_;
  QLabel* stIssue = nullptr;
};

}  // namespace tarrivo::config
