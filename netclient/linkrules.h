#pragma once
// What a capture keeps of the pages it reads: the rows of the link list
// (one per address, in capture order, with the title of the page the
// address was found on first), the page titles and the file types, and the
// file name made from each address.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarrivo::catcher {

// Limits on what one page may contribute, so that a hostile page cannot
// flood the list or the memory.
inline constexpr int kMaxLinksPerPage = 10000;
inline constexpr int kMaxTitleLength = 512;
inline constexpr int kMaxLinkTextLength = 512;
inline constexpr int kMaxAddressLength = 4096;

// One link as a page offers it.
struct PageLink {
  QString href;
  QString text;
};

// One complete page.
struct PageLinks {
  QString title;
  QList<PageLink> links;
  QString url;  // the document's address
};

// A row of the link list.
struct CapturedLink {
  QString title;     // the page the link was found on first
  QString text;      // the link's text
  QString address;   // its href
  QString fileName;  // MakeFileName(address) of the text unit
};

// Row states (the list's "类别" column).
inline constexpr const char* kStatePlan = "plan";

// A page's text as a list cell: controls and runs of white space become one
// blank, the ends are trimmed, at most `maxLength` characters are kept.
QString CleanCellText(const QString& text, int maxLength);
// The address kept for a link: trimmed, line breaks and tabs and other
// control characters removed (browsers drop them from addresses too); empty
// when nothing is left, when it is longer than kMaxAddressLength or when it
// is a "javascript:", "mailto:" or "data:" link, which are nothing to
// download.
QString AcceptedAddress(const QString& href);

// The file type of a row (the extension of its file name, with its dot).
QString FileTypeOf(const QString& fileName);

// Collects the rows of one capture, page after page.
class LinkCollector {
 public:
  // Adds the links of a page in their order. Rows are unique by address;
  // the page's title and the links' file types are listed once each.
  // `progress` (when given) is told (i, count) before link i is taken.
  void addPage(const PageLinks& page, const std::function<void(int, int)>& progress = {});

  const QList<CapturedLink>& rows() const { return rows_; }
  const QStringList& titles() const { return titles_; }
  const QStringList& types() const { return types_; }

 private:
  QList<CapturedLink> rows_;
  QStringList titles_;
  QStringList types_;
  QSet<QString> addresses_;
};

}  // namespace tarrivo::catcher
