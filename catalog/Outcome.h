#pragma once
// What a catalogue read or change returns: the value, or the error text for the caller to
// log and show. A failure is always a non-empty error: the value of an Outcome<bool> answers
// its question (is there any user, was the loan found) and is never a second way to fail.
// Not to be ignored: a result dropped unread is a failure nobody hears of.
#include <QString>

namespace catalog {

template <typename T>
struct [[nodiscard]] Outcome {
    T value{};
    QString error;  // empty on success

    bool ok() const { return error.isEmpty(); }
};

// A change that gives nothing back but whether it failed, and why.
template <>
struct [[nodiscard]] Outcome<void> {
    QString error;  // empty on success

    bool ok() const { return error.isEmpty(); }
};

} // namespace catalog
