#pragma once

class QAbstractAnimation;

// Counts the kit's running animations (page transitions, overlays opening, fades), so a
// screenshot can wait until the screen stands still.
class Motion {
public:
    // Counts `animation` from now until it stops or goes away.
    static void track(QAbstractAnimation* animation);
    static int running();
};
