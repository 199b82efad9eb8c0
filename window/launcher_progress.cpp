/*
 * Broadcasts one D-Bus signal per call and keeps no state, so callers repeat it whenever the
 * progress changes.
 */
#include "window/launcher_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace bytally::launcher_progress {

void Show(std::optional<double> part) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage update =
      QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/bytally"),
                                 QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  // No part sends 0.0 with progress-visible false; a part of 0.0 sends the same number with true.
  QVariantMap properties{{QStringLiteral("progress"), part.value_or(0.0)},
                         {QStringLiteral("progress-visible"), part.has_value()}};
  update << kAppUri << properties;
  bus.send(update);
}

}  // namespace bytally::launcher_progress
