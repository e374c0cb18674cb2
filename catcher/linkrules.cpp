/*
 * Turns the links captured from a page into download rows. Each address is screened and given a
 * local file name, and the page title and link text are cleaned for the list's cells.
 * LinkCollector::addPage runs these helpers on each link and gathers the rows, plus the distinct
 * titles and file types in first-seen order, across every page added to the same collector. An
 * empty result from AcceptedAddress means the link is skipped.
 */
#include "catcher/linkrules.h"

namespace tarrivo::catcher {

QString CleanCellText(const QString& text, int maxLength) {
  QString out;
  out.reserve(std::min<qsizetype>(text.size(), maxLength));
  // blank marks a pending run of spaces, controls or format marks; it is set only once text
  // exists, so a leading run vanishes and a run at the end is never written.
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
  // The space written before the length check can push the text one past maxLength: with maxLength
  // 2, "ab c" builds "ab " and breaks, and this cuts it back to "ab".
  if (out.size() > maxLength) out.truncate(maxLength);
  // A cut may leave half of a surrogate pair at the end.
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  return out;
}

QString AcceptedAddress(const QString& href) {
  // Overlong input is refused before any copy; controls are removed before the scheme test, so
  // "java\tscript:x" still reads as javascript: and is refused.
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

QString CleanFileName(const QString& text) {
  static const QString kDropped = QStringLiteral("+-\\/:*?\"<>|% =_&");
  QString out;
  for (const QChar c : text.trimmed())
    if (!kDropped.contains(c)) out += c;
  return out;
}

QString ExtractFileExt(const QString& fileName) {
  for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
    const QChar c = fileName[i];
    if (c == QLatin1Char('.')) return fileName.mid(i);
    if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('/')) break;
  }
  return {};
}

QString MakeFileName(const QString& address) {
  QString a = address.trimmed();
  if (a.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) a = a.mid(7);
  const qsizetype slash = a.lastIndexOf(QLatin1Char('/'));
  QString name = slash < 0 ? QStringLiteral("index.htm") : a.mid(slash + 1);
  if (!name.isEmpty() && name.contains(QLatin1Char('?'))) name = name.mid(name.lastIndexOf(QLatin1Char('?')) + 1);
  name.replace(QLatin1Char('%'), QLatin1Char('_'));
  QString ext = ExtractFileExt(name);
  if (ext.isEmpty()) {
    name += QLatin1String(".htm");
  } else if (ext == QLatin1String(".")) {
    name += QLatin1String("htm");
  }
  ext = ExtractFileExt(name).toLower();
  if (ext.contains(QLatin1String("html#")) || ext.contains(QLatin1String("htm#")))
    name = CleanFileName(name) + QLatin1String(".htm");
  name = name.trimmed();
  if (ExtractFileExt(name).toLower() == QLatin1String(".asp")) name = CleanFileName(name) + QLatin1String(".htm");
  if (name == QLatin1String(".htm")) name = QStringLiteral("index.htm");
  name = CleanFileName(name);
  if (ExtractFileExt(name).size() > 6) {
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    name += QLatin1String(".htm");
  }
  return name;
}

void LinkCollector::addPage(const PageLinks& page, const std::function<void(int, int)>& progress) {
  const QString title = CleanCellText(page.title, kMaxTitleLength);
  const qsizetype count = std::min<qsizetype>(page.links.size(), kMaxLinksPerPage);
  for (qsizetype i = 0; i < count; ++i) {
    if (progress) progress(static_cast<int>(i), static_cast<int>(count));
    const PageLink& link = page.links[i];
    const QString address = AcceptedAddress(link.href);
    if (address.isEmpty()) continue;
    const QString fileName = MakeFileName(address);
    // Titles and types are recorded for every accepted link, even one whose address is a
    // duplicate, while addresses_ spans all pages added, so a repeated address gives no second
    // row.
    if (!titles_.contains(title)) titles_ << title;
    const QString type = ExtractFileExt(fileName);
    if (!types_.contains(type)) types_ << type;
    if (addresses_.contains(address)) continue;
    addresses_.insert(address);
    rows_.append({title, CleanCellText(link.text, kMaxLinkTextLength), address, fileName});
  }
}

}  // namespace tarrivo::catcher
