#pragma once

#include <QString>

// Copies the folder tree source into destination (created when missing; its
// parent must exist). Hidden files are left out. A file that exists in the
// destination already makes the copy fail. Stops at the first failure.
bool copyDirectory(const QString &source, const QString &destination);
