#pragma once

#include <QList>
#include <QString>

// mpv's audio-filter text ("af") for the equalizer's switch and its gains in dB, one per band of
// AudioPlayer::equalizerFrequencies; empty means no filter.
QString mpvFilter(bool enabled, const QList<double>& gains);
