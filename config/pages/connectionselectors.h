#pragma once
// The connection selectors of the pages: the tariff menu's (cbUser), the
// plan menu's (cbxUser0), the monitoring page's default connection
// (cbxdefa), and the schedule's and programs' (cbxAutoDial,
// cbxDialAccount). Each page builds its own; they are found in the host
// window by name and filled together with the connections' names, the same
// connection chosen in each.

#include <QString>

namespace tarrivo::config {

class TPageHost;

// Fills the selectors with the host's connections and chooses `chosen` in
// each (the first connection when `chosen` is null or not one of them). With no
// connection at all, the pop-up says so and nothing is chosen.
void FillConnectionSelectors(TPageHost& host, const QString& chosen);

}  // namespace tarrivo::config
