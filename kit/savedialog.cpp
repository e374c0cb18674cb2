/*
 * Turns the "description|patterns" filter form into Qt name filters and shows a save-mode
 * QFileDialog with them. qtNameFilters walks the "|"-separated parts two at a time. SaveFileDialog
 * uses its result, skips an initial folder that does not exist, and returns the first selected
 * file.
 */
#include "kit/savedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace tarrivo::kit {

QStringList qtNameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // The i + 1 bound drops a trailing description that has no pattern part: "Text|*.txt|All" gives
  // only "Text (*.txt)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) patterns << p.trimmed();
    // A pair whose pattern part is empty or only ";" gives no filter at all.
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parentheses, so a description that
    // already shows them stays as it is.
    out << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
  }
  return out;
}

QString SaveFileDialog(const QString& initialDir, const QString& filter, const QString& initialName, QWidget* owner) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  const QString dir = QDir::fromNativeSeparators(initialDir);
  if (!dir.isEmpty() && QDir(dir).exists()) dialog.setDirectory(dir);
  const QStringList filters = qtNameFilters(filter);
  // When no pair gives a filter, the dialog keeps its own default filter.
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!initialName.isEmpty()) dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace tarrivo::kit
