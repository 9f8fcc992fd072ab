// The security report's chart: one row per problem with its name, a bar of
// its share of all entries, and "k de N"; and the same in words for screen
// readers.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "passwords/password_audit.h"

namespace pivra {

// The chart's height for its rows.
int HealthChartHeight();

// "Vacías: 1 de 11. Débiles: ... Fecha ilegible: 2 de 11."
std::string HealthChartDescription(const AuditReport& report);

// Draws the chart of `report` in the drawing area `chart`, whose allocation
// is `area`.
void DrawHealthChart(cairo_t* cr, GtkWidget* chart, const GtkAllocation& area,
                     const AuditReport& report);

}  // namespace pivra
