#pragma once
// The one way a name taken from a backup (a tree node's name, a device path
// component, a folder named by a device id) becomes a path on the computer.
#include <QString>

// folder + "/" + name when name is one plain path component: throws
// std::runtime_error for "", ".", "..", a name holding '/', '\\' or NUL, and
// when the joined path already exists as a symbolic link, so that writing
// there can never land outside folder. Any thread.
QString safeJoin(const QString& folder, const QString& name);
