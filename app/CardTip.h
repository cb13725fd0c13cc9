#pragma once

#include <QString>

class Sound;

// A tooltip that shows a sound's card under its title: rich text with the
// card as an inline PNG, so any widget's tooltip can carry it.
QString CardToolTip(const QString& title, const Sound& sound);
