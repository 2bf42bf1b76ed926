// The form's three faces and the system's font configuration, read early.
#pragma once

#include <QFont>

#include <thread>

// The three faces of the form, each with the installed substitutes in order of preference.
enum class Face { Gothic, Times, Terminal };

// The face at `pixels` high: the first of its families that is installed.
QFont FormFont(Face face, int pixels);

// Reads the system's font configuration on a thread of its own, to be started before the
// QApplication and joined after it: reading it takes about as long as connecting to the display,
// and the window's first text needs it. No thread on a single processor.
std::thread ReadFontConfiguration();
