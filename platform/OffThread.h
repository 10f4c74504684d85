#pragma once
// Long work away from the window's thread, with its answer as a return value: the work runs
// on a pool thread while the window's thread runs its events, and the wait ends when the
// work's future says it has finished. This is the one place that decides what may run while
// a caller waits; OneAtATime is the one rule against a second job of a kind meanwhile.
#include "platform/Export.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace platform {

struct OffThreadWait {
    enum class Input {
        Waits,
        Runs
    };
    // Waits: the window paints meanwhile but takes no input (nothing can start a second
    // job); Runs: input runs too (a Cancel button, another choice), guarded by OneAtATime.
    Input input = Input::Waits;
    // Runs at once and then every 50 ms until the work is done (progress, a cancel check);
    // never entered again from within itself.
    std::function<void()> tick{};
    // Runs when the wait ends before the work does (the program is quitting): it must ask
    // the work to stop, as the work is still waited for.
    std::function<void()> stop{};
};

// The pool the waited-for work runs on: apart from the global pool, so that a job that
// waits for work of its own on the global pool never takes the thread that work needs.
VN_PLATFORM_EXPORT QThreadPool *offThreadPool();
// Ticks once, starts the work and runs the window's events, as `how` says, until the work's
// future has finished.
VN_PLATFORM_EXPORT void waitWhileEventsRun(const std::function<QFuture<void>()> &start, const OffThreadWait &how);
// True on the thread of a running application's window.
VN_PLATFORM_EXPORT bool onWindowThread();

// Runs `fn` and returns its result (an exception it throws comes out here). On the window's
// thread it runs on a pool thread while the window's events run; elsewhere it runs in place.
template <class Fn>
auto RunOffThread(Fn &&fn, const OffThreadWait &how = {}) -> std::invoke_result_t<Fn &>
{
    using Result = std::invoke_result_t<Fn &>;
    if (!onWindowThread())
        return fn();
    std::exception_ptr thrown;
    if constexpr (std::is_void_v<Result>) {
        waitWhileEventsRun(
            [&] {
                return QtConcurrent::run(offThreadPool(), [&] {
                    try {
                        fn();
                    } catch (...) {
                        thrown = std::current_exception();
                    }
                });
            },
            how);
        if (thrown)
            std::rethrow_exception(thrown);
    } else {
        std::optional<Result> result;
        waitWhileEventsRun(
            [&] {
                return QtConcurrent::run(offThreadPool(), [&] {
                    try {
                        result.emplace(fn());
                    } catch (...) {
                        thrown = std::current_exception();
                    }
                });
            },
            how);
        if (thrown)
            std::rethrow_exception(thrown);
        return std::move(*result);
    }
}

// A kind of long job that lets events run while it works: a second one asked for meanwhile
// does nothing.
class VN_PLATFORM_EXPORT OneAtATime {
public:
    class [[nodiscard]] Turn {
    public:
        Turn(Turn &&other) noexcept
            : m_of(std::exchange(other.m_of, nullptr)) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn();
        // False when one was running already: the caller does nothing.
        explicit operator bool() const { return m_of != nullptr; }

    private:
        friend class OneAtATime;
        explicit Turn(OneAtATime *of)
            : m_of(of) {}
        OneAtATime *m_of;
    };

    bool running() const { return m_running; }
    // The job's turn, held until the Turn goes; an empty one while another runs.
    Turn begin();

private:
    bool m_running = false;
};

}  // namespace platform
