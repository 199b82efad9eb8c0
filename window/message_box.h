#pragma once

#include <QString>

class QWidget;

namespace bytally::message_box {

// A modal box owned by parent: the prompt as plain text, OK alone, no icon.
// Ctrl+C in it copies its text as Windows' own boxes do.
void Show(QWidget* parent, const QString& prompt, const QString& title);

// What Ctrl+C puts on the clipboard: title, prompt and buttons, each part
// between lines of hyphens.
QString ClipboardText(const QString& title, const QString& prompt, const QStringList& buttons);

}  // namespace bytally::message_box
