/*
 * Cleans the title, link texts and addresses read from captured pages and gathers the accepted
 * links into list rows. CleanCellText and AcceptedAddress bound and filter each value.
 * LinkCollector::addPage runs both over one page, keeps the titles and file types it meets, and
 * appends one row per address not seen before.
 */
#include "netclient/linkrules.h"

#include "netclient/pagetext.h"

namespace tarrivo::catcher {

// Runs of spaces, control and format characters become one space between kept characters, and
// leading and trailing runs vanish, so "  a\t\tb " gives "a b".
QString CleanCellText(const QString& text, int maxLength) {
  QString out;
  out.reserve(std::min<qsizetype>(text.size(), maxLength));
  bool blank = false;
  for (const QChar c : text) {
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
      blank = !out.isEmpty();
      continue;
    }
    if (blank) {
      out += QLatin1Char(' ');
      blank = false;
    }
    if (out.size() >= maxLength) break;
    out += c;
  }
  if (out.size() > maxLength) out.truncate(maxLength);
  // A cut may leave half of a surrogate pair at the end.
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  return out;
}

QString AcceptedAddress(const QString& href) {
  // Over twice the limit is refused before copying; after dropping control characters and
  // trimming, the address must still fit kMaxAddressLength.
  if (href.size() > kMaxAddressLength * 2) return {};
  QString a;
  a.reserve(href.size());
  for (const QChar c : href)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control) a += c;
  a = a.trimmed();
  if (a.isEmpty() || a.size() > kMaxAddressLength) return {};
  for (const char* scheme : {"javascript:", "mailto:", "data:"})
    if (a.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return {};
  return a;
}

QString FileTypeOf(const QString& fileName) { return QString::fromStdString(ExtractFileExt(fileName.toStdString())); }

void LinkCollector::addPage(const PageLinks& page, const std::function<void(int, int)>& progress) {
  const QString title = CleanCellText(page.title, kMaxTitleLength);
  // Only the first kMaxLinksPerPage links are read, and progress counts against that cut.
  const qsizetype count = std::min<qsizetype>(page.links.size(), kMaxLinksPerPage);
  for (qsizetype i = 0; i < count; ++i) {
    if (progress) progress(static_cast<int>(i), static_cast<int>(count));
    const PageLink& link = page.links[i];
    const QString address = AcceptedAddress(link.href);
    if (address.isEmpty()) continue;
    const QString fileName = QString::fromStdString(MakeFileName(address.toStdString()));
    // The title and file type are recorded for every accepted link, even one whose address is
    // skipped below as a duplicate.
    if (!titles_.contains(title)) titles_ << title;
    const QString type = FileTypeOf(fileName);
    if (!types_.contains(type)) types_ << type;
    if (addresses_.contains(address)) continue;
    addresses_.insert(address);
    rows_.append({title, CleanCellText(link.text, kMaxLinkTextLength), address, fileName});
  }
}

}  // namespace tarrivo::catcher
