#pragma once
// TPageHost: what a configuration page reaches of the window it sits in.
// The pages are built into the window's page containers and know the window
// only through this: its language and texts, the account list, the notices,
// the containers and the wizards' way back, and the one value one page
// family asks of another (the connection the account page shows).

#include <QString>

#include "connection/accountlist.h"

namespace tarrivo::core {
class TLanguage;
}
namespace tarrivo::kit {
class TNotebook;
struct WordText;
}  // namespace tarrivo::kit

class QWidget;

namespace tarrivo::config {

class TPageHost {
 public:
  // The window: the parent of the pages' dialogs, and where the selectors
  // it shares between the pages are found.
  virtual QWidget* hostWindow() = 0;
  // The language file, a tip (Tips_ToolBox 0-70, weekday names 71-77) and a
  // message or caption of the window in that language.
  virtual const core::TLanguage& language() const = 0;
  virtual const QString& Tip(int index) const = 0;
  virtual QString Word(const kit::WordText& word) const = 0;
  // The connections and their accounts.
  virtual const connection::TAccountListing& accounts() const = 0;
  // Shows a notice (tests collect them).
  virtual void notice(const QString& text, const QString& caption) = 0;
  // A page container by name, the page showing in one, and the network
  // container's step 1-4 (account properties, tariff wizard, telephone
  // wizard, plan pages).
  virtual kit::TNotebook* container(const QString& name) const = 0;
  virtual QString activePage(const QString& notebook) const = 0;
  virtual void showNetworkStep(int step) = 0;
  // The wizards' history: push a container and its page; pop shows them.
  virtual void PushPage(const QString& notebookName) = 0;
  virtual void PopPage() = 0;
  // The connection the account properties page shows, and that a dial-up
  // entry was made or edited (the pages show its user and password again).
  virtual QString accountPageConnection() const = 0;
  virtual void accountEntryEdited() = 0;

 protected:
  ~TPageHost() = default;
};

}  // namespace tarrivo::config
