#pragma once

// The viewer's string table, by id. Null for an id the table does not hold.
const char *LoadViewerString(int id);
