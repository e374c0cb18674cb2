#pragma once
// SaveFileDialog: the system's save dialog.

#include <QString>

class QWidget;

namespace tarrivo::kit {

// Shows the save dialog in `initialDir` with `filter` ("Text|*.txt|All|*.*",
// pairs of description and patterns separated by "|"; patterns separated by
// ";") and `initialName`, over `owner`. Asks before overwriting an existing
// file. The chosen path, or empty when cancelled.
QString SaveFileDialog(const QString& initialDir, const QString& filter, const QString& initialName,
                       QWidget* owner = nullptr);

// The filter written the Qt way: "Text (*.txt)", "All (*.*)".
QStringList qtNameFilters(const QString& filter);

}  // namespace tarrivo::kit
