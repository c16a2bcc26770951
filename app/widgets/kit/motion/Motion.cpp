/*
 * Keeps one process-wide count of tracked animations: each track() adds one, and the first of
 * three signals that the animation ended takes that one back off.
 */
#include "widgets/kit/motion/Motion.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <memory>

namespace {
// Process-wide like Qt's animation timer: a screenshot waits for every window to stand still.
int g_running = 0;
}

void Motion::track(QAbstractAnimation* animation)
{
    if (!animation)
        return;
    ++g_running;
    // The shared flag makes the release happen once: finished, a stop and destruction can all fire
    // for one animation, yet the count drops by only one.
    auto counted = std::make_shared<bool>(true);
    auto release = [counted] {
        if (*counted) {
            *counted = false;
            --g_running;
        }
    };
    QObject::connect(animation, &QAbstractAnimation::finished, release);
    QObject::connect(animation, &QObject::destroyed, release);
    QObject::connect(animation, &QAbstractAnimation::stateChanged,
        [release](QAbstractAnimation::State now, QAbstractAnimation::State) {
            if (now == QAbstractAnimation::Stopped)
                release();
        });
}

int Motion::running()
{
    return g_running;
}
