#pragma once
// Lets pending events run at most every 50 ms during long work on the main thread, so that
// windows repaint and a Cancel press or a new choice is seen while it runs.
#include "platform/Export.h"

#include <QElapsedTimer>

namespace platform {

class VN_PLATFORM_EXPORT EventPump {
public:
    static constexpr qint64 kIntervalMs = 50;
    enum class First { Waits, RunsAtOnce };

    // Waits: the first call lets events run once the interval has passed since construction
    // (or the last restart); RunsAtOnce: the first call lets them run straight away.
    explicit EventPump(First first = First::Waits);
    // The interval counts from now.
    void restart();
    void operator()();

private:
    QElapsedTimer m_clock;
};

} // namespace platform
