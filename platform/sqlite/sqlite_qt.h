#pragma once
// The SQLite layer's interface version; start-up refuses any other than 6.
int sqlite_qt_version();
