#pragma once

#include <QString>

#include <optional>

namespace bytally::launcher_progress {

// The entry docks and task managers know the program by: its desktop file.
inline const QString kAppUri = QStringLiteral("application://bytally.desktop");

// Tells docks and task managers on the session bus how far a check has got
// (0 to 1), or that it shows no progress, as its launcher entry's Update
// signal. Without a session bus it does nothing.
void Show(std::optional<double> part);

}  // namespace bytally::launcher_progress
