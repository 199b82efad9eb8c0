# Starts Orca as its launcher (/usr/bin/orca) does, less the launcher's
# refusal where the user already runs an Orca: this one lives on the test's
# own buses, display and home, and the user's is neither replaced nor asked.
# Its process keeps the name python3, so the user's "orca --replace" spares it.
import sys

from orca import orca

manager = orca.getSettingsManager()
manager.activate()
sys.path.insert(0, manager.getPrefsDir())  # where orca-customizations.py is
sys.exit(orca.main())
