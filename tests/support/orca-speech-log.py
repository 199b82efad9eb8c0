# Loaded by Orca as its user's orca-customizations.py: every utterance Orca
# sends to its speech server goes to the file named by BYTALLY_SPEECH_LOG as
# well, one line each, written at once (Orca's own debug file is buffered).
import os

from orca import speech

_log = open(os.environ["BYTALLY_SPEECH_LOG"], "a", buffering=1, encoding="utf-8")
_speak = speech._speak


def _speak_and_log(text, acss, interrupt):
    _log.write(text.replace("\n", " ") + "\n")
    _speak(text, acss, interrupt)


speech._speak = _speak_and_log
