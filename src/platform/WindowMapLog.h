// The map of the shown windows and their controls that scripted runs of the whole program read to check,
// from outside, where a window's buttons and captions lie.
#pragma once

class QApplication;

// With TOVAREL_WINDOW_MAP naming a file, that file is rewritten whole shortly after any widget was shown,
// hidden, moved or resized. One line per shown window: "W", its client area on the screen (x, y, width,
// height) and its title; under it one line per shown button, caption and drop-down: "C", the control on the
// screen (x, y, width, height), the part of it that its parents leave uncut (the same four), 1 when it is
// narrower or lower than its content needs (a drop-down also when the text it shows is cut), 1 when it lies in
// a scrolling part, its class, the text it shows (a path box: elided) and its tooltip; all joined by tabs.
// Without the variable nothing is done.
void InstallWindowMapLog(QApplication& app);
